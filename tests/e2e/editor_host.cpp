// A window holding only the editor view, for the end-to-end test: it is typed
// into from outside (xdotool) and, on SIGUSR1 or when closed, writes the text
// as the editor saves it to the file named on its command line, then quits.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "editview/TmwEditView.h"
#include "highlighter/TktRPLsyn.h"

namespace {

int signalPipe[2];

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

class THostWindow : public QMainWindow {
public:
    explicit THostWindow(QString outFile) : outFile_(std::move(outFile)) {
        setWindowTitle("Orbelin editor test host");
        view_ = new orbelin::TmwEditView(this);
        view_->SetHighLighter(&highlighter_);
        setCentralWidget(view_);
        resize(640, 420);
    }
    ~THostWindow() override { view_->SetHighLighter(nullptr); }

    void SaveText() {
        if (saved_) return;
        saved_ = true;
        QFile file(outFile_);
        const std::string bytes = view_->Editor().SaveToBytes();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(outFile_));
    }
    orbelin::TmwEditView* View() const { return view_; }

protected:
    void closeEvent(QCloseEvent* e) override {
        SaveText();
        QMainWindow::closeEvent(e);
    }

private:
    orbelin::TktRPLsyn highlighter_;
    orbelin::TmwEditView* view_ = nullptr;
    QString outFile_;
    bool saved_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_host <output file>\n");
        return 2;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    std::signal(SIGUSR1, OnSignal);
    std::signal(SIGTERM, OnSignal);

    THostWindow window(QString::fromLocal8Bit(argv[1]));
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        window.SaveText();
        QApplication::quit();
    });
    window.show();
    window.View()->setFocus();
    return app.exec();
}
