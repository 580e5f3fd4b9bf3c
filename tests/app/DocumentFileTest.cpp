#include <gtest/gtest.h>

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

TEST_F(DocumentFileTest, ReadsAndWritesEveryByteUnchanged) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    WriteDocumentFile(Path("all"), all);
    EXPECT_EQ(Slurp(Path("all")), all);
    EXPECT_EQ(ReadDocumentFile(Path("all")), all);
}

TEST_F(DocumentFileTest, OpenErrorsNameTheFile) {
    const QString missing = Path("missing.s");
    try {
        ReadDocumentFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing.toStdString());
    }
    // A folder is not a file either.
    EXPECT_THROW(ReadDocumentFile(dir.path()), EFOpenError);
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
