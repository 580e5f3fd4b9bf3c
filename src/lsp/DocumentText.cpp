/*
 * Builds and edits a client document's chunked Latin-1 lines and converts columns between their
 * bytes and the client's units. TChunkBuilder is the single path into chunks: it appends bytes,
 * records each line's end offset and each wide character's offset, and starts a new chunk every
 * 256 lines. FromUtf8, FromLatin1 and Replace all drive it and then call Renumber, which
 * recomputes each chunk's first line; Line finds a chunk by binary search over those first lines,
 * and TColumnCursor walks one such line byte by byte, adding each byte's client width.
 */
#include "lsp/DocumentText.h"

#include <algorithm>
#include <stdexcept>

#include "common/TextLines.h"
#include "common/Utf8.h"

namespace orbelin {

// Fills chunks a line at a time.
class TChunkBuilder {
public:
    // A chunk is flushed once it holds 256 ended lines: a 600-line text gives chunks of 256, 256
    // and 88 lines.
    static constexpr std::size_t kChunkLines = 256;

    TChunkBuilder() : chunk_(std::make_shared<TLineChunk>()) {}

    // Bytes [from, to) of line, with its wide characters.
    void AppendLine(const TLineView& line, std::size_t from, std::size_t to) {
        if (from >= to) return;
        // Wide offsets are rebased from the source line to this chunk: a wide character at byte
        // column 5, copied from from = 2, lands at base + 3.
        const auto base = static_cast<std::uint32_t>(chunk_->Bytes.size());
        chunk_->Bytes.append(line.Text.substr(from, to - from));
        // line.Wide is in Offset order and is appended in order, which keeps chunk Wide sorted for
        // the lower_bound in Line.
        for (const TWideChar& w : line.Wide) {
            const std::size_t at = w.Offset - line.Base;
            if (at >= from && at < to)
                chunk_->Wide.push_back({static_cast<std::uint32_t>(base + at - from), w.Utf8Length});
        }
    }

    // The client's text: characters outside Latin-1 become "?", and CR LF,
    // CR and LF end lines.
    void AppendUtf8(std::string_view utf8) {
        // (EndLine may start a new chunk: its bytes are looked up afresh.)
        std::size_t pos = 0;
        while (pos < utf8.size()) {
            const char c = utf8[pos];
            if (static_cast<unsigned char>(c) < 0x80) {
                // Runs of plain ASCII go in one piece.
                std::size_t end = pos;
                while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80 && utf8[end] != '\r' &&
                       utf8[end] != '\n')
                    ++end;
                if (end > pos) {
                    chunk_->Bytes.append(utf8.substr(pos, end - pos));
                    pos = end;
                    continue;
                }
                // Reached only on CR or LF: CR LF makes one break and a lone CR or LF one each, so
                // "a\r\n\nb" gives the lines "a", "" and "b".
                ++pos;
                if (c == '\r' && pos < utf8.size() && utf8[pos] == '\n') ++pos;
                EndLine();
                continue;
            }
            std::uint32_t cp = 0;
            const std::size_t before = pos;
            if (!DecodeUtf8(utf8, pos, cp)) {
                // Not UTF-8 (a JSON parser lets none through): one "?" a byte.
                ++pos;
                // A code point past Unicode's range sends the byte down the wide branch below as a
                // "?".
                cp = 0x110000;
            }
            // Code points up to 0xFF are Latin-1 bytes as they are: U+00E9 (two UTF-8 bytes)
            // becomes the single byte 0xE9 with no wide record, while U+20AC becomes "?" with
            // Utf8Length 3.
            if (cp <= 0xFF) {
                chunk_->Bytes.push_back(static_cast<char>(cp));
            } else {
                chunk_->Wide.push_back(
                    {static_cast<std::uint32_t>(chunk_->Bytes.size()), static_cast<std::uint8_t>(pos - before)});
                chunk_->Bytes.push_back('?');
            }
        }
        Guard();
    }

    // 8-bit text read from a file: breaks as the editor reads them, a final
    // break adds no line, a NUL ends the text.
    void AppendLatin1(std::string_view bytes) {
        // find gives npos when there is no NUL, and the min then keeps every byte.
        bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
        for (std::size_t start = 0;;) {
            const TLineBreak br = FindLineBreak(bytes, start);
            chunk_->Bytes.append(bytes.substr(start, br.At - start));
            Guard();
            // br.At is where this line's bytes stop and br.Next where the next one starts; when
            // Next reaches the end no further line is begun.
            if (br.Next >= bytes.size()) return;
            EndLine();
            start = br.Next;
        }
    }

    void EndLine() {
        Guard();
        // Ends holds offsets into the chunk's bytes, so line i spans Ends[i-1] (or 0) to Ends[i].
        chunk_->Ends.push_back(static_cast<std::uint32_t>(chunk_->Bytes.size()));
        if (chunk_->Ends.size() >= kChunkLines) Flush();
    }

    // Ends the last line and hands out the chunks.
    std::vector<std::shared_ptr<const TLineChunk>> Finish() {
        // A last line is always ended, so an empty builder yields one chunk with one empty line.
        chunk_->Ends.push_back(static_cast<std::uint32_t>(chunk_->Bytes.size()));
        Flush();
        return std::move(chunks_);
    }

private:
    // Offsets are 32-bit: no chunk may reach 4 GB (messages are far smaller).
    void Guard() const {
        // Throws before any chunk offset could pass what a uint32_t holds.
        if (chunk_->Bytes.size() > 0xF0000000u) throw std::length_error("The text is too large.");
    }
    void Flush() {
        // Spare capacity is released because finished chunks live on, shared by snapshots.
        chunk_->Bytes.shrink_to_fit();
        chunks_.push_back(std::move(chunk_));
        chunk_ = std::make_shared<TLineChunk>();
    }

    std::shared_ptr<TLineChunk> chunk_;
    std::vector<std::shared_ptr<const TLineChunk>> chunks_;
};

std::int64_t TColumnCursor::ClientColumn(std::size_t byte) {
    byte = std::min(byte, line_.Text.size());
    // With no wide characters, each Latin-1 byte is one UTF-16 unit, so the byte column is the
    // answer; otherwise the walk goes on from the cursor, rewinding only to go back.
    if (line_.Wide.empty() && encoding_ == peUtf16) return static_cast<std::int64_t>(byte);
    if (byte < byte_) Rewind();
    while (byte_ < byte) {
        client_ += Width();
        // Passing a wide character's "?" moves wide_ on to the next wide character.
        if (wide_ < line_.Wide.size() && line_.Wide[wide_].Offset - line_.Base == byte_) ++wide_;
        ++byte_;
    }
    return client_;
}

std::size_t TColumnCursor::ByteColumn(std::int64_t client) {
    if (client <= 0) return 0;
    if (line_.Wide.empty() && encoding_ == peUtf16)
        return static_cast<std::size_t>(std::min<std::int64_t>(client, static_cast<std::int64_t>(line_.Text.size())));
    if (client < client_) Rewind();
    while (byte_ < line_.Text.size()) {
        const int w = Width();
        // Stops before a character that would pass client, so a column inside one gives its byte:
        // in UTF-8, where "é" is 2 wide, client 1 gives byte 0.
        if (client_ + w > client) break;
        client_ += w;
        if (wide_ < line_.Wide.size() && line_.Wide[wide_].Offset - line_.Base == byte_) ++wide_;
        ++byte_;
    }
    return byte_;
}

int TColumnCursor::Width() const {
    if (wide_ < line_.Wide.size() && line_.Wide[wide_].Offset - line_.Base == byte_) {
        const int length = line_.Wide[wide_].Utf8Length;
        // In UTF-8 a wide character is its byte length; in UTF-16 a 4-byte one is a surrogate
        // pair. After "é" and a 4-byte "?", an "x" is at UTF-8 column 6 and UTF-16 column 3.
        return encoding_ == peUtf8 ? length : (length == 4 ? 2 : 1);
    }
    if (encoding_ == peUtf16) return 1;
    // A Latin-1 byte of 0x80 or more takes two bytes in UTF-8.
    return static_cast<unsigned char>(line_.Text[byte_]) < 0x80 ? 1 : 2;
}

void TColumnCursor::Rewind() {
    byte_ = 0;
    client_ = 0;
    wide_ = 0;
}

TDocumentText::TDocumentText() {
    chunks_ = TChunkBuilder().Finish();
    Renumber();
}

TDocumentText TDocumentText::FromUtf8(std::string_view utf8) {
    TDocumentText text;
    TChunkBuilder builder;
    builder.AppendUtf8(utf8);
    text.chunks_ = builder.Finish();
    text.Renumber();
    return text;
}

TDocumentText TDocumentText::FromLatin1(std::string_view bytes) {
    TDocumentText text;
    TChunkBuilder builder;
    builder.AppendLatin1(bytes);
    text.chunks_ = builder.Finish();
    text.Renumber();
    return text;
}

std::size_t TDocumentText::ChunkOf(int n) const {
    const auto it = std::upper_bound(firstLines_.begin(), firstLines_.end(), n);
    return static_cast<std::size_t>(it - firstLines_.begin()) - 1;
}

TLineView TDocumentText::Line(int n) const {
    const std::size_t c = ChunkOf(n);
    const TLineChunk& chunk = *chunks_[c];
    const auto index = static_cast<std::size_t>(n - firstLines_[c]);
    const std::uint32_t start = index == 0 ? 0 : chunk.Ends[index - 1];
    const std::uint32_t end = chunk.Ends[index];
    TLineView line;
    line.Text = std::string_view(chunk.Bytes).substr(start, end - start);
    // Base = start, so a wide character's Offset - Base is its byte column within this line.
    line.Base = start;
    if (!chunk.Wide.empty()) {
        const auto byOffset = [](const TWideChar& w, std::uint32_t at) { return w.Offset < at; };
        const auto first = std::lower_bound(chunk.Wide.begin(), chunk.Wide.end(), start, byOffset);
        // A wide character at end belongs to the next line, since this line's bytes stop before
        // end.
        const auto last = std::lower_bound(first, chunk.Wide.end(), end, byOffset);
        line.Wide = std::span<const TWideChar>(chunk.Wide.data() + (first - chunk.Wide.begin()),
                                               static_cast<std::size_t>(last - first));
    }
    return line;
}

void TDocumentText::Replace(int fromLine, std::size_t fromByte, int toLine, std::size_t toByte, std::string_view utf8) {
    const std::size_t c0 = ChunkOf(fromLine);
    const std::size_t c1 = ChunkOf(toLine);
    // The last line held by c1, that is, the line before the next chunk starts, or the text's last
    // line.
    const int lastOfC1 = c1 + 1 < firstLines_.size() ? firstLines_[c1 + 1] - 1 : lineCount_ - 1;
    TChunkBuilder builder;
    // Only chunks c0 to c1 are rebuilt: the untouched lines before fromLine, fromLine's prefix,
    // the new text, toLine's suffix and the rest of c1 are copied into fresh chunks.
    for (int n = firstLines_[c0]; n < fromLine; ++n) {
        const TLineView line = Line(n);
        builder.AppendLine(line, 0, line.Text.size());
        builder.EndLine();
    }
    builder.AppendLine(Line(fromLine), 0, fromByte);
    builder.AppendUtf8(utf8);
    const TLineView to = Line(toLine);
    builder.AppendLine(to, toByte, to.Text.size());
    for (int n = toLine + 1; n <= lastOfC1; ++n) {
        // Ending the line first closes the line that holds toLine's suffix.
        builder.EndLine();
        const TLineView line = Line(n);
        builder.AppendLine(line, 0, line.Text.size());
    }
    auto fresh = builder.Finish();
    // The erase comes after every Line read, because those reads use the old chunks; the fresh
    // chunks may be more or fewer, and Renumber fixes the first lines.
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c0), chunks_.begin() + static_cast<std::ptrdiff_t>(c1) + 1);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c0), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    Renumber();
}

void TDocumentText::Renumber() {
    firstLines_.resize(chunks_.size());
    int line = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        firstLines_[i] = line;
        line += static_cast<int>(chunks_[i]->Ends.size());
    }
    lineCount_ = line;
}

std::string TDocumentText::Joined() const {
    std::string out;
    // No break follows the last line, so a text of one empty line joins to "".
    for (int n = 0; n < lineCount_; ++n) {
        if (n > 0) out += '\n';
        out += Line(n).Text;
    }
    return out;
}

}  // namespace orbelin
