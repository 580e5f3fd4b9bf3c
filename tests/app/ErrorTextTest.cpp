#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ErrorText.h"
#include "app/TApplication.h"
#include "app/DocumentFile.h"
#include "common/WorkProgress.h"
#include "ScriptedDialogs.h"

#include <QEvent>
#include <QObject>

namespace orbelin {
namespace {

// The error box makes a sentence of any text whose last character sorts after ".".
TEST(ErrorBoxText, AppendsFullStopOnlyAfterCharactersSortingAfterIt) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Cannot open file rplkeys.tok", "Cannot open file rplkeys.tok."},
        {"Stream write error", "Stream write error."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},  // ')' sorts before '.'
        {"Done.", "Done."},
        {"Really!", "Really!"},
        {"value 9", "value 9."},
        {"trailing slash/", "trailing slash/."},  // '/' sorts right after '.'
        {"dash-", "dash-"},
        {"", ""},
        {"caf\xe9", "caf\xe9."},  // an 8-bit character sorts after '.' as well
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.in), c.out) << c.in;
}

TEST(ErrorBoxText, ExceptionsOfEveryKindGetAText) {
    EXPECT_EQ(ErrorText(std::make_exception_ptr(std::runtime_error("Stream write error"))), "Stream write error.");
    EXPECT_EQ(ErrorText(std::make_exception_ptr(42)), "Unknown error.");
}

TEST(MessageToQString, ReadsUtf8AndFallsBackToLatin1) {
    EXPECT_EQ(MessageToQString("plain"), QString("plain"));
    EXPECT_EQ(MessageToQString("/home/j\xc3\xb6rg/a.s"), QString::fromUtf8("/home/j\xc3\xb6rg/a.s"));
    EXPECT_EQ(MessageToQString("'caf\xe9' is not found"), QString::fromLatin1("'caf\xe9' is not found"));
}

class TThrowingObject : public QObject {
public:
    bool event(QEvent*) override { throw std::runtime_error("Event handler failed"); }
};

// Errors that no command handles reach one place, and the program goes on.
TEST(TApplication, UnhandledErrorsReachTheErrorBox) {
    auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    TScriptedDialogs dialogs;
    app->SetDialogs(&dialogs);

    Guarded([] { throw EWriteError(); });
    // Long work the user stopped is no error.
    Guarded([] { throw EWorkCancelled(); });
    TThrowingObject target;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    bool ranAfterwards = false;
    Guarded([&] { ranAfterwards = true; });

    app->SetDialogs(nullptr);
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Stream write error.", "Event handler failed."}));
    EXPECT_TRUE(ranAfterwards);
}

}  // namespace
}  // namespace orbelin
