// Orbelin: starts with one empty, unnamed document; it takes no file argument
// and finds its keyword files in the folder it was started in.
#include "app/ProgramIcon.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "app/TQtDialogs.h"

int main(int argc, char** argv) {
    orbelin::TApplication app(argc, argv);
    app.setWindowIcon(orbelin::ProgramIcon());
    orbelin::TQtDialogs dialogs;
    app.SetDialogs(&dialogs);

    int result = 0;
    {
        orbelin::TForm1 Form1(dialogs);
        dialogs.SetParent(&Form1);
        Form1.show();
        result = app.exec();
        dialogs.SetParent(nullptr);
    }
    app.SetDialogs(nullptr);
    return result;
}
