// The text digest taken piece by piece agrees with the one of the whole text,
// however the text is cut; a source passed through hands on its bytes as they are.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TempFolder.h"
#include "recovery/FileIdentity.h"

namespace orbelin {
namespace {

// Bytes rewritten in place, the size kept and the modification time put back
// (as `touch -r` does): the inode's change time still tells.
TEST(FileStamp, AnInPlaceChangeWithTheOldTimePutBackIsSeen) {
    testing::TTempFolder folder("orbelin-stamp");
    const std::filesystem::path file = folder.Path() / "a.s";
    testing::WriteBytes(file, "one\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const TFileStamp old = StatIdentity(file);
    // The change time has a clock tick of its own: wait for it to move on.
    for (;;) {
        struct stat now {};
        const int fd = ::open(file.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "ONE", 3, 0), 3);
        ::close(fd);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        if (now.st_ctim.tv_sec != before.st_ctim.tv_sec || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec) break;
        ::usleep(1000);
    }
    const TFileStamp changed = StatIdentity(file);
    EXPECT_EQ(changed.Size, old.Size);
    EXPECT_EQ(changed.ModifiedNs, old.ModifiedNs);
    EXPECT_FALSE(changed == old);
}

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
