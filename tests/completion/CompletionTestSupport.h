#pragma once
// What the completion tests share: recorded messages and errors, typing into a
// widget, and running a script while the list waits.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/TApplication.h"
#include "app/TDialogs.h"
#include "completion/TktTextCompletion.h"

namespace orbelin {

// Messages and errors are recorded; no other dialog is expected.
class TRecordingDialogs : public TDialogs {
public:
    std::vector<std::string> messages;
    std::vector<std::string> errors;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    TAnswer AskYesNoCancel(const std::string&, const std::string&) override {
        ADD_FAILURE() << "unexpected question";
        return TAnswer::Cancel;
    }
    std::optional<TFileName> OpenFileName(const QString&, const TFileName&) override {
        ADD_FAILURE() << "unexpected open dialog";
        return std::nullopt;
    }
    std::optional<TFileName> SaveFileName(const QString&, const TFileName&, bool) override {
        ADD_FAILURE() << "unexpected save dialog";
        return std::nullopt;
    }
    std::optional<TFontSpec> ChooseFont(const TFontSpec&) override {
        ADD_FAILURE() << "unexpected font dialog";
        return std::nullopt;
    }
    bool PrintSetup(QPrinter&) override {
        ADD_FAILURE() << "unexpected print dialog";
        return false;
    }
    std::optional<int> AskLineNumber(int) override {
        ADD_FAILURE() << "unexpected go to line dialog";
        return std::nullopt;
    }
};

inline TApplication* App() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }

// Each character as a key press carrying it as text (as the keyboard sends
// "#", "«" or "D"), delivered like a real key.
inline void TypeKeys(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Calls show (which opens the list and returns when it has closed) and plays
// script once the list's wait is running. Should the script leave the list
// open, the test fails and the list is closed with Escape so the test ends.
inline void WhileOpen(TktTextCompletion& list, const std::function<void()>& show, const std::function<void()>& script) {
    bool played = false;
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        played = true;
        script();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the list did not close";
        char escape = 27;
        list.ListKeyPress(&list, escape);
    });
    start.start(0);
    watchdog.start(20000);
    show();
    EXPECT_TRUE(played) << "the list did not wait";
}

inline void WhileOpen(TktTextCompletion& list, const std::function<void()>& script) {
    WhileOpen(list, [&] { list.ShowAtCaret(); }, script);
}

}  // namespace orbelin
