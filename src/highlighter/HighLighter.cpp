#include "highlighter/HighLighter.h"

#include <algorithm>
#include <utility>

namespace orbelin {

TmwHighLightAttributes::TmwHighLightAttributes(std::string displayName)
    : background_(clWindow), foreground_(clWindowText), displayName_(std::move(displayName)) {}

TmwHighLightAttributes::TmwHighLightAttributes(const TmwHighLightAttributes& other)
    : background_(other.background_),
      foreground_(other.foreground_),
      style_(other.style_),
      displayName_(other.displayName_) {}

TmwHighLightAttributes& TmwHighLightAttributes::operator=(const TmwHighLightAttributes& other) {
    Assign(other);
    return *this;
}

void TmwHighLightAttributes::SetBackground(TColor value) {
    if (value == background_) return;
    background_ = value;
    Changed();
}

void TmwHighLightAttributes::SetForeground(TColor value) {
    if (value == foreground_) return;
    foreground_ = value;
    Changed();
}

void TmwHighLightAttributes::SetStyle(TFontStyles value) {
    // Only the four style bits exist; anything above them is not a style.
    value &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
    if (value == style_) return;
    style_ = value;
    Changed();
}

void TmwHighLightAttributes::Assign(const TmwHighLightAttributes& source) {
    if (&source == this) return;
    background_ = source.background_;
    foreground_ = source.foreground_;
    style_ = source.style_;
    displayName_ = source.displayName_;
}

void TmwHighLightAttributes::Changed() {
    if (changeHandler_) changeHandler_(*this);
}

TmwCustomHighLighter::~TmwCustomHighLighter() {
    // Before the host list goes: a host lets go of the highlighter from its
    // handler, and may remove its change handler there.
    destroyNotice_.Announce();
}

TmwCustomHighLighter::THostId TmwCustomHighLighter::AddHost(THostHandler handler) {
    const THostId id = nextHostId_++;
    hosts_.emplace_back(id, std::move(handler));
    return id;
}

void TmwCustomHighLighter::RemoveHost(THostId id) {
    hosts_.erase(std::remove_if(hosts_.begin(), hosts_.end(),
                                [id](const auto& host) { return host.first == id; }),
                 hosts_.end());
}

void TmwCustomHighLighter::NotifyChanged() {
    // A host may let go of the highlighter (or take it) from inside its handler,
    // so walk a snapshot rather than the live list.
    const auto hosts = hosts_;
    for (const auto& host : hosts) {
        if (host.second) host.second(*this);
    }
}

void TmwCustomHighLighter::ScanLine(std::string_view text, int lineIndex, TTokenSink& sink) {
    ForEachToken(*this, text, lineIndex, [&sink](const TScannedToken& t) { sink.Token(t); });
}

int TmwCustomHighLighter::ScanLineState(std::string_view text, int lineIndex) {
    StartLineView(text, lineIndex);
    while (!AtLineEnd()) Advance();
    return LineState();
}

void TLinesTokenSink::Scan(TmwCustomHighLighter& highlighter, std::string_view text, int lineIndex) {
    highlighter.ScanLine(text, lineIndex, *this);
}

}  // namespace orbelin
