// The text digest taken piece by piece agrees with the one of the whole text,
// however the text is cut; a source passed through hands on its bytes as they are.

#include <gtest/gtest.h>

#include <string>

#include "recovery/FileIdentity.h"

namespace orbelin {
namespace {

TEST(ContentDigest, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>(i * 37 + 11));
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 100u}) {
        const std::string_view whole = std::string_view(text).substr(0, size);
        for (std::size_t piece : {1u, 2u, 3u, 7u, 8u, 13u, 64u}) {
            TContentDigest digest(size);
            for (std::size_t at = 0; at < size; at += piece) digest.Add(whole.substr(at, piece));
            digest.Add({});  // an empty piece changes nothing
            EXPECT_EQ(digest.Value(), ContentDigest(whole)) << size << " bytes in pieces of " << piece;
        }
    }
    EXPECT_NE(ContentDigest("abcdefgh1"), ContentDigest("abcdefgh2"));
    EXPECT_NE(ContentDigest(std::string(8, '\0')), ContentDigest(std::string(9, '\0')));
}

TEST(ContentDigest, ADigestingSourceDigestsWhatItHandsOnAndStartsAgainOnRewind) {
    const std::string text = "one\r\ntwo\r\nthree and more\r\n";
    TStringSource inner(text);
    TDigestingSource source(inner);
    EXPECT_EQ(source.Size(), text.size());
    for (int round = 0; round < 2; ++round) {
        source.Rewind();
        std::string out;
        char buffer[5];
        for (std::string_view piece = source.Next(buffer, 5); !piece.empty(); piece = source.Next(buffer, 5))
            out.append(piece);
        EXPECT_EQ(out, text);
        EXPECT_EQ(source.Digest(), ContentDigest(text));
    }
}

}  // namespace
}  // namespace orbelin
