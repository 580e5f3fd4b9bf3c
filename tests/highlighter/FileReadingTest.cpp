// Reading the files a user names (common/RegularFile.h), through the keyword
// file reader that the highlighter, the completion list and orbelin-tokens use:
// nothing that is not a regular file is read, nothing blocks, reading stops at
// the first NUL, and a file too large for memory is refused before it is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "common/MessageSink.h"
#include "common/RegularFile.h"
#include "highlighter/HighlighterErrors.h"
#include "highlighter/KeywordFile.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin::test {
namespace {

namespace fs = std::filesystem;

class FileReading : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orbelin-read-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& content) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // A FIFO that nobody writes to: reading it the ordinary way blocks for ever.
    std::string Fifo() {
        const std::string path = (dir / "fifo.tok").string();
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    static std::string MessageOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }

    fs::path dir;
};

TEST_F(FileReading, AnythingButARegularFileIsRefusedWithTheReason) {
    struct Case {
        std::string name;
        std::string message;
    };
    const std::string folder = (dir / "folder.tok").string();
    fs::create_directory(folder);
    const std::string fifo = Fifo();
    const std::vector<Case> cases = {
        {"/dev/zero", "Cannot open file /dev/zero. It is a device, not a regular file"},
        {fifo, "Cannot open file " + fifo + ". It is a pipe (FIFO), not a regular file"},
        {folder, "Cannot open file " + folder + ". It is a folder, not a regular file"},
        {(dir / "missing.tok").string(), "Cannot open file " + (dir / "missing.tok").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf([&] { ReadFileBytes(c.name); }), c.message);
    }
}

// Writing the property reads the file: /dev/zero and a FIFO without a writer
// are reported at once instead of filling memory or blocking start-up.
TEST_F(FileReading, KeywordFilesThatAreNotRegularFilesAreReportedAndKeepTheList) {
    TRecordingMessageSink messages;
    TktRPLsyn hl;
    hl.SetMessageSink(&messages);
    hl.SetRplFile(Write("rpl.tok", "DUP\n"));
    EXPECT_THROW(hl.SetRplFile("/dev/zero"), EFOpenError);
    EXPECT_THROW(hl.SetAsmFile(Fifo()), EFOpenError);
    EXPECT_TRUE(hl.IsRplKeyword("DUP"));
    EXPECT_TRUE(messages.messages.empty());  // they exist, so they are not "not Found!"
}

TEST_F(FileReading, StopsAtTheFirstNulEvenInAHugeSparseFile) {
    const std::string path = (dir / "sparse.tok").string();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string head("DUP\nSWAP\n\0ROT\n", 14);
        ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        // 64 GiB that take no disk space and read as NUL bytes.
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
        ::close(fd);
    }
    const TRegularFileRead read = ReadRegularFile(path);
    ASSERT_EQ(read.status, TRegularFileRead::TStatus::Read) << read.reason;
    EXPECT_EQ(read.bytes, "DUP\nSWAP\n");
    EXPECT_TRUE(read.cutAtNul);
    EXPECT_EQ(ReadKeywordFile(path), (std::vector<std::string>{"DUP", "SWAP"}));

    const std::string plain = Write("plain.tok", "DUP\n");
    EXPECT_FALSE(ReadRegularFile(plain).cutAtNul);
}

TEST_F(FileReading, AFileTooLargeForTheMemoryIsRefusedBeforeReading) {
    const std::string path = Write("big.tok", std::string(1 << 20, 'x'));
    TRegularFileReadOptions options;
    options.availableMemory = 1 << 20;  // the text and its lines need twice the file
    const TRegularFileRead read = ReadRegularFile(path, options);
    EXPECT_EQ(read.status, TRegularFileRead::TStatus::Failed);
    EXPECT_EQ(read.reason, "It is too large (1.0 MB) for the memory available (1.0 MB)");
    options.availableMemory = 4 << 20;
    EXPECT_EQ(ReadRegularFile(path, options).bytes.size(), 1u << 20);
}

// Under a limit on the address space (ulimit -v), the memory available shrinks
// with it, and a file beyond it is refused with words, not std::bad_alloc.
TEST_F(FileReading, TheMemoryAvailableFollowsTheProcessLimits) {
    EXPECT_GT(AvailableMemory(), 0u);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not live under an address-space limit";
#endif
    const std::string path = Write("doc.s", std::string(8 << 20, 'x'));
    const pid_t child = ::fork();
    if (child == 0) {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = pages * ::sysconf(_SC_PAGESIZE) + (4 << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        const TRegularFileRead read = ReadRegularFile(path);
        const bool refused = read.status == TRegularFileRead::TStatus::Failed &&
                             read.reason.starts_with("It is too large (8.0 MB) for the memory available");
        ::_exit(AvailableMemory() <= (4u << 20) && refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot set an address-space limit here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileReading, ALongReadReportsProgressAndCanBeCancelled) {
    const std::string path = Write("long.s", std::string(3 << 20, 'x'));
    TRegularFileReadOptions options;
    options.progressFrom = 2 << 20;
    std::vector<std::uint64_t> seen;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, 3u << 20);
        seen.push_back(done);
        return seen.size() < 2;
    };
    EXPECT_EQ(ReadRegularFile(path, options).status, TRegularFileRead::TStatus::Cancelled);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1 << 20, 2 << 20}));

    options.progressFrom = 4 << 20;  // a shorter file reads without a word
    seen.clear();
    EXPECT_EQ(ReadRegularFile(path, options).bytes.size(), 3u << 20);
    EXPECT_TRUE(seen.empty());
}

#ifdef ORBELIN_TOKENS_EXE
TEST_F(FileReading, OrbelinTokensRefusesDevicesAndFifos) {
    const std::string fifo = Fifo();
    const std::string doc = Write("doc.s", "DUP");
    auto run = [&](const std::string& args) {
        const std::string command = "cd '" + dir.string() + "' && '" ORBELIN_TOKENS_EXE "' " + args +
                                    " >out.txt 2>err.txt </dev/null";
        const int raw = std::system(command.c_str());
        std::ifstream err(dir / "err.txt");
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                              std::string(std::istreambuf_iterator<char>(err), {}));
    };
    auto [status, err] = run("/dev/zero");
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err, "orbelin-tokens: Cannot open file /dev/zero. It is a device, not a regular file\n");
    std::tie(status, err) = run("--rpl-keys /dev/zero --asm-keys '" + fifo + "' '" + doc + "'");
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("Cannot open file /dev/zero. It is a device"), std::string::npos) << err;
    EXPECT_NE(err.find("It is a pipe (FIFO)"), std::string::npos) << err;
}
#endif

}  // namespace
}  // namespace orbelin::test
