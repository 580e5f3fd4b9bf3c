// The main window's wiring to its form storage: the storage reads when the
// window is first shown, writes when a close goes through (or when the window is
// destroyed without one), takes the placement from the real window and screen,
// and its errors reach the error box. What the storage reads and writes, and
// when it refuses to, is tested in the storage's own layer
// (tests/settings/FormStorageTest.cpp). Each test has a settings folder of its
// own, found through XDG_CONFIG_HOME as the program finds the user's.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include "MainWindowFixture.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "editview/TmwEditView.h"
#include "settings/FormStorage.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"
#include "settings/SettingsErrors.h"

namespace orbelin {
namespace {

const char kData[] = "\\Software\\Fenmarch\\Orbelin 1.0\\Data";
const char kKey[] = "\\Software\\Fenmarch\\Orbelin 1.0";
constexpr TColor kPureRed = 0x0000FF;

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The "left,top,right,bottom" text of a window rectangle without its frame.
std::string NormPos(const QRect& g) {
    return std::to_string(g.left()) + "," + std::to_string(g.top()) + "," + std::to_string(g.left() + g.width()) + "," +
           std::to_string(g.top() + g.height());
}

std::string Suffix() {
    const QSize size = QGuiApplication::primaryScreen()->size();
    return "(" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ")";
}

class FormStorageWindowTest : public TMainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        TMainWindowFixture::SetUp();
        WriteKeywordFiles();
    }
    void TearDown() override {
        TMainWindowFixture::TearDown();
        // Back to the run's own settings folder, never the user's.
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // One run of the program: the window is created and shown.
    void Start() {
        TMainWindowFixture::Start();
        form->show();
        QApplication::processEvents();
    }
    // The end of a run: Exit, then the window goes.
    void Exit() {
        Trigger("Exit1");
        form.reset();
    }

    // Values as a person or an earlier run left them.
    void Store(const std::vector<std::pair<std::string, std::string>>& values) {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kData, true));
        reg.WriteStrings(values);
    }
    std::string Stored(const std::string& name) {
        TRegistry reg(store);
        return reg.OpenKey(kData, false) ? reg.ReadString(name) : "(no key)";
    }
    std::filesystem::path File() const { return store.FilePath(hkCurrentUser); }

    QTemporaryDir config;
    TRegistryStore store{std::filesystem::path(QFile::encodeName(config.path()).toStdString()) / "orbelin"};

private:
    QByteArray savedConfig_;
};

TEST_F(FormStorageWindowTest, FirstRunOpensAsDefinedAndClosingWritesEveryValueOnce) {
    Start();
    EXPECT_EQ(form->pos(), QPoint(110, 113));
    EXPECT_EQ(form->size(), QSize(655, 445));
    EXPECT_FALSE(form->isMaximized() || form->isMinimized());
    const std::string normPos = NormPos(form->geometry());
    EXPECT_EQ(form->rplsyn.StringTxt().Foreground(), clMaroon);
    EXPECT_TRUE(dialogs.errors.empty());
    {
        TRegistry reg(store);
        EXPECT_TRUE(reg.KeyExists(kKey));  // the first run leaves the key behind, empty
        EXPECT_FALSE(reg.KeyExists(kData));
    }

    Trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kData, false));
    // The window's eight values and three for each of the highlighter's eight
    // stored attributes, taken from the window, its screen and its highlighter.
    EXPECT_EQ(reg.GetValueNames().size(), 8u + 24u);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ShowCmd", "1"},
        {"PixelsPerInch", std::to_string(qRound(screen->logicalDotsPerInch()))},
        {"NormPos" + Suffix(), normPos},
        {"NormPos", normPos},
        {"Visible", "0"},
        {"rplsyn_AsmCommentForeground", "16711680"},
        {"rplsyn_AsmKeyStyle", "[fsBold]"},
        {"rplsyn_StringTxtForeground", "128"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(reg.ReadString(name), text) << name;

    // The window's destruction does not write a second time.
    const std::string written = ReadBytes(File());
    form.reset();
    EXPECT_EQ(ReadBytes(File()), written);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormStorageWindowTest, AColourChosenThroughTheMenuSurvivesARestart) {
    Start();
    // Syntax Colors > Strings, pure red chosen in the font dialog.
    TFontSpec red;
    red.Color = kPureRed;
    dialogs.fonts = {red};
    Trigger("Strings1");
    Exit();
    EXPECT_EQ(Stored("rplsyn_StringTxtForeground"), "255");

    // The next start paints strings in red (how each show state comes back:
    // FormStorageWindowStates).
    form = std::make_unique<TForm1>(dialogs);
    form->Editor->TypeText("\"a string\"");
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->rplsyn.StringTxt().Foreground(), kPureRed);
    const QImage painted = form->Editor->viewport()->grab().toImage();
    int redPixels = 0;
    for (int y = 0; y < form->Editor->LineHeight(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const QColor c = painted.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++redPixels;
        }
    EXPECT_GT(redPixels, 0);
    EXPECT_TRUE(dialogs.errors.empty());
}

// Each show state comes back after a restart, with the normal rectangle.
struct TStateCase {
    const char* what;
    Qt::WindowStates state;
    const char* showCmd;
    const char* flags;
};

void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.what; }

class FormStorageWindowStates : public FormStorageWindowTest, public ::testing::WithParamInterface<TStateCase> {};

TEST_P(FormStorageWindowStates, SurviveARestart) {
    const TStateCase& c = GetParam();
    Start();
    form->setGeometry(60, 70, 500, 300);
    form->setWindowState(c.state);
    QApplication::processEvents();
    Exit();
    EXPECT_EQ(Stored("ShowCmd"), c.showCmd) << c.what;
    EXPECT_EQ(Stored("Flags"), c.flags) << c.what;
    EXPECT_EQ(Stored("NormPos"), "60,70,560,370") << c.what;

    Start();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowState(), c.state) << c.what;
    EXPECT_EQ(form->normalGeometry(), QRect(60, 70, 500, 300)) << c.what;
    EXPECT_TRUE(dialogs.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormStorageWindowStates,
    ::testing::Values(TStateCase{"Normal", Qt::WindowNoState, "1", "0"},
                      TStateCase{"Maximised", Qt::WindowMaximized, "3", "0"},
                      TStateCase{"Minimised", Qt::WindowMinimized, "2", "0"},
                      TStateCase{"MinimisedFromMaximised", Qt::WindowMinimized | Qt::WindowMaximized, "2", "2"}),
    [](const ::testing::TestParamInfo<TStateCase>& info) { return std::string(info.param.what); });

TEST_F(FormStorageWindowTest, AWindowStoredOffEveryScreenComesBackOnTheScreen) {
    Store({{"NormPos", "5000,5000,5600,5400"}});
    Start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->geometry())) << form->geometry().x() << "," << form->geometry().y();
    EXPECT_EQ(form->size(), QSize(600, 400).boundedTo(screen.size()));
}

TEST_F(FormStorageWindowTest, CancelOnExitWritesNothing) {
    Store({{"NormPos", "60,70,560,370"}});
    Start();
    const std::string before = ReadBytes(File());
    form->Editor->TypeText("changed");
    form->setGeometry(10, 20, 400, 300);

    dialogs.answers = {TAnswer::Cancel};
    Trigger("Exit1");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ReadBytes(File()), before);

    dialogs.answers = {TAnswer::No};
    Trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Stored("NormPos"), "10,20,410,320");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(FormStorageWindowTest, AWindowDestroyedWithoutACloseWritesVisible) {
    Start();
    form->setGeometry(60, 70, 500, 300);
    form.reset();
    EXPECT_EQ(Stored("Visible"), "1");
    EXPECT_EQ(Stored("NormPos"), "60,70,560,370");
}

TEST_F(FormStorageWindowTest, AFailedReadingIsReportedAndTheWindowStillShows) {
    Store({{"NormPos", "60,70,560,370"}});
    {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey(kData, false));
        reg.WriteInteger("ShowCmd", 3);
    }
    Start();
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Invalid data type for 'ShowCmd'"});
    // Shown with the placement reached so far.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), QRect(60, 70, 500, 300));
    EXPECT_FALSE(form->isMaximized());
    Exit();
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

TEST_F(FormStorageWindowTest, ADamagedFileIsReportedAndTheRunGoesOnAsAFirstRun) {
    const std::string damaged = "[HKEY_CURRENT_USER\\Software\\Fenmarch\\Orbelin 1.0\\Data]\n\"NormPos\"=this is not a value\n";
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << damaged;

    Start();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_NE(dialogs.errors[0].find("is damaged"), std::string::npos) << dialogs.errors[0];
    EXPECT_EQ(form->pos(), QPoint(110, 113));
    EXPECT_EQ(form->size(), QSize(655, 445));
    EXPECT_EQ(form->rplsyn.AsmKey().Foreground(), clGreen);
    const std::string normPos = NormPos(form->geometry());
    Exit();
    // The close writes a fresh file (how the damaged one is kept aside:
    // RegistryTest, DamagedRegistryFile).
    EXPECT_EQ(Stored("NormPos"), normPos);
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// Each replacement of the settings file costs the disk a flush or two: a close
// writes the placement, the colours, the output panel and the recent files
// together, in one replacement, even when every key has to be created first.
TEST_F(FormStorageWindowTest, ClosingReplacesTheSettingsFileOnce) {
    Start();
    form->resize(500, 300);
    QApplication::processEvents();
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, File().parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    Trigger("Exit1");
    EXPECT_FALSE(form->isVisible());
    int replaced = 0;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && File().filename() == event->name) ++replaced;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(dialogs.errors.empty());
    form.reset();

    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey(kData, false));
    EXPECT_EQ(reg.ReadString("NormPos").empty(), false);
    EXPECT_EQ(reg.ReadString("rplsyn_StringTxtForeground"), std::to_string(clMaroon));
    ASSERT_TRUE(reg.OpenKey(std::string(kKey) + "\\Build", false));
    EXPECT_EQ(reg.ReadString("OutputVisible"), "0");
}

TEST_F(FormStorageWindowTest, AFailedWriteIsReportedOnceAndTheWindowStillCloses) {
    Start();
    {
        TFileSizeLimit full(0);  // the replacement cannot be written
        Trigger("Exit1");
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Failed to set data for 'Flags'. Cannot write the settings file '" +
                                                       File().string() + "': File too large."});
    form.reset();
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

}  // namespace
}  // namespace orbelin
