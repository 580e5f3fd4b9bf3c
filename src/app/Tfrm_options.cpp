#include "app/Tfrm_options.h"

#include <climits>

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include "app/DialogWindow.h"
#include "app/TApplication.h"
#include "common/Blanks.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/HighlighterErrors.h"

namespace orbelin {

namespace {

constexpr char kBlank = '_';

// A field's text is selected whenever the field gets the focus other than by
// a click (from the keyboard, or with its window), so that typing replaces
// it. Without this a masked field, told "by Tab" as its dialog shows, moves
// its cursor to the first blank and drops the selection.
class TSelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) return false;
        watched->event(event);  // the field's own handling first
        static_cast<QLineEdit*>(watched)->selectAll();
        return true;
    }
};

QLineEdit* MaskEdit(QWidget* parent, const char* name, int x, int y) {
    auto* edit = new QLineEdit(parent);
    edit->installEventFilter(new TSelectOnFocus(edit));
    edit->setObjectName(name);
    // Four optional digit positions, shown as "_" while empty.
    edit->setInputMask("0000;_");
    edit->setGeometry(x, y, 41, 21);
    return edit;
}

}  // namespace

std::string MaskedFieldText(const std::string& displayText) {
    std::string text;
    bool digitSeen = false;
    for (char c : displayText) {
        if (c == kBlank) {
            if (digitSeen) text += ' ';
        } else {
            digitSeen = true;
            text += c;
        }
    }
    return text;
}

int StrToInt(const std::string& text) {
    const std::string trimmed(Trim(text, IsSpace));
    const EConvertError error("'" + trimmed + "' is not a valid integer value");
    std::size_t i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == '-' || trimmed[i] == '+')) negative = trimmed[i++] == '-';
    if (i == trimmed.size()) throw error;
    long long value = 0;
    for (; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c < '0' || c > '9') throw error;
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) throw error;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) throw error;
    return static_cast<int>(value);
}

Tfrm_options::Tfrm_options(TmwCustomEdit& editor, QWidget* parent)
    : QDialog(parent, kDialogWindowFlags), editor_(editor) {
    setObjectName("frm_options");
    setWindowTitle("Editor Options");
    setFont(QFont("MS Sans Serif", 8));
    setFixedSize(302, 253);
    move(241, 187);

    auto* pageControl = new QTabWidget(this);
    pageControl->setObjectName("PageControl1");
    pageControl->setGeometry(0, 0, 302, 253);
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    pageControl->addTab(page, "Text Options");

    auto* label1 = new QLabel("Undo Levels:", page);
    label1->setObjectName("Label1");
    label1->move(8, 24);
    MaskEdit1 = MaskEdit(page, "MaskEdit1", 80, 24);
    label1->setBuddy(MaskEdit1);
    auto* label2 = new QLabel("Tab Indent", page);
    label2->setObjectName("Label2");
    label2->move(8, 72);
    MaskEdit2 = MaskEdit(page, "MaskEdit2", 80, 64);
    label2->setBuddy(MaskEdit2);

    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(112, 216, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(200, 216, 75, 25);

    // OK closes the dialog even when a field does not convert; the error box
    // then reports it.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            try {
                BitBtn1Click();
            } catch (...) {
                accept();
                throw;
            }
            accept();
        });
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_options::showEvent(QShowEvent* event) {
    // A window manager's un-minimising is no new showing: the typed text stays.
    if (!event->spontaneous()) FormActivate();
    QDialog::showEvent(event);
}

void Tfrm_options::FormActivate() {
    MaskEdit1->setText(QString::number(editor_.MaxUndo()));
    MaskEdit2->setText(QString::number(editor_.TabWidth()));
    // Typing goes straight into the first field and replaces its value.
    MaskEdit1->setFocus(Qt::OtherFocusReason);
    MaskEdit1->selectAll();
}

void Tfrm_options::BitBtn1Click() {
    editor_.SetMaxUndo(StrToInt(MaskedFieldText(MaskEdit1->displayText().toStdString())));
    editor_.SetTabWidth(StrToInt(MaskedFieldText(MaskEdit2->displayText().toStdString())));
}

}  // namespace orbelin
