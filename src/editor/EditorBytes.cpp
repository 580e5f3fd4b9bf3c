/*
 * Hands out an editor's lines as file bytes, each followed by CR LF: the constructor totals the
 * size, Next fills the caller's buffer and resumes mid-line through line_ and at_, and Rewind
 * starts over.
 */
#include "editor/EditorBytes.h"

#include <algorithm>
#include <cstring>

#include "editor/TmwCustomEdit.h"

namespace orbelin {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

TEditorBytes::TEditorBytes(const TmwCustomEdit& editor) : editor_(editor) {
    // Each line counts its text plus two break bytes: lines "ab" and "" give 4 + 2 = 6.
    for (int n = 1; n <= editor_.LineCount(); ++n) size_ += editor_.Line(n).size() + kLineEnd.size();
}

void TEditorBytes::Rewind() {
    line_ = 1;
    at_ = 0;
}

std::string_view TEditorBytes::Next(char* buffer, std::size_t room) {
    const int count = editor_.LineCount();
    std::size_t used = 0;
    while (used < room && line_ <= count) {
        const std::string_view text = editor_.Line(line_);
        if (at_ == 0 && text.size() + kLineEnd.size() <= room - used) {
            // The usual case: the whole line and its break fit.
            std::memcpy(buffer + used, text.data(), text.size());
            used += text.size();
            buffer[used++] = kLineEnd[0];
            buffer[used++] = kLineEnd[1];
            ++line_;
            continue;
        }
        // A line that does not fit whole goes piece by piece.
        if (at_ < text.size()) {
            const std::size_t n = std::min(room - used, text.size() - at_);
            std::memcpy(buffer + used, text.data() + at_, n);
            used += n;
            at_ += n;
        }
        // The break may split across calls: with one byte left, CR goes now and LF next call.
        while (used < room && at_ >= text.size() && at_ < text.size() + kLineEnd.size())
            buffer[used++] = kLineEnd[at_++ - text.size()];
        if (at_ == text.size() + kLineEnd.size()) {
            ++line_;
            at_ = 0;
        }
    }
    return {buffer, used};
}

}  // namespace orbelin
