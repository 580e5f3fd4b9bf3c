#include "app/TQtDialogs.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/DialogWindow.h"
#include "app/ErrorText.h"
#include "app/FileNames.h"
#include "app/GoToLine.h"
#include "app/TApplication.h"
#include "app/TFontChooser.h"

namespace orbelin {

namespace {

// A message box is as wide as its text and buttons need, which for a short
// message is narrower than its caption: the window manager then cuts the
// caption ("O..."). The box gets at least the width of its caption in a bold
// title font, plus room for the title bar's icon and buttons.
void FitCaption(QMessageBox& box) {
    constexpr int kTitleBarCells = 6;  // icon, three buttons, and the margins between
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleBarHeight =
        std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box), QFontMetrics(titleFont).height());
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarCells * titleBarHeight;
    // The box sets its own fixed size from its layout when it is shown, so the
    // width goes into the layout, as a row of its own.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));
    } else {
        box.setMinimumWidth(width);
    }
}

// A box that comes unasked: none of its buttons takes the focus, is the
// default (Enter) or answers to its letter (a message box presses the button
// of a plain letter key), so that keys typed before it showed answer nothing.
// Escape answers with the box's escape button; a click with any.
void TakeNoTypedKeys(QMessageBox& box) {
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    for (QAbstractButton* button : box.buttons()) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(QString(button->text()).remove('&'));
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
}

void Inform(QWidget* parent, QMessageBox::Icon icon, const std::string& text, TArrival arrival = TArrival::Asked) {
    // A message from inside a modal dialog (the search dialog stays on top of
    // every window) must come up above that dialog, not hidden behind it.
    if (QWidget* modal = QApplication::activeModalWidget()) parent = modal;
    QMessageBox box(icon, TApplication::Title, MessageToQString(text),
                    arrival == TArrival::Asked ? QMessageBox::Ok : QMessageBox::NoButton, parent);
    if (arrival == TArrival::Unasked) {
        // Not an accepting button: a button box makes the first of those its
        // default (Enter) as it shows.
        box.setEscapeButton(box.addButton(QObject::tr("OK"), QMessageBox::RejectRole));
        TakeNoTypedKeys(box);
    }
    UseDialogWindowFlags(box);
    FitCaption(box);
    box.exec();
}

std::optional<TFileName> RunFileDialog(QFileDialog& dialog, const TFileName& startName) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!startName.Empty()) {
        const TFileName start = startName.Absolute();
        dialog.setDirectory(FileNameToQt(start.Folder()));
        dialog.selectFile(FileNameToQt(start.Leaf()));
    } else {
        dialog.setDirectory(QDir::currentPath());
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // The next dialog without a starting name opens where the user last was.
    QDir::setCurrent(QFileInfo(files.first()).absolutePath());
    return FileNameFromQt(files.first());
}

// The bar counts in thousandths: a QProgressDialog range is an int. The box
// comes unasked: its Cancel takes no focus and is no default, so that a
// space or an Enter typed as it appeared does not press it; Escape, the
// title bar's close button or a click does.
class TQtProgress : public TProgress {
public:
    TQtProgress(QWidget* parent, const std::string& text, bool cancellable)
        : dialog_(MessageToQString(text), QString(), 0, kSteps, parent), cancellable_(cancellable) {
        // A task that cannot stop shows no Cancel to press.
        if (cancellable_) {
            cancel_ = new QPushButton(QObject::tr("Cancel"), &dialog_);
            cancel_->setObjectName("Cancel");
            cancel_->setFocusPolicy(Qt::NoFocus);
            cancel_->setAutoDefault(false);
            dialog_.setCancelButton(cancel_);
        } else {
            dialog_.setCancelButton(nullptr);
        }
        dialog_.setWindowTitle(TApplication::Title);
        UseDialogWindowFlags(dialog_);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    bool Step(std::uint64_t done, std::uint64_t total) override {
        const int value = total ? static_cast<int>(std::min<std::uint64_t>(done, total) * kSteps / total) : kSteps;
        dialog_.setValue(value);  // a modal progress dialog handles the events here
        QCoreApplication::processEvents();
        return !cancellable_ || !dialog_.wasCanceled();
    }
    // The same box says so; its Cancel stays where it was, no longer to be
    // pressed, so that the box keeps its size and place.
    void Stopping(const std::string& text) override {
        dialog_.setLabelText(MessageToQString(text));
        if (cancel_ != nullptr) cancel_->setEnabled(false);
        cancellable_ = false;
        QCoreApplication::processEvents();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog dialog_;
    QPushButton* cancel_ = nullptr;  // owned by the dialog
    bool cancellable_;
};

// Turns a widget off again whenever something turns it on.
class TKeepDisabled : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->isEnabled()) widget->setEnabled(false);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

std::unique_ptr<TProgress> TQtDialogs::ShowProgress(const std::string& text, bool cancellable) {
    // Over the dialog that started the task (Replace All), so that its
    // buttons cannot start another one meanwhile.
    QWidget* parent = parent_;
    if (QWidget* modal = QApplication::activeModalWidget()) parent = modal;
    return std::make_unique<TQtProgress>(parent, text, cancellable);
}

void TQtDialogs::ShowMessage(const std::string& text) { Inform(parent_, QMessageBox::NoIcon, text); }

void TQtDialogs::ShowError(const std::string& text) { Inform(parent_, QMessageBox::Critical, text); }

void TQtDialogs::ShowNotice(const std::string& text) {
    Inform(parent_, QMessageBox::NoIcon, text, TArrival::Unasked);
}

bool TQtDialogs::AskFile(const std::string& text, TDefaultButton defaultButton, TArrival arrival) {
    QWidget* parent = parent_;
    if (QWidget* modal = QApplication::activeModalWidget()) parent = modal;
    QMessageBox box(QMessageBox::Question, TApplication::Title, MessageToQString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setEscapeButton(QMessageBox::No);
    if (arrival == TArrival::Unasked)
        TakeNoTypedKeys(box);
    else
        box.setDefaultButton(defaultButton == TDefaultButton::Yes ? QMessageBox::Yes : QMessageBox::No);
    FitCaption(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<int> TQtDialogs::ChooseRow(const std::string& title, const std::string& label,
                                         const std::vector<std::string>& rows) {
    QDialog dialog(parent_);
    dialog.setObjectName("ChooseRow");
    dialog.setWindowTitle(MessageToQString(title));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(MessageToQString(label), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName("Rows");
    for (const std::string& row : rows) list->addItem(MessageToQString(row));
    if (!rows.empty()) list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    dialog.resize(560, 260);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

TAnswer TQtDialogs::AskYesNoCancel(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, MessageToQString(caption), MessageToQString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    UseDialogWindowFlags(box);
    FitCaption(box);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        default:
            return TAnswer::Cancel;
    }
}

bool TQtDialogs::AskYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, MessageToQString(caption), MessageToQString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    FitCaption(box);
    return box.exec() == QMessageBox::Yes;
}

std::optional<TFileName> TQtDialogs::OpenFileName(const QString& title, const TFileName& startName) {
    QFileDialog dialog(parent_, title);
    dialog.setObjectName("OpenFile");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    return RunFileDialog(dialog, startName);
}

std::optional<TFileName> TQtDialogs::SaveFileName(const QString& title, const TFileName& startName,
                                                  bool confirmOverwrite) {
    QFileDialog dialog(parent_, title);
    dialog.setObjectName("Save");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    return RunFileDialog(dialog, startName);
}

std::optional<TFontSpec> TQtDialogs::ChooseFont(const TFontSpec& start) {
    return TFontChooser::Choose(parent_, start);
}

bool TQtDialogs::PrintSetup(QPrinter& printer) {
    QPrintDialog dialog(&printer, parent_);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // With CUPS, Qt's dialog still offers a page range (sent to the print
    // server) and a page set when the program asks for neither. The program
    // prints every page, so the whole group of page choices stays disabled,
    // whatever the dialog does with it when the printer changes.
    TKeepDisabled keep;
    if (auto* pageChoices = dialog.findChild<QWidget*>("gbPrintRange")) {
        pageChoices->setEnabled(false);
        pageChoices->installEventFilter(&keep);
    }
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int> TQtDialogs::AskLineNumber(int lineCount) {
    QDialog dialog(parent_, kDialogWindowFlags);
    dialog.setObjectName("GoToLine");
    dialog.setWindowTitle(TGoToLine::kCaption);
    auto* label = new QLabel(TGoToLine::kLabel, &dialog);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("LineNumber");
    label->setBuddy(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    std::optional<int> line;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        line = TGoToLine::Parse(field->text().toLatin1().toStdString(), lineCount);
        if (line) {
            dialog.accept();
            return;
        }
        Inform(&dialog, QMessageBox::NoIcon, TGoToLine::RangeMessage(lineCount));
        field->selectAll();
        field->setFocus();
    });
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return line;
}

}  // namespace orbelin
