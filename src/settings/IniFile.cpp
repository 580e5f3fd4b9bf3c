/*
 * Reads and writes an INI file whose names and values are Latin-1 in the interface and UTF-8 in
 * the file. Every call reads the whole file into TIniText, which splits it into lines, records the
 * line ending and finds sections and entries by folded-case names. Reads use the first section of
 * a name. Writes take the file's lock, edit the lines and replace the whole file, and turn any
 * settings error into a nested UnableToWrite. Text a line could not give back unchanged is refused
 * before the file is touched.
 */
#include "settings/IniFile.h"

#include <exception>
#include <optional>

#include "common/Blanks.h"
#include "common/TextLines.h"
#include "settings/SettingsErrors.h"
#include "settings/TextEncoding.h"

namespace orbelin {

namespace {

// Names, values and section headers are padded with blanks and tabs.
std::string_view Trim(std::string_view s) { return orbelin::Trim(s, IsSpaceOrTab); }

// The file's lines in UTF-8, and how it ends its lines, so that a rewrite keeps it.
struct TIniText {
    std::vector<std::string> lines;
    bool crlf = false;

    // A missing file gives no lines and LF endings, so a new file is written with LF.
    explicit TIniText(const std::optional<std::string>& bytes) {
        if (!bytes) return;
        const std::string text = FileTextToUtf8(*bytes);
        const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
        // Only the first line decides: for 'a\r\nb\n', crlf is true and Bytes ends every line with
        // CRLF.
        crlf = !firstLine.empty() && firstLine.back() == '\r';
        std::vector<std::string_view> pieces = SplitLfLines(text);
        if (pieces.back().empty()) pieces.pop_back();  // after the last line break
        lines.assign(pieces.begin(), pieces.end());
    }

    std::string Bytes() const {
        std::string out;
        // Every line, the last included, ends with a break; no lines gives an empty text.
        for (const auto& line : lines) out += line + (crlf ? "\r\n" : "\n");
        return out;
    }

    // The folded section name if the line heads a section.
    static std::optional<std::string> SectionOf(std::string_view line) {
        // '  [ Data ] ; note' gives the folded form of 'Data'. Text after the first ']' is
        // ignored, and a line without ']' is no header.
        line = Trim(line);
        if (!line.starts_with('[')) return std::nullopt;
        std::size_t close = line.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return FoldCaseUtf8(Trim(line.substr(1, close - 1)));
    }

    struct TEntry {
        std::string_view name, value;
    };
    static std::optional<TEntry> EntryOf(std::string_view line) {
        line = Trim(line);
        // Only the first '=' splits, so a value may itself hold '='.
        if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        TEntry entry{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
        if (entry.name.empty()) return std::nullopt;
        const std::string_view v = entry.value;
        // A value wrapped in a matching pair of double or single quotes loses that one pair; a
        // quote at only one end stays.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            entry.value = v.substr(1, v.size() - 2);
        return entry;
    }

    // [first, end) line ranges of each section with that (folded) name, headers included.
    std::vector<std::pair<std::size_t, std::size_t>> Sections(const std::string& folded) const {
        std::vector<std::pair<std::size_t, std::size_t>> result;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A section runs until the next header of any name; a name that heads several sections
            // gives one range for each.
            if (SectionOf(lines[i]) != folded) continue;
            std::size_t end = i + 1;
            while (end < lines.size() && !SectionOf(lines[end])) ++end;
            result.emplace_back(i, end);
            i = end - 1;
        }
        return result;
    }
};

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string ValueText(const std::string& utf8) {
    std::string_view v = utf8;
    // Quotes are added when trimming or quote-stripping would change the value, so EntryOf reads
    // back the same text. ' x' is written as '" x"', and '"q"' as '""q""', which reads back as
    // '"q"'.
    bool quote = Trim(v).size() != v.size() ||
                 (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
    return quote ? '"' + utf8 + '"' : utf8;
}

std::filesystem::path Place(const std::string& fileName, const std::filesystem::path& folder) {
    // 'orbelin.ini' is placed in the settings folder; a name containing '/' is used as given.
    return fileName.find('/') == std::string::npos ? folder / fileName : std::filesystem::path(fileName);
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName, const std::filesystem::path& settingsFolder)
    : fileName_(Place(fileName, settingsFolder).string()), file_(fileName_) {}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(const std::string& section) {
    std::vector<std::pair<std::string, std::string>> pairs;
    TIniText text(file_.Read());
    auto sections = text.Sections(FoldCaseUtf8(Latin1ToUtf8(section)));
    if (sections.empty()) return pairs;
    std::vector<std::string> seen;
    // Only the first section of that name is read.
    for (std::size_t i = sections.front().first + 1; i < sections.front().second; ++i) {
        auto entry = TIniText::EntryOf(text.lines[i]);
        if (!entry) continue;
        std::string folded = FoldCaseUtf8(entry->name);
        bool repeated = false;
        for (const auto& s : seen) repeated = repeated || s == folded;
        // The first entry of a name wins and later ones in any letter case are skipped. This holds
        // even when the first had an empty value, which is itself left out.
        if (repeated) continue;
        seen.push_back(folded);
        if (!entry->value.empty()) pairs.emplace_back(Utf8ToLatin1(entry->name), Utf8ToLatin1(entry->value));
    }
    return pairs;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& name,
                                 const std::string& defaultValue) {
    TIniText text(file_.Read());
    auto sections = text.Sections(FoldCaseUtf8(Latin1ToUtf8(section)));
    if (sections.empty()) return defaultValue;
    const std::string folded = FoldCaseUtf8(Latin1ToUtf8(name));
    for (std::size_t i = sections.front().first + 1; i < sections.front().second; ++i) {
        auto entry = TIniText::EntryOf(text.lines[i]);
        // An entry present with an empty value returns the empty text, not defaultValue.
        if (entry && FoldCaseUtf8(entry->name) == folded) return Utf8ToLatin1(entry->value);
    }
    return defaultValue;
}

namespace {

// What an INI line can hold and give back unchanged.
bool Representable(const std::string& section, const std::string& name, const std::string& value) {
    const std::string_view trimmedName = Trim(name);
    // Refused: an empty or blank-padded section or name, a ']' in the section, a name with '=' or
    // starting with ';', '#' or '[', and line breaks anywhere. For example, name ' key' would read
    // back as 'key'. Blanks around a value are allowed because ValueText quotes them.
    return !section.empty() && section.find(']') == std::string::npos && !HasLineBreak(section) &&
           Trim(section).size() == section.size() && !trimmedName.empty() && trimmedName.size() == name.size() &&
           name.find('=') == std::string::npos && !HasLineBreak(name) && name.front() != ';' &&
           name.front() != '#' && name.front() != '[' && !HasLineBreak(value);
}

}  // namespace

void TIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value) {
    // Checked before the lock is taken, so a refused write leaves the file untouched.
    if (!Representable(section, name, value)) throw EIniFileException::UnableToWrite(fileName_);

    const std::string sectionUtf8 = Latin1ToUtf8(section);
    const std::string nameUtf8 = Latin1ToUtf8(name);
    const std::string valueUtf8 = Latin1ToUtf8(value);
    try {
        TSettingsFile::TLock lock(file_);
        TIniText text(file_.Read());
        const std::string folded = FoldCaseUtf8(nameUtf8);
        auto sections = text.Sections(FoldCaseUtf8(sectionUtf8));
        if (sections.empty()) {
            // A new section goes at the end, separated by one blank line when the last line is not
            // blank.
            if (!text.lines.empty() && !Trim(text.lines.back()).empty()) text.lines.emplace_back();
            text.lines.push_back('[' + sectionUtf8 + ']');
            text.lines.push_back(nameUtf8 + '=' + ValueText(valueUtf8));
        } else {
            auto [first, end] = sections.front();
            std::size_t insertAt = first + 1;
            bool done = false;
            for (std::size_t i = first + 1; i < end && !done; ++i) {
                auto entry = TIniText::EntryOf(text.lines[i]);
                // insertAt follows the section's last non-blank line, so a new entry goes before
                // the blank lines that separate it from the next section.
                if (!Trim(text.lines[i]).empty()) insertAt = i + 1;
                if (!entry || FoldCaseUtf8(entry->name) != folded) continue;
                // Compared after quote-stripping, so an equal value that was quoted in the file
                // still leaves the file unwritten.
                if (entry->value == valueUtf8) return;  // already there
                // Keeps the name as spelled in the file and changes only the first entry of that
                // name.
                text.lines[i] = std::string(entry->name) + '=' + ValueText(valueUtf8);
                done = true;
            }
            if (!done)
                text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                                  nameUtf8 + '=' + ValueText(valueUtf8));
        }
        file_.Replace(text.Bytes());
    } catch (const ESettingsError&) {
        // Callers see UnableToWrite, with the settings error nested inside it for
        // std::rethrow_if_nested.
        std::throw_with_nested(EIniFileException::UnableToWrite(fileName_));
    }
}

void TIniFile::EraseSection(const std::string& section) {
    try {
        TSettingsFile::TLock lock(file_);
        TIniText text(file_.Read());
        auto sections = text.Sections(FoldCaseUtf8(Latin1ToUtf8(section)));
        if (sections.empty()) return;
        // Erased from the last range back, so the indices of the earlier ranges stay valid.
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(it->first),
                             text.lines.begin() + static_cast<std::ptrdiff_t>(it->second));
        file_.Replace(text.Bytes());
    } catch (const ESettingsError&) {
        std::throw_with_nested(EIniFileException::UnableToWrite(fileName_));
    }
}

void TIniFile::WriteSection(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    // Every pair is checked before the file is locked, so one bad pair writes nothing.
    for (const auto& [name, value] : values)
        if (!Representable(section, name, value)) throw EIniFileException::UnableToWrite(fileName_);
    const std::string sectionUtf8 = Latin1ToUtf8(section);
    try {
        TSettingsFile::TLock lock(file_);
        const std::optional<std::string> before = file_.Read();
        TIniText text(before);
        auto sections = text.Sections(FoldCaseUtf8(sectionUtf8));
        if (sections.empty() && values.empty()) return;
        // The new section takes the place of the first old one. The later ones are erased after
        // it, so its start index still holds.
        const std::size_t insertAt = sections.empty() ? text.lines.size() : sections.front().first;
        // A section that stood before others keeps the blank line that parted them.
        const bool blankAfter = !sections.empty() && Trim(text.lines[sections.front().second - 1]).empty();
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(it->first),
                             text.lines.begin() + static_cast<std::ptrdiff_t>(it->second));
        // An empty list leaves every section of that name erased and none written.
        if (!values.empty()) {
            std::vector<std::string> lines;
            if (sections.empty() && !text.lines.empty() && !Trim(text.lines.back()).empty()) lines.emplace_back();
            lines.push_back('[' + sectionUtf8 + ']');
            for (const auto& [name, value] : values)
                lines.push_back(Latin1ToUtf8(name) + '=' + ValueText(Latin1ToUtf8(value)));
            if (blankAfter) lines.emplace_back();
            text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), lines.begin(), lines.end());
        }
        const std::string bytes = text.Bytes();
        if (before && *before == bytes) return;  // nothing to change, nothing to fail
        file_.Replace(bytes);
    } catch (const ESettingsError&) {
        std::throw_with_nested(EIniFileException::UnableToWrite(fileName_));
    }
}

}  // namespace orbelin
