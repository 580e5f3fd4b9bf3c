#pragma once
// The text of a document a language client has open, as the rest of the
// system knows text: 8-bit Latin-1 lines, never fewer than one. The client
// sends UTF-8; a character outside Latin-1 becomes one "?" (as a paste into
// the editor makes it), and the line remembers how wide that character was in
// the client, so that every column the server sends names the same character
// there, in UTF-16 code units or UTF-8 bytes (TColumnCursor).
//
// Lines are kept in chunks of a few hundred, each chunk one block of bytes
// shared between copies: a copy (a snapshot for a check running on another
// thread) costs a pointer per chunk, and an edit rebuilds the chunks it touches
// only. Snapshots are never changed, so any thread may read one.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbelin {

// How the client counts columns.
enum TPositionEncoding : std::uint8_t { peUtf16, peUtf8 };

// A character the client has that Latin-1 has not: its "?" stands at Offset
// (in the chunk's bytes), and it was Utf8Length bytes in the client (2 to 4;
// 4 is two UTF-16 code units, any other one).
struct TWideChar {
    std::uint32_t Offset;
    std::uint8_t Utf8Length;
};

struct TLineChunk {
    std::string Bytes;                 // the lines one after the other, no breaks
    std::vector<std::uint32_t> Ends;   // where each line ends in Bytes
    std::vector<TWideChar> Wide;       // by Offset
};

// One line: its bytes and the wide characters among them (Offset - Base is
// the byte column).
struct TLineView {
    std::string_view Text;
    std::span<const TWideChar> Wide;
    std::uint32_t Base = 0;
};

// Converts columns of one line between the text's bytes and the client's
// units. Cheapest walking forward (the tokens of a line in order): it goes on
// from where the last answer stood.
class TColumnCursor {
public:
    TColumnCursor(TLineView line, TPositionEncoding encoding) : line_(line), encoding_(encoding) {}
    // The client's column of byte column `byte` (clamped to the line).
    std::int64_t ClientColumn(std::size_t byte);
    // The byte column of the client's column (clamped to the line; a column
    // inside a character stands for that character).
    std::size_t ByteColumn(std::int64_t client);

private:
    // The client's width of the byte at the cursor.
    int Width() const;
    void Rewind();

    TLineView line_;
    TPositionEncoding encoding_;
    std::size_t byte_ = 0;
    std::int64_t client_ = 0;
    std::size_t wide_ = 0;  // the first wide character at or after byte_
};

class TDocumentText {
public:
    // An empty text: one empty line.
    TDocumentText();
    // The text of the client's UTF-8 (CR LF, CR or LF break lines).
    static TDocumentText FromUtf8(std::string_view utf8);
    // The text of 8-bit bytes (a file from disk), split as the editor reads.
    static TDocumentText FromLatin1(std::string_view bytes);

    int LineCount() const { return lineCount_; }
    // Line n, 0-based; n must be within the text.
    TLineView Line(int n) const;

    // Replaces what lies between (line, byte column) `from` and `to` (to not
    // before from; both within the text) with the client's UTF-8 text.
    void Replace(int fromLine, std::size_t fromByte, int toLine, std::size_t toByte, std::string_view utf8);

    // The whole text, lines joined by LF (for tests).
    std::string Joined() const;

private:
    friend class TChunkBuilder;
    // The chunk holding line n and its first line.
    std::size_t ChunkOf(int n) const;
    void Renumber();

    std::vector<std::shared_ptr<const TLineChunk>> chunks_;
    std::vector<int> firstLines_;  // first line of each chunk
    int lineCount_ = 1;
};

}  // namespace orbelin
