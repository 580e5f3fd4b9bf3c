// Orbelin: `orbelin [--help] [--version] [FILE]`. Starts with FILE, or with one
// empty, unnamed document; finds its keyword files as KeywordFileSearch.h says.
#include <iostream>
#include <string>
#include <vector>

#include <QFile>

#include "app/CommandLine.h"
#include "app/ProgramIcon.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "app/TQtDialogs.h"

int main(int argc, char** argv) {
    // Read before the application object, which needs a display.
    const orbelin::TCommandLine commandLine =
        orbelin::TCommandLine::Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const int exitCode = orbelin::RunCommandLine(commandLine, std::cout, std::cerr); exitCode >= 0) {
        return exitCode;
    }

    orbelin::TApplication app(argc, argv);
    app.setWindowIcon(orbelin::ProgramIcon());
    orbelin::TQtDialogs dialogs;
    app.SetDialogs(&dialogs);

    int result = 0;
    {
        orbelin::TForm1 Form1(dialogs);
        dialogs.SetParent(&Form1);
        Form1.show();
        if (!commandLine.FileName.empty()) {
            const QString fileName = QFile::decodeName(QByteArray::fromStdString(commandLine.FileName));
            orbelin::Guarded([&] { Form1.StartWith(fileName); });
        }
        orbelin::Guarded([&] { Form1.OfferRecoveryAtStart(); });
        result = app.exec();
        dialogs.SetParent(nullptr);
    }
    app.SetDialogs(nullptr);
    return result;
}
