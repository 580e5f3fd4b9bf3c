// A jump into another file reaches the window of this user that shows it:
// that window goes to the place; no window shows it, a window of its own
// starts; malformed requests, folders others can enter and other users are
// never obeyed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QLocalSocket>
#include <QTest>

#include "MainWindowFixture.h"
#include "app/FileNames.h"
#include "app/TDocument.h"
#include "app/TLibraryCommands.h"
#include "app/TPlaceServer.h"
#include "library/LibraryFiles.h"

namespace orbelin {
namespace {

// This is one place a window was asked to show. It is recorded only when the asked file matches
// that window's file.
struct TShown {
    std::string file;
    int line, column;
    friend bool operator==(const TShown&, const TShown&) = default;
};

class PlaceServerTest : public ::testing::Test {
protected:
    // The places folder is created with mode 0700, only the owner's access. The folder test below
    // shows what happens once others can enter it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("places").toStdString();
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    // A window showing file, as far as the server can tell.
    std::unique_ptr<TPlaceServer> Window(const std::string& file, const std::string& name) {
        // The callback answers false for any other file, so the server can tell which window shows
        // the asked file.
        return std::make_unique<TPlaceServer>(
            [this, file](const std::string& asked, int line, int column) {
                if (asked != file) return false;
                shown.push_back({asked, line, column});
                return true;
            },
            folder, name);
    }
    std::optional<bool> Ask(const std::string& file, const std::string& except = {}) {
        std::optional<bool> answer;
        TPlaceServer::Ask(file, 12, 3, [&](bool s) { answer = s; }, folder, except);
        QTest::qWaitFor([&] { return answer.has_value(); }, 10000);
        return answer;
    }

    QTemporaryDir dir;
    std::string folder;
    std::vector<TShown> shown;
};

TEST_F(PlaceServerTest, TheWindowShowingTheFileGoesToThePlace) {
    auto a = Window("/lib/a.s", "a");
    auto b = Window("/lib/b.s", "b");
    ASSERT_TRUE(a->Listening());
    ASSERT_TRUE(b->Listening());
    // Only b shows b.s, so it records the place. c.s is shown by no window, so the answer is
    // false.
    EXPECT_EQ(Ask("/lib/b.s", a->SocketPath()), true);
    EXPECT_EQ(shown, (std::vector<TShown>{{"/lib/b.s", 12, 3}}));
    EXPECT_EQ(Ask("/lib/c.s", a->SocketPath()), false);
    EXPECT_EQ(Ask("/lib/a.s", a->SocketPath()), false) << "the asking window is not asked";
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(PlaceServerTest, MalformedRequestsAreIgnored) {
    auto b = Window("/lib/b.s", "b");
    const char* requests[] = {
        "hello\n",
        "orbelin-place 2 1 1 8\n/lib/b.s",
        "orbelin-place 1 0 1 8\n/lib/b.s",
        "orbelin-place 1 1 1 99999999\n/lib/b.s",
        "orbelin-place 1 1 1 3\n/lib/b.s",  // longer than it says
        "orbelin-place 1 1 1 8 more\n/lib/b.s",
        "orbelin-place 1 1 1 8\nlib/b.s/",  // not an absolute path
        "orbelin-place 1 -4 x 8\n/lib/b.s",
    };
    // Each request uses its own connection, because the server closes the connection after a bad
    // one.
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(b->SocketPath()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        socket.flush();
        // Dropped without an answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000));
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_TRUE(shown.empty());
    // The bad requests must not stop the server from answering a good one afterwards.
    EXPECT_EQ(Ask("/lib/b.s"), true) << "and the window still answers";
}

TEST_F(PlaceServerTest, AFolderOthersCanEnterIsNeverUsed) {
    // With mode 0755 the folder is open to others. The server then does not listen, and a question
    // gets false.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    auto b = Window("/lib/b.s", "b");
    EXPECT_FALSE(b->Listening());
    EXPECT_FALSE(TPlaceServer::PrivateFolder(folder));
    EXPECT_EQ(Ask("/lib/b.s"), false);
    EXPECT_TRUE(shown.empty());
}

TEST_F(PlaceServerTest, AnotherUserIsNeverObeyed) {
    // Only root can change to another user, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    auto b = Window("/lib/b.s", "b");
    const std::string path = b->SocketPath();
    // The child exits 3 if it cannot change user, 1 if connect succeeded, and 0 if the socket was
    // refused. _exit skips the forked copy's atexit handlers and static destructors.
    const pid_t child = ::fork();
    if (child == 0) {
        // As nobody: the socket cannot even be reached.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const char request[] = "orbelin-place 1 12 3 8\n/lib/b.s";
            (void)!::write(fd, request, sizeof request - 1);
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the socket";
    // This gives any request that did get through time to reach the callback before shown is
    // checked.
    QTest::qWait(100);
    EXPECT_TRUE(shown.empty());
}

// Two windows of the program: F12 in the first into the file the second
// shows brings the second there; the first keeps its text and flag. Into a
// file no window shows, a window of its own starts at the line.
class PlaceWindowsTest : public TMainWindowFixture {
protected:
    void SetUp() override {
        TMainWindowFixture::SetUp();
        // The old XDG_RUNTIME_DIR is saved so TearDown can restore it, or unset it if there was
        // none.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) savedRuntime_ = old;
        ASSERT_TRUE(runtime.isValid());
        // The runtime folder is made 0700, the mode the server needs for its folder, before the
        // windows start.
        ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
        WriteKeywordFiles();
        ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("main.s")), ":: Helper Other ;\r\n"));
        ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("other.s")), "\r\n\r\nNULLNAME Helper\r\n"));
        ASSERT_TRUE(Put(FileNameFromQt(dir.filePath("third.s")), "\r\nNULLNAME Other\r\n"));
    }
    void TearDown() override {
        // The second window is destroyed before the base fixture's teardown.
        second.reset();
        TMainWindowFixture::TearDown();
        if (savedRuntime_.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
    }

    QTemporaryDir runtime;
    std::unique_ptr<TForm1> second;

private:
    std::string savedRuntime_;
};

TEST_F(PlaceWindowsTest, AJumpBringsTheWindowOfThatFileOrStartsOne) {
    Start();
    form->show();
    form->StartWith(FileNameFromQt(dir.filePath("main.s")));
    std::vector<TPlace> started;
    // Starting a window is replaced by a recorder, so the test can see the place a new window
    // would start at.
    form->StartWindow = [&](const TPlace& place) { started.push_back(place); };
    second = std::make_unique<TForm1>(dialogs);
    second->show();
    second->StartWith(FileNameFromQt(dir.filePath("other.s")));
    second->StartWindow = [&](const TPlace& place) { started.push_back(place); };

    // In ":: Helper Other ;", column 5 is the 'e' of Helper.
    Core().SetCaretXY({5, 1});  // Helper, defined in other.s
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form->Editor, Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->EditorCore().CaretXY() == (TPoint{10, 3}); }, 10000));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Core().SaveToBytes(), ":: Helper Other ;\r\n");
    EXPECT_FALSE(Core().Modified());
    EXPECT_EQ(form->Document().FileName(), FileNameFromQt(dir.filePath("main.s")));

    // Column 12 is the 't' of Other, defined only in third.s.
    Core().SetCaretXY({12, 1});  // Other, in third.s, which no window shows
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form->Editor, Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == std::size_t(1); }, 10000));
    EXPECT_EQ(started[0], (TPlace{LibraryPath(FileNameFromQt(dir.filePath("third.s")).Bytes()), 2, 10}));
    EXPECT_EQ(second->EditorCore().CaretXY(), (TPoint{10, 3}));
    EXPECT_FALSE(Core().Modified());
}

}  // namespace
}  // namespace orbelin
