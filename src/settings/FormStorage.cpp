#include "settings/FormStorage.h"

#include <exception>
#include <optional>

#include "settings/FormStorageValues.h"
#include "settings/Registry.h"
#include "settings/SettingsErrors.h"

namespace orbelin {

namespace {

const char* const kSubProperties[] = {"Background", "Foreground", "Style"};

std::string TokenValueName(const std::string& storedProp, const char* subProperty) {
    std::string name = storedProp;
    for (char& c : name)
        if (c == '.') c = '_';
    return name + subProperty;
}

std::string CurrentText(const TmwHighLightAttributes& attr, int sub) {
    switch (sub) {
        case 0: return ColorToText(attr.Background());
        case 1: return ColorToText(attr.Foreground());
        default: return StyleToText(attr.Style());
    }
}

// A value that is missing or empty reads as nothing, so the default holds.
std::optional<std::string> ReadText(TRegistry& reg, bool hasSection, const std::string& name) {
    if (!hasSection) return std::nullopt;
    std::string text = reg.ReadString(name);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

TFormStorage::TFormStorage(TRegistryStore& store, TStoredWindow& window) : store_(store), window_(window) {}

void TFormStorage::FormShow() {
    if (readAttempted_) return;
    readAttempted_ = true;
    std::exception_ptr setAside;
    try {
        Read();
    } catch (const ESettingsFileDamaged&) {
        // The damaged file is kept under another name; the store is now as on a
        // first run, and this run is read and saved as one.
        setAside = std::current_exception();
        Read();
    }
    if (setAside) std::rethrow_exception(setAside);
}

void TFormStorage::Read() {
    TRegistry reg(store_);
    // The first run leaves the key behind; a key that cannot be made reads as
    // empty. Start-up never waits for another program's lock: what is there
    // is read, and the key is made by the write at close.
    bool hasKey;
    {
        TRegistryStore::TNoWait noWait(store_);
        hasKey = reg.OpenKey('\\' + iniFileName_, true);
    }
    bool hasSection = hasKey && reg.OpenKey(iniSection_, false);
    ReadPlacement(reg, hasSection);
    ReadTokens(reg, hasSection);
    tokenTextsRead_.clear();
    for (const TStoredProp& prop : storedProps_)
        for (int sub = 0; sub < 3; ++sub) tokenTextsRead_.push_back(CurrentText(*prop.attribute, sub));
    restored_ = true;
}

void TFormStorage::ReadPlacement(TRegistry& reg, bool hasSection) {
    auto read = [&](const std::string& name) { return ReadText(reg, hasSection, name); };
    const TWindowPlacement current = window_.Placement();
    const TScreenMetrics screen = window_.Screen();
    const std::string suffix = ScreenSizeSuffix(screen.width, screen.height);

    TWindowPlacement placement = current;
    if (auto flags = read("Flags")) placement.flags = IntegerFromText(*flags).value_or(current.flags);
    auto minMax = read("MinMaxPos" + suffix);
    if (!minMax) minMax = read("MinMaxPos");
    if (minMax) {
        auto v = PositionsFromText(*minMax);
        placement.minPosition = {v[0], v[1]};
        placement.maxPosition = {v[2], v[3]};
    }
    auto norm = read("NormPos" + suffix);
    if (!norm) norm = read("NormPos");
    if (norm) {
        auto v = PositionsFromText(*norm);
        placement.normalPosition = {v[0], v[1], v[2], v[3]};
    }
    int pixelsPerInch = screen.pixelsPerInch;
    if (auto ppi = read("PixelsPerInch")) pixelsPerInch = IntegerFromText(*ppi).value_or(screen.pixelsPerInch);

    // Positions measured at another pixel density would put the window at the
    // wrong size; the show state below still applies.
    if ((minMax || norm) && pixelsPerInch == screen.pixelsPerInch) {
        TRect& r = placement.normalPosition;
        if (!window_.CanResize()) {
            const TRect& c = current.normalPosition;
            r.right = r.left + (c.right - c.left);
            r.bottom = r.top + (c.bottom - c.top);
        }
        if (r.left < r.right) window_.SetPlacement(placement);
    }

    int showCmd = 0;
    if (auto show = read("ShowCmd")) showCmd = IntegerFromText(*show).value_or(0);
    window_.SetShowState(ShowStateFromCode(showCmd));
}

void TFormStorage::ReadTokens(TRegistry& reg, bool hasSection) {
    tokenStoredRead_.clear();
    for (const TStoredProp& prop : storedProps_) {
        for (int sub = 0; sub < 3; ++sub) {
            const std::string name = TokenValueName(prop.name, kSubProperties[sub]);
            std::optional<std::string> stored;
            try {
                if (hasSection && reg.ValueExists(name)) stored = reg.ReadString(name);
                // A value that is missing or empty reads as nothing, so the default holds.
                const std::string text =
                    stored && !stored->empty() ? *stored : CurrentText(*prop.attribute, sub);
                switch (sub) {
                    case 0: prop.attribute->SetBackground(ColorFromText(text)); break;
                    case 1: prop.attribute->SetForeground(ColorFromText(text)); break;
                    default: prop.attribute->SetStyle(StyleFromText(text)); break;
                }
            } catch (const ESettingsError&) {
                // One unreadable colour must not cost the user all the others.
            }
            tokenStoredRead_.push_back(std::move(stored));
        }
    }
}

std::vector<std::pair<std::string, std::string>> TFormStorage::ValuesToWrite(bool visible) const {
    const TWindowPlacement p = window_.Placement();
    const TScreenMetrics screen = window_.Screen();
    const std::string suffix = ScreenSizeSuffix(screen.width, screen.height);
    const std::string minMax = PositionsToText({p.minPosition.x, p.minPosition.y, p.maxPosition.x, p.maxPosition.y});
    const TRect& r = p.normalPosition;
    const std::string norm = PositionsToText({r.left, r.top, r.right, r.bottom});

    std::vector<std::pair<std::string, std::string>> values = {
        {"Flags", std::to_string(p.flags)},
        {"ShowCmd", std::to_string(p.showCmd)},
        {"PixelsPerInch", std::to_string(screen.pixelsPerInch)},
        {"MinMaxPos" + suffix, minMax},
        {"MinMaxPos", minMax},
        {"NormPos" + suffix, norm},
        {"NormPos", norm},
        {"Visible", visible ? "1" : "0"},
    };
    for (const TStoredProp& prop : storedProps_)
        for (int sub = 0; sub < 3; ++sub)
            values.emplace_back(TokenValueName(prop.name, kSubProperties[sub]), CurrentText(*prop.attribute, sub));
    return values;
}

void TFormStorage::Write(bool visible) {
    saved_ = true;  // once per run, even when it fails: the second try would fail alike
    const auto values = ValuesToWrite(visible);
    const std::size_t tokenValues = storedProps_.size() * 3;
    const std::size_t windowValues = values.size() - tokenValues;
    const bool haveRead = tokenTextsRead_.size() == tokenValues && tokenStoredRead_.size() == tokenValues;
    std::vector<TRegistry::TStringWrite> writes;
    writes.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        TRegistry::TStringWrite write{values[i].first, values[i].second, false, std::nullopt};
        // A token value this run left as it read it may have been changed by
        // another copy since; that copy's choice stays.
        if (haveRead && i >= windowValues && values[i].second == tokenTextsRead_[i - windowValues]) {
            write.guarded = true;
            write.readBefore = tokenStoredRead_[i - windowValues];
        }
        writes.push_back(std::move(write));
    }
    TRegistry reg(store_);
    if (!reg.OpenKey('\\' + iniFileName_ + '\\' + iniSection_, true)) {
        if (const ESettingsWriteError* failure = reg.OpenFailure())
            throw ERegistryException::FailedToSetData(values.front().first, *failure);
        throw ERegistryException::FailedToSetData(values.front().first);
    }
    reg.WriteStringBatch(writes);
}

void TFormStorage::FormCloseQuery(bool canClose) {
    if (canClose && restored_ && !saved_) Write(false);
}

void TFormStorage::FormDestroy() {
    if (restored_ && !saved_) Write(true);
}

}  // namespace orbelin
