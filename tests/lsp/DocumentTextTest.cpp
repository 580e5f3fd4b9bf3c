// A client's document as the server keeps it: 8-bit lines, a "?" for each
// character outside Latin-1, and columns that convert to the client's units
// and back onto the same character, however the text was edited.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/Utf8.h"
#include "lsp/DocumentText.h"
#include "lsp/MessageFraming.h"

namespace orbelin {
namespace {

std::vector<std::string> Lines(const TDocumentText& text) {
    std::vector<std::string> lines;
    for (int n = 0; n < text.LineCount(); ++n) lines.emplace_back(text.Line(n).Text);
    return lines;
}

TEST(DocumentText, ClientTextBecomesLatin1LinesWithOneQuestionMarkPerCharacter) {
    struct TCase {
        const char* utf8;
        std::vector<std::string> lines;
    };
    const TCase cases[] = {
        {"", {""}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n", {"a", ""}},
        {"\r\n\r\n", {"", "", ""}},
        {"é€😀x", {"\xE9??x"}},
        {"\xC2\x80\xC3\xBF", {"\x80\xFF"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Lines(TDocumentText::FromUtf8(c.utf8)), c.lines) << c.utf8;
    EXPECT_EQ(Lines(TDocumentText::FromLatin1("a\r\nb\n\xE9\n")), (std::vector<std::string>{"a", "b", "\xE9"}));
    EXPECT_EQ(Lines(TDocumentText::FromLatin1(std::string_view("a\0b\nc", 5))), (std::vector<std::string>{"a"}));
}

TEST(DocumentText, ColumnsConvertBetweenBytesAndTheClientsUnits) {
    // "aé€😀b": bytes a é ? ? b.
    const TDocumentText text = TDocumentText::FromUtf8("aé€😀b");
    struct TCase {
        TPositionEncoding encoding;
        std::vector<std::int64_t> client;  // of byte columns 0..5
    };
    const TCase cases[] = {{peUtf16, {0, 1, 2, 3, 5, 6}}, {peUtf8, {0, 1, 3, 6, 10, 11}}};
    for (const TCase& c : cases) {
        TColumnCursor cursor(text.Line(0), c.encoding);
        for (std::size_t b = 0; b <= 5; ++b) EXPECT_EQ(cursor.ClientColumn(b), c.client[b]) << b;
        for (std::size_t b = 5;; --b) {  // backwards too
            EXPECT_EQ(cursor.ByteColumn(c.client[b]), b) << b;
            if (b == 0) break;
        }
        // Inside a character: that character; past the end: the end.
        EXPECT_EQ(cursor.ByteColumn(c.client[3] + 1), 3u);
        EXPECT_EQ(cursor.ByteColumn(999), 5u);
        EXPECT_EQ(cursor.ByteColumn(-3), 0u);
        EXPECT_EQ(cursor.ClientColumn(99), c.client[5]);
    }
}

// Random edits, spread over thousands of lines (many chunks), against a
// model that keeps the client's own characters: the text, and every column of
// every line in both encodings, agree after each edit.
TEST(DocumentText, EditsAgreeWithTheClientsTextAcrossChunks) {
    const std::u32string pieces[] = {U"a", U"\u00E9", U"\u20AC", U"\U0001F600", U"\n", U"xyz ", U"\r\n"};
    std::mt19937 rng(7);
    auto randomText = [&](int n) {
        std::u32string t;
        for (int i = 0; i < n; ++i) t += pieces[rng() % std::size(pieces)];
        return t;
    };
    auto utf8 = [](const std::u32string& t) {
        std::string s;
        for (const char32_t c : t) AppendUtf8(s, c);
        return s;
    };
    // The model: lines of code points (a "\r\n" piece is one break).
    auto split = [](const std::u32string& t) {
        std::vector<std::u32string> lines(1);
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == U'\r' || t[i] == U'\n') {
                if (t[i] == U'\r' && i + 1 < t.size() && t[i + 1] == U'\n') ++i;
                lines.emplace_back();
            } else {
                lines.back() += t[i];
            }
        }
        return lines;
    };
    std::u32string initial;
    for (int i = 0; i < 3000; ++i) initial += randomText(3) + U"\n";
    std::vector<std::u32string> model = split(initial);
    TDocumentText text = TDocumentText::FromUtf8(utf8(initial));
    for (int round = 0; round < 300; ++round) {
        const int l0 = static_cast<int>(rng() % model.size());
        const int l1 = std::min<int>(static_cast<int>(model.size()) - 1, l0 + static_cast<int>(rng() % (round % 10 == 0 ? 600 : 3)));
        const std::size_t c0 = rng() % (model[l0].size() + 1);
        const std::size_t c1 = l1 == l0 ? c0 + rng() % (model[l0].size() - c0 + 1) : rng() % (model[l1].size() + 1);
        const std::u32string inserted = randomText(static_cast<int>(rng() % 6));
        // A byte column of the server is the character's index in the line.
        text.Replace(l0, c0, l1, c1, utf8(inserted));
        std::u32string joined = model[l0].substr(0, c0) + inserted + model[l1].substr(c1);
        std::vector<std::u32string> fresh = split(joined);
        model.erase(model.begin() + l0, model.begin() + l1 + 1);
        model.insert(model.begin() + l0, fresh.begin(), fresh.end());
        ASSERT_EQ(text.LineCount(), static_cast<int>(model.size())) << round;
        for (int n = std::max(0, l0 - 1); n < std::min<int>(text.LineCount(), l0 + static_cast<int>(fresh.size()) + 1); ++n) {
            const std::u32string& line = model[static_cast<std::size_t>(n)];
            std::string bytes;
            for (const char32_t c : line) bytes += c <= 0xFF ? static_cast<char>(c) : '?';
            ASSERT_EQ(text.Line(n).Text, bytes) << round << " line " << n;
            TColumnCursor u16(text.Line(n), peUtf16);
            TColumnCursor u8(text.Line(n), peUtf8);
            std::int64_t w16 = 0;
            std::int64_t w8 = 0;
            for (std::size_t i = 0; i <= line.size(); ++i) {
                ASSERT_EQ(u16.ClientColumn(i), w16);
                ASSERT_EQ(u8.ClientColumn(i), w8);
                ASSERT_EQ(TColumnCursor(text.Line(n), peUtf16).ByteColumn(w16), i);
                ASSERT_EQ(TColumnCursor(text.Line(n), peUtf8).ByteColumn(w8), i);
                if (i < line.size()) {
                    w16 += line[i] >= 0x10000 ? 2 : 1;
                    std::string one;
                    AppendUtf8(one, line[i]);
                    w8 += static_cast<std::int64_t>(one.size());
                }
            }
        }
    }
    std::string all;
    for (std::size_t n = 0; n < model.size(); ++n) {
        if (n > 0) all += '\n';
        for (const char32_t c : model[n]) all += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    EXPECT_EQ(text.Joined(), all);
}

// The framing, fed the stream in pieces of every size: the same messages.
TEST(MessageFraming, MessagesComeWholeHoweverTheStreamIsCut) {
    const std::string stream =
        "Content-Length: 2\r\n\r\n{}"
        "\r\nContent-Type: x\r\ncontent-length:  3 \r\n\r\n[1]"
        "X-Bad\r\n\r\ngarbage Content-Length: 1\r\n\r\n7"
        "Content-Length: 4\n\n\"\xC3\xA9\"";
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        std::vector<std::string> got;
        TMessageFraming framing([&](TFramedMessage&& m) {
            got.push_back(m.Kind == TFramedMessage::fmBody ? m.Body : "bad: " + m.Problem);
        });
        for (std::size_t at = 0; at < stream.size(); at += piece) framing.Feed(std::string_view(stream).substr(at, piece));
        EXPECT_EQ(got, (std::vector<std::string>{"{}", "[1]", "bad: a header line without a colon", "7", "\"\xC3\xA9\""}))
            << piece;
        EXPECT_EQ(framing.Pending(), 0u);
    }
}

}  // namespace
}  // namespace orbelin
