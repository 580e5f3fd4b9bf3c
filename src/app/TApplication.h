#pragma once
// The application object. Every exception that a command or an event handler
// does not handle ends up in HandleException, which shows the standard error
// box (the error's text as a sentence, the application's title, an error icon,
// OK); the program then goes on with the next event.
//
// Exceptions must not travel through Qt's own frames, so menu commands and
// other slots run inside Guarded(), which hands anything they throw to the
// application; notify() catches what escapes from event handlers.

#include <exception>
#include <functional>

#include <QApplication>

namespace orbelin {

class TDialogs;

class TApplication : public QApplication {
public:
    static constexpr const char* Title = "Orbelin";

    TApplication(int& argc, char** argv);

    // Where the error box is shown; without dialogs, errors go to stderr.
    void SetDialogs(TDialogs* dialogs) { dialogs_ = dialogs; }

    bool notify(QObject* receiver, QEvent* event) override;

    void HandleException(std::exception_ptr error);

private:
    TDialogs* dialogs_ = nullptr;
};

// Runs the command; an exception it throws goes to the running TApplication's
// error box (to stderr when the application object is a plain QApplication).
void Guarded(const std::function<void()>& command);

// The text the error box shows for an exception.
std::string ErrorText(std::exception_ptr error);

}  // namespace orbelin
