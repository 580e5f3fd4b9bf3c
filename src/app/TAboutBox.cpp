/*
 * Builds the about box by hand: a fixed-size dialog covered by one raised panel that holds the
 * icon, the name, the version, the read-only credits and an OK button, all at fixed pixel
 * positions. FormCreate fills in the picture once the widgets exist. Every time the program shows
 * the box, showEvent centres it on the primary screen and gives OK the focus.
 */
#include "app/TAboutBox.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "app/DialogWindow.h"
#include "app/TApplication.h"
#include "editview/EditColors.h"

namespace orbelin {

const char* const TAboutBox::kCredits =
    "Orbelin is an editor for HP48 calculator programs: System RPL source with "
    "blocks of Saturn assembler embedded in it.\n"
    "\n"
    "It colours both languages in one file, completes RPL keywords on Ctrl+E, "
    "finds and replaces with remembered histories, and prints with a header and "
    "a footer.\n"
    "\n"
    "The keyword lists rplkeys.tok and asmkeys.tok are read at start-up from the "
    "folder the program is started in, else from ~/.local/share/orbelin "
    "($XDG_DATA_HOME/orbelin), else from orbelin/ in the system's data folders "
    "(/usr/share/orbelin for the installed program). To add your own words, copy "
    "the lists to ~/.local/share/orbelin and edit the copies.\n"
    "\n"
    "Written in C++ on the Qt toolkit.\n"
    "\n"
    "Copyright \u00a9 2026 Fenmarch. Orbelin is free software: you can "
    "redistribute it and/or modify it under the terms of the GNU General Public "
    "License, version 3 or (at your option) any later version. It comes with "
    "ABSOLUTELY NO WARRANTY.";

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, kDialogWindowFlags) {
    setObjectName("AboutBox");
    setWindowTitle(QString("About ") + TApplication::Title);
    setFont(QFont("MS Sans Serif", 8));
    setFixedSize(393, 213);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    // The panel covers the whole fixed-size dialog, so the dialog's own background never shows.
    panel->setGeometry(0, 0, 393, 213);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QPalette panelPalette = panel->palette();
    // The panel takes the palette's Base colour as its background.
    panelPalette.setColor(QPalette::Window, panelPalette.color(QPalette::Base));
    panel->setPalette(panelPalette);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 65, 57);
    // The 64 by 64 pixmap set in FormCreate is stretched to fill this 65 by 57 label.
    ProgramIcon->setScaledContents(true);

    ProductName = new QLabel(TApplication::Title, panel);
    ProductName->setObjectName("ProductName");
    ProductName->move(88, 16);
    Version = new QLabel(kVersion, panel);
    Version->setObjectName("Version");
    Version->move(88, 40);

    Memo1 = new QPlainTextEdit(QString::fromUtf8(kCredits), panel);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(2, 72, 389, 139);
    Memo1->setReadOnly(true);
    // Read-only, but it still accepts selection by mouse and by keyboard, so the credits can be
    // copied.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, ToQColor(clBtnFace, memoPalette));
    Memo1->setPalette(memoPalette);

    OKButton = new QPushButton("OK", panel);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(303, 12, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Must come after ProgramIcon is created, because FormCreate writes into it.
    FormCreate();
}

// Takes whatever icon the application carries when this runs, drawn at 64 by 64.
void TAboutBox::FormCreate() { ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(64, 64)); }

void TAboutBox::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; only a show the program asks for moves the box and resets the focus.
    if (!event->spontaneous()) {
        if (const QScreen* screen = QApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            // Centres the whole frame, caption included, on the screen's available area.
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        OKButton->setFocus();
    }
    QDialog::showEvent(event);
}

}  // namespace orbelin
