/*
 * Catches every exception that reaches the application: from event handlers through notify, and
 * from commands through Guarded. Each is turned into error-box text by ErrorText, and a cancelled
 * piece of long work is ignored. The text goes to the dialogs once SetDialogs has been called, and
 * to stderr until then.
 */
#include "app/TApplication.h"

#include <cstdio>
#include <new>

#include "app/ErrorText.h"
#include "app/TDialogs.h"
#include "common/WorkProgress.h"

namespace orbelin {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(Title);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // An exception that escapes an event handler is reported here and the event counts as not
        // handled; event processing then goes on.
        HandleException(std::current_exception());
        return false;
    }
}

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // "std::bad_alloc" tells a user nothing.
        return ErrorBoxText("There is not enough memory for this command");
    } catch (const std::exception& e) {
        return ErrorBoxText(e.what());
    } catch (...) {
        return ErrorBoxText("Unknown error");
    }
}

void TApplication::HandleException(std::exception_ptr error) {
    // Long work the user stopped was taken back: there is nothing to report.
    if (IsWorkCancelled(error)) return;
    const std::string text = ErrorText(error);
    if (dialogs_ != nullptr) {
        dialogs_->ShowError(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (...) {
        // The running application may be a plain QApplication, and then there is no
        // HandleException. The same cancel rule is applied by hand, and the text goes to stderr.
        if (auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance())) {
            app->HandleException(std::current_exception());
        } else if (!IsWorkCancelled(std::current_exception())) {
            std::fprintf(stderr, "%s\n", ErrorText(std::current_exception()).c_str());
        }
    }
}

}  // namespace orbelin
