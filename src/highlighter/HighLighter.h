#pragma once
// The base of every highlighter, and the display attribute it hands out.
//
// A host (the editor core; its view and printer walk tokens through it) keeps one
// integer per line: the state in force at the start of that line. To scan a line
// it calls RestoreState(stored state), StartLine(text, index), then reads
// CurrentTokenStart/Text/Attribute and calls Advance() until AtLineEnd();
// LineState() then gives the next line's start state (a host may skip the
// RestoreState when LineState() already equals the stored state).
// Line 0 starts from ResetState(). After an edit the host rescans following lines
// until a derived start state equals the stored one. The state is opaque to the
// host: it only stores it, compares it for equality and hands it back.
//
// A token is CurrentTokenLength() bytes of the line from CurrentTokenStart(); the
// end-of-line token (AtLineEnd()) starts at the line's length and has length 0.
// Hosts that only need positions should use these two rather than
// CurrentTokenText(), which builds a new string for every token.
//
// A host that reads many lines and needs no attributes calls ScanLine instead:
// the same scan, one call a line, each token handed to a sink as it is scanned
// (a highlighter overrides it to step through the line without a virtual call
// a step). A host that only derives line start states calls ScanLineState: the
// state a line ends in, without its tokens.
//
// A host registers a change handler; it runs whenever an attribute's colours or
// style really change, and the host then re-measures its font and repaints. A
// change never alters line states, so no rescan follows it. A host also learns
// when the highlighter goes (DestroyNotice), and then lets go of it: who owns
// which need not be destroyed in a particular order.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DestroyNotice.h"
#include "common/Words.h"
#include "highlighter/Colors.h"

namespace orbelin {

// Font styles, as bits of an integer: bold 1, italic 2, underline 4, strike-out 8.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

class TmwHighLightAttributes {
public:
    using TChangeHandler = std::function<void(TmwHighLightAttributes&)>;

    explicit TmwHighLightAttributes(std::string displayName);
    // Copies take colours, style and display name but not the change handler:
    // changing a copy must not notify the hosts of the original.
    TmwHighLightAttributes(const TmwHighLightAttributes& other);
    TmwHighLightAttributes& operator=(const TmwHighLightAttributes& other);

    TColor Background() const { return background_; }
    TColor Foreground() const { return foreground_; }
    TFontStyles Style() const { return style_; }
    const std::string& DisplayName() const { return displayName_; }

    // Each setter calls the change handler only when the value really changes.
    void SetBackground(TColor value);
    void SetForeground(TColor value);
    void SetStyle(TFontStyles value);

    // Plain copy of colours, style and display name; notifies nobody.
    void Assign(const TmwHighLightAttributes& source);

    void SetChangeHandler(TChangeHandler handler) { changeHandler_ = std::move(handler); }

private:
    void Changed();

    TColor background_;
    TColor foreground_;
    TFontStyles style_ = 0;
    std::string displayName_;
    TChangeHandler changeHandler_;
};

// One token of a line as ScanLine hands it out.
struct TScannedToken {
    int Start;   // 0-based byte offset in the line
    int Length;  // bytes; never 0
    int Kind;    // CurrentTokenKind()
    int State;   // LineState() where the token begins (what tells a mode word apart)
};

// The one walk through a line's tokens by the scanning cursor: the highlighter
// stands in the line's start state; StartLineView(text, lineIndex), then each
// token but the end-of-line token (and but empty ones) goes to visit(token) while
// the cursor stands on it, and the highlighter is left at the end of the line
// (LineState() is the next line's start state). StartLineView has scanned the
// first token already, so the state before a token is the state after the one
// before it. Called with a final class, every step is a direct call.
template <class THighLighter, class TVisit>
void ForEachToken(THighLighter& h, std::string_view text, int lineIndex, TVisit&& visit) {
    int before = h.LineState();
    h.StartLineView(text, lineIndex);
    while (!h.AtLineEnd()) {
        const int after = h.LineState();
        const int length = h.CurrentTokenLength();
        if (length > 0) visit(TScannedToken{h.CurrentTokenStart(), length, h.CurrentTokenKind(), before});
        before = after;
        h.Advance();
    }
}

class TmwCustomHighLighter;

// Takes a line's tokens from ScanLine one at a time, while the scan runs: a
// sink must not use the highlighter.
class TTokenSink {
public:
    virtual ~TTokenSink() = default;
    virtual void Token(const TScannedToken& token) = 0;
};

// Takes the tokens of many lines in a row (a host's walk through its lines):
// Line(n, text) comes first, then each of the line's tokens (Token), then
// LineEnd(), which returns false to have no more lines. A walk stands between
// two lines at LineEnd, so the sink may use the highlighter there. A line the
// host does not have the tokens of is scanned through Scan.
class TLinesTokenSink : public TTokenSink {
public:
    virtual void Line(int n, std::string_view text) = 0;
    virtual bool LineEnd() = 0;
    // Scans line text with highlighter, which stands in the line's start state,
    // into this sink (ScanLine). A sink that knows the highlighter's class may
    // step through the line with ForEachToken on that class instead, to the same
    // tokens without a virtual call a token.
    virtual void Scan(TmwCustomHighLighter& highlighter, std::string_view text, int lineIndex);
};

class TmwCustomHighLighter {
public:
    using THostHandler = std::function<void(TmwCustomHighLighter&)>;
    using THostId = std::uint64_t;

    // Tells the hosts that it goes (DestroyNotice).
    virtual ~TmwCustomHighLighter();

    // The class's name as the user sees it in errors ("Cannot assign a X to a Y").
    virtual const char* ClassName() const { return "TmwCustomHighLighter"; }

    // Characters that make up a word for double-click selection: word bytes
    // (codes 33 to 255).
    virtual bool IsWordCharacter(unsigned char c) const { return IsWordByte(static_cast<char>(c)); }
    virtual std::string SyntaxName() const = 0;
    virtual int AttributeCount() const = 0;
    // nullptr for an index outside 0 .. AttributeCount() - 1.
    virtual TmwHighLightAttributes* AttributeAt(int index) = 0;

    const std::string& DefaultFilter() const { return defaultFilter_; }
    void SetDefaultFilter(const std::string& value) {
        if (value != defaultFilter_) defaultFilter_ = value;
    }

    // The scanning cursor.
    virtual bool AtLineEnd() const = 0;
    virtual int LineState() const = 0;
    virtual std::string CurrentTokenText() const = 0;
    virtual TmwHighLightAttributes* CurrentTokenAttribute() = 0;
    virtual int CurrentTokenKind() const = 0;
    virtual int CurrentTokenStart() const = 0;  // 0-based
    virtual int CurrentTokenLength() const = 0;  // bytes; 0 for the end-of-line token
    virtual void Advance() = 0;
    virtual void StartLine(const std::string& text, int lineIndex) = 0;
    // StartLine on bytes the host keeps: text stays where it is, unchanged, until
    // the next StartLine or StartLineView, so a highlighter may scan it there
    // instead of copying it (a long line then costs no second copy). This one
    // copies it.
    virtual void StartLineView(std::string_view text, int lineIndex) { StartLine(std::string(text), lineIndex); }
    virtual void RestoreState(int state) = 0;
    virtual void ResetState() = 0;
    // Scans line text (kept by the host, as for StartLineView) from the current
    // state: every token ForEachToken visits goes to sink, in line order; the
    // highlighter is left at the end of the line.
    virtual void ScanLine(std::string_view text, int lineIndex, TTokenSink& sink);
    // Scans line text (kept by the host, as for StartLineView) from the current
    // state for the state it ends in, and returns it: the LineState() a scan
    // token by token leaves, with the highlighter at the end of the line as
    // after one. This one is that scan; a highlighter overrides it with a walk
    // that skips what only tokens need (kinds, keyword lists).
    virtual int ScanLineState(std::string_view text, int lineIndex);

    // Hosts: the handler runs on every attribute change. Returns an id for removal.
    THostId AddHost(THostHandler handler);
    void RemoveHost(THostId id);
    void NotifyChanged();
    // A host that keeps a pointer to the highlighter adds a handler here that
    // lets go of it; the handler runs when the highlighter is destroyed.
    TDestroyNotice& DestroyNotice() { return destroyNotice_; }

protected:
    TmwCustomHighLighter() = default;

private:
    std::string defaultFilter_;
    std::vector<std::pair<THostId, THostHandler>> hosts_;
    THostId nextHostId_ = 1;
    TDestroyNotice destroyNotice_;
};

}  // namespace orbelin
