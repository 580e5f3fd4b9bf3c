/*
 * Tests for reading and writing documents in a temporary folder of their own. Writes keep every
 * byte, and reads stop at the first NUL and say that they did. Folders, devices, FIFOs and missing
 * files are refused with an EFOpenError that names the file. A failed create throws EFCreateError
 * and leaves nothing behind. A write through a symbolic link keeps the link and the target's
 * permissions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/DocumentFile.h"
#include "app/FileNames.h"

namespace orbelin {
namespace {

class DocumentFileTest : public ::testing::Test {
protected:
    // Joins the name onto this test's folder; the files go away with the fixture.
    TFileName Path(const std::string& name) const { return TFileName(dir.path().toStdString() + "/" + name); }
    QTemporaryDir dir;
};

TEST_F(DocumentFileTest, ReadsAndWritesEveryByteUnchangedUpToTheFirstNul) {
    std::string all;
    // Bytes 1 to 255, then a NUL and "after". Disk holds them all, but a read keeps only `all` and
    // sets cutAtNul; without the NUL, cutAtNul is false.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    WriteDocumentFile(Path("all"), all + '\0' + "after");
    EXPECT_EQ(Slurp(Path("all")), all + '\0' + "after");
    const auto read = ReadDocumentFile(Path("all"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, all);
    EXPECT_TRUE(read->cutAtNul);
    WriteDocumentFile(Path("all"), all);
    EXPECT_FALSE(ReadDocumentFile(Path("all"))->cutAtNul);
}

// Nothing that is not a regular file is read: /dev/zero would fill memory
// without end, a FIFO without a writer would block the window for ever.
TEST_F(DocumentFileTest, DevicesAndFifosAreRefusedAtOnceWithTheReason) {
    const TFileName fifo = Path("fifo.s");
    // A FIFO with no writer blocks an open for reading, so this test finishing shows the refusal
    // came without such an open.
    ASSERT_EQ(::mkfifo(fifo.CStr(), 0600), 0);
    const struct {
        TFileName name;
        std::string reason;
    } cases[] = {
        {TFileName("/dev/zero"), "It is a device, not a regular file"},
        {fifo, "It is a pipe (FIFO), not a regular file"},
        {TFileName(dir.path().toStdString()), "It is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            ReadDocumentFile(c.name);
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the other cases.
            ADD_FAILURE() << c.name;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + c.name.Display() + ". " + c.reason);
        }
    }
}

// A huge sparse file whose text ends early is read only up to its first NUL.
TEST_F(DocumentFileTest, ASparseFileIsReadOnlyUpToItsFirstNul) {
    QFile file(FileNameToQt(Path("sparse.s")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("line\r\n", 6);
    // The 64 GiB size is made with a 64-bit shift, since 64 << 30 does not fit an int. The rest of
    // the file reads as zeros, so the text ends after its 6 bytes.
    ASSERT_TRUE(file.resize(qint64{64} << 30));
    file.close();
    const auto read = ReadDocumentFile(Path("sparse.s"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, "line\r\n");
    EXPECT_TRUE(read->cutAtNul);
}

TEST_F(DocumentFileTest, OpenErrorsNameTheFile) {
    const TFileName missing = Path("missing.s");
    try {
        ReadDocumentFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        // Unlike the refusals, a missing file has no ". reason" part.
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing.Display());
    }
}

TEST_F(DocumentFileTest, CreateErrorNamesTheFileAndCreatesNothing) {
    const TFileName target = Path("no-such-folder/a.s");
    try {
        WriteDocumentFile(target, "x\r\n");
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target.Display() + ": No such file or directory");
    }
    // The folder does not exist either, so the check shows no file was made.
    EXPECT_FALSE(std::filesystem::exists(target.Path()));
}

TEST_F(DocumentFileTest, KeepsPermissionsAndFollowsSymbolicLinks) {
    const TFileName target = Path("real.s");
    Put(target, "old");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(FileNameToQt(target), permissions));
    ASSERT_TRUE(QFile::link(FileNameToQt(target), FileNameToQt(Path("link.s"))));

    WriteDocumentFile(Path("link.s"), "new\r\n");

    // The link is still a link, so the write went to the target rather than replacing the link.
    EXPECT_TRUE(QFileInfo(FileNameToQt(Path("link.s"))).isSymLink());
    EXPECT_EQ(Slurp(target), "new\r\n");
    // The mask keeps Qt's owner, group and other bits and drops the "user" bits, which depend on
    // who runs the test.
    const auto ownerGroupOther = QFileDevice::Permissions(0x7077);  // not the "user" bits
    EXPECT_EQ(QFile::permissions(FileNameToQt(target)) & ownerGroupOther, permissions);
}

}  // namespace
}  // namespace orbelin
