#include "recovery/JournalReplay.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {

// The text being replayed: lines in blocks of a few hundred, so that an edit
// that adds or removes lines anywhere in a long text moves a few kilobytes,
// never the whole text, however far apart the edits are. Lines are views into
// the base text or into the texts the edits made.
class TReplayText {
public:
    // Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds
    // no line. The caller cuts the text at a NUL, as the editor loads a text.
    explicit TReplayText(std::string_view text) {
        auto add = [this](std::string_view line) {
            if (blocks_.empty() || blocks_.back().size() == kBlock) blocks_.emplace_back().reserve(kBlock);
            blocks_.back().push_back(line);
            ++count_;
        };
        // Breaks found with memchr (fast on long texts): the next LF, kept
        // until passed, and a CR before it.
        const char* const data = text.data();
        std::size_t start = 0;
        std::size_t lf = 0;
        bool lfValid = false;
        while (start < text.size()) {
            if (!lfValid || lf < start) {
                const void* found = std::memchr(data + start, '\n', text.size() - start);
                lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : text.size();
                lfValid = true;
            }
            const void* cr = std::memchr(data + start, '\r', lf - start);
            const std::size_t at = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : lf;
            if (at == text.size()) {
                add(text.substr(start));
                break;
            }
            add(text.substr(start, at - start));
            start = at + ((data[at] == '\r' && at + 1 < text.size() && data[at + 1] == '\n') ? 2 : 1);
        }
        if (count_ == 0) add({});
    }

    // Replaces from..to (clamped to the text) with text ('\n' between lines);
    // returns the position just after it.
    TPoint Replace(TPoint from, TPoint to, std::string_view text) {
        from = Clamp(from);
        to = Clamp(to);
        if (to < from) std::swap(from, to);
        const std::string_view first = Line(from.y);
        const std::string_view last = Line(to.y);
        std::string& joined = arena_.emplace_back();
        joined.reserve(static_cast<std::size_t>(from.x - 1) + text.size() + last.size());
        joined.append(first.substr(0, static_cast<std::size_t>(from.x - 1)));
        joined.append(text);
        const std::size_t suffixAt = joined.size();
        joined.append(last.substr(static_cast<std::size_t>(to.x - 1)));

        std::vector<std::string_view>& pieces = pieces_;
        pieces.clear();
        std::size_t start = 0;
        for (std::size_t nl; (nl = joined.find('\n', start)) != std::string::npos; start = nl + 1)
            pieces.push_back(std::string_view(joined).substr(start, nl - start));
        pieces.push_back(std::string_view(joined).substr(start));

        if (to.y - from.y + 1 == static_cast<int>(pieces.size())) {
            // As many lines as before (typing, deleting within lines): in place.
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                const auto [b, i] = Find(from.y + static_cast<int>(k));
                blocks_[b][i] = pieces[k];
            }
        } else {
            Erase(from.y, to.y - from.y + 1);
            Insert(from.y, pieces);
        }
        const int y = from.y + static_cast<int>(pieces.size()) - 1;
        const std::size_t lastStart = pieces.size() == 1 ? 0 : start;
        return TPoint{static_cast<int>(suffixAt - lastStart) + 1, y};
    }

    // The lines, in blocks: views into the text given at construction or into
    // texts of this object's own.
    const std::vector<std::vector<std::string_view>>& Lines() const { return blocks_; }

private:
    static constexpr std::size_t kBlock = 512;

    TPoint Clamp(TPoint p) const {
        p.y = std::clamp(p.y, 1, count_);
        p.x = std::clamp(p.x, 1, static_cast<int>(Line(p.y).size()) + 1);
        return p;
    }

    // The block holding line y (1-based, up to count_ + 1) and its index there.
    std::pair<std::size_t, std::size_t> Find(int y) const {
        if (hintBlock_ >= blocks_.size() || y < hintFirst_) {
            hintBlock_ = 0;
            hintFirst_ = 1;
        }
        while (hintBlock_ + 1 < blocks_.size() && y >= hintFirst_ + static_cast<int>(blocks_[hintBlock_].size())) {
            hintFirst_ += static_cast<int>(blocks_[hintBlock_].size());
            ++hintBlock_;
        }
        return {hintBlock_, static_cast<std::size_t>(y - hintFirst_)};
    }

    std::string_view Line(int y) const {
        const auto [b, i] = Find(y);
        return blocks_[b][i];
    }

    void Erase(int y, int n) {
        while (n > 0) {
            const auto [b, i] = Find(y);
            auto& block = blocks_[b];
            const std::size_t k = std::min(static_cast<std::size_t>(n), block.size() - i);
            block.erase(block.begin() + static_cast<std::ptrdiff_t>(i), block.begin() + static_cast<std::ptrdiff_t>(i + k));
            n -= static_cast<int>(k);
            count_ -= static_cast<int>(k);
            if (block.empty() && blocks_.size() > 1) {
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
                hintBlock_ = 0;
                hintFirst_ = 1;
            }
        }
    }

    void Insert(int y, const std::vector<std::string_view>& lines) {
        const auto [b, i] = Find(y);
        auto& block = blocks_[b];
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(i), lines.begin(), lines.end());
        count_ += static_cast<int>(lines.size());
        if (block.size() > 2 * kBlock) {
            std::vector<std::string_view> tail(block.begin() + static_cast<std::ptrdiff_t>(kBlock), block.end());
            block.resize(kBlock);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
        }
    }

    std::vector<std::vector<std::string_view>> blocks_;
    std::deque<std::string> arena_;  // the texts edits made; addresses stay put
    std::vector<std::string_view> pieces_;  // Replace's new lines, kept for its room
    int count_ = 0;
    mutable std::size_t hintBlock_ = 0;
    mutable int hintFirst_ = 1;
};

std::size_t StartOf(const TJournalContents& journal) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < journal.Records.size(); ++i)
        if (journal.Records[i].Kind == TJournalRecord::TKind::Snapshot) start = i;
    return start;
}

}  // namespace

bool HasSnapshot(const TJournalContents& journal) {
    for (const TJournalRecord& record : journal.Records)
        if (record.Kind == TJournalRecord::TKind::Snapshot) return true;
    return false;
}

void ReplayJournal(const TJournalContents& journal, std::string base, TmwCustomEdit& editor) {
    const bool snapshot = HasSnapshot(journal);
    const std::size_t start = snapshot ? StartOf(journal) : 0;
    if (snapshot) base = journal.Records[start].Text;
    if (const std::size_t nul = base.find('\0'); nul != std::string::npos) base.resize(nul);
    TPoint caret{1, 1};
    {
        TReplayText text(base);
        // The positions were clamped when the edit was made; clamped again here
        // they cannot reach outside a text that is not the one they were made on.
        for (std::size_t i = snapshot ? start + 1 : 0; i < journal.Records.size(); ++i) {
            const TJournalRecord& edit = journal.Records[i];
            if (edit.Kind == TJournalRecord::TKind::Edit) caret = text.Replace(edit.From, edit.To, edit.Text);
        }
        // The lines no edit touched stay where they are in base, which the
        // editor takes over: the recovered text is never built a second time.
        editor.LoadFromLines(std::move(base), text.Lines());
    }
    editor.SetCaretXY(caret);
}

}  // namespace orbelin
