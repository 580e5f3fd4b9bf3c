#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SmallTmpfs.h"
#include "TestFiles.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/DocumentFile.h"

namespace orbelin {
namespace {




class DocumentFileTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(DocumentFileTest, ReadsAndWritesEveryByteUnchangedUpToTheFirstNul) {
    std::string all;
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
    const QString fifo = Path("fifo.s");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString name;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "It is a device, not a regular file"},
        {fifo, "It is a pipe (FIFO), not a regular file"},
        {dir.path(), "It is a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            ReadDocumentFile(c.name);
            ADD_FAILURE() << c.name.toStdString();
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + c.name.toStdString() + ". " + c.reason);
        }
    }
}

// A huge sparse file whose text ends early is read only up to its first NUL.
TEST_F(DocumentFileTest, ASparseFileIsReadOnlyUpToItsFirstNul) {
    QFile file(Path("sparse.s"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("line\r\n", 6);
    ASSERT_TRUE(file.resize(qint64{64} << 30));
    file.close();
    const auto read = ReadDocumentFile(Path("sparse.s"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bytes, "line\r\n");
    EXPECT_TRUE(read->cutAtNul);
}

TEST_F(DocumentFileTest, OpenErrorsNameTheFile) {
    const QString missing = Path("missing.s");
    try {
        ReadDocumentFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing.toStdString());
    }
}

TEST_F(DocumentFileTest, CreateErrorNamesTheFileAndCreatesNothing) {
    const QString target = Path("no-such-folder/a.s");
    try {
        WriteDocumentFile(target, "x\r\n");
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + target.toStdString() + ": No such file or directory");
    }
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The old copy survives a write that fails part-way, and no stray file is left.
TEST_F(DocumentFileTest, FailedWriteLeavesTheOldFileIntact) {
    const QString target = Path("a.s");
    const std::string old = "old text\r\n";
    ASSERT_TRUE(Put(target, old));
    {
        TFileSizeLimit limit(4096);
        EXPECT_THROW(WriteDocumentFile(target, std::string(100000, 'x')), EWriteError);
    }
    EXPECT_EQ(Slurp(target), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.s"});
}

TEST_F(DocumentFileTest, KeepsPermissionsAndFollowsSymbolicLinks) {
    const QString target = Path("real.s");
    Put(target, "old");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, permissions));
    ASSERT_TRUE(QFile::link(target, Path("link.s")));

    WriteDocumentFile(Path("link.s"), "new\r\n");

    EXPECT_TRUE(QFileInfo(Path("link.s")).isSymLink());
    EXPECT_EQ(Slurp(target), "new\r\n");
    const auto ownerGroupOther = QFileDevice::Permissions(0x7077);  // not the "user" bits
    EXPECT_EQ(QFile::permissions(target) & ownerGroupOther, permissions);
}

TEST_F(DocumentFileTest, ALinkToAFileNotYetThereCreatesItsTarget) {
    ASSERT_TRUE(QFile::link(Path("later.s"), Path("dangling.s")));
    WriteDocumentFile(Path("dangling.s"), "x\r\n");
    EXPECT_TRUE(QFileInfo(Path("dangling.s")).isSymLink());
    EXPECT_EQ(Slurp(Path("later.s")), "x\r\n");
}

// A writable file where no new file can be made beside it (for root: a file
// system out of inodes; for others: a folder without write permission) is
// saved in place, not refused with "Cannot create file".
TEST_F(DocumentFileTest, AWritableFileWhereNothingCanBeCreatedIsSaved) {
    testing::TSmallTmpfs disk("size=64k,nr_inodes=3");  // the root folder, the file, one more
    QString folder = dir.path();
    if (::geteuid() == 0) {
        if (!disk.Usable()) GTEST_SKIP() << disk.Why();
        folder = QString::fromStdString(disk.Path().string());
    }
    const QString file = folder + "/a.s";
    ASSERT_TRUE(Put(file, "old\r\n"));
    if (::geteuid() == 0) {
        ASSERT_TRUE(Put(folder + "/b.s", ""));
        ASSERT_FALSE(Put(folder + "/c.s", ""));  // no inode left
    } else {
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    WriteDocumentFile(file, "new text\r\n");
    EXPECT_EQ(Slurp(file), "new text\r\n");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The file stays the same file: another name for it sees the new text.
TEST_F(DocumentFileTest, AHardLinkKeepsSeeingTheFile) {
    ASSERT_TRUE(Put(Path("a.s"), "old\r\n"));
    ASSERT_EQ(::link(Path("a.s").toLocal8Bit().constData(), Path("b.s").toLocal8Bit().constData()), 0);
    WriteDocumentFile(Path("a.s"), "new\r\n");
    EXPECT_EQ(Slurp(Path("b.s")), "new\r\n");
}

}  // namespace
}  // namespace orbelin
