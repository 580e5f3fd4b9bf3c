// Orbelin: `orbelin [--help] [--version] [FILE]`. Starts with FILE, or with one
// empty, unnamed document; finds its keyword files as KeywordFileSearch.h says.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ProgramIcon.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "app/TQtDialogs.h"
#include "common/ProgramSignals.h"

namespace {

// What the toolkit says while it connects to the display. Without a display it
// ends with a fatal error (and abort()) about its platform plug-in; the user
// gets one line saying so, and exit code 1. Anything said on the way to a
// working display is passed on once the connection stands.
struct TStartMessage {
    QtMsgType type;
    std::string category, text;
};
std::vector<TStartMessage>* startMessages = nullptr;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string category = context.category != nullptr ? context.category : "";
    if (type == QtFatalMsg) {
        std::vector<std::string> platform;
        for (const TStartMessage& m : *startMessages)
            if (m.category.starts_with("qt.qpa")) platform.push_back(m.text);
        const char* display = std::getenv("DISPLAY");
        std::cerr << orbelin::CannotOpenDisplayText(display != nullptr ? display : "", platform,
                                                    message.toLocal8Bit().toStdString())
                  << std::endl;
        std::_Exit(orbelin::kNoDisplayExitCode);
    }
    startMessages->push_back({type, category, message.toLocal8Bit().toStdString()});
}

void PassOnStartMessages(const std::vector<TStartMessage>& messages) {
    for (const TStartMessage& m : messages) {
        if (m.category.empty() || m.category == "default")
            std::fprintf(stderr, "%s\n", m.text.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", m.category.c_str(), m.text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    orbelin::SetProgramSignals();
    // Read before the application object, which needs a display.
    const orbelin::TCommandLine commandLine =
        orbelin::TCommandLine::Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const int exitCode = orbelin::RunCommandLine(commandLine, std::cout, std::cerr); exitCode >= 0) {
        return exitCode;
    }

    std::vector<TStartMessage> held;
    startMessages = &held;
    const QtMessageHandler toolkitHandler = qInstallMessageHandler(HoldStartMessage);
    orbelin::TApplication app(argc, argv);
    qInstallMessageHandler(toolkitHandler);
    startMessages = nullptr;
    PassOnStartMessages(held);

    app.setWindowIcon(orbelin::ProgramIcon());
    orbelin::TQtDialogs dialogs;
    app.SetDialogs(&dialogs);

    int result = 0;
    {
        orbelin::TForm1 Form1(dialogs);
        dialogs.SetParent(&Form1);
        Form1.show();
        if (!commandLine.FileName.Empty()) orbelin::Guarded([&] { Form1.StartWith(commandLine.FileName); });
        orbelin::Guarded([&] { Form1.OfferRecoveryAtStart(); });
        result = app.exec();
        dialogs.SetParent(nullptr);
    }
    app.SetDialogs(nullptr);
    return result;
}
