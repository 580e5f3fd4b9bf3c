/*
 * A font dialog that adds colour to face, size and the four styles, and paints a sample of the
 * result. Every control change calls UpdateSample, which rebuilds the sample from FontSpec. Each
 * colour entry holds its TColor as item data, and lastColorIndex_ remembers the last entry that
 * holds a real colour. FontSpec therefore reads that index, and a cancelled "Custom..." returns to
 * it. Colours outside the named list get entries inserted just before "Custom...", which moves
 * customIndex_ along. Choose runs the dialog modally from a given spec.
 */
#include "app/TFontChooser.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/DialogWindow.h"
#include "editview/EditColors.h"

namespace orbelin {

namespace {

struct TNamedColor {
    const char* name;
    TColor color;
};

// Combo order follows this table, and findData finds an entry by its TColor value.
constexpr TNamedColor kColors[] = {
    {"Window Text", clWindowText}, {"Black", clBlack},   {"Maroon", clMaroon}, {"Green", clGreen},
    {"Olive", clOlive},            {"Navy", clNavy},     {"Purple", clPurple}, {"Teal", clTeal},
    {"Gray", clGray},              {"Silver", clSilver}, {"Red", clRed},       {"Lime", clLime},
    {"Yellow", clYellow},          {"Blue", clBlue},     {"Fuchsia", clFuchsia}, {"Aqua", clAqua},
    {"White", clWhite},
};

constexpr int kColorRole = Qt::UserRole;

// Colours are resolved through the palette, so a system colour such as clWindowText shows as the
// palette's current colour.
QIcon Swatch(TColor color, const QPalette& palette) {
    QPixmap pixmap(16, 12);
    pixmap.fill(ToQColor(color, palette));
    return QIcon(pixmap);
}

// Red goes in the low byte, green in the next and blue in the third; alpha is dropped. Example:
// (255, 128, 0) gives 0x0080FF.
TColor FromQColor(const QColor& c) {
    return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
           (static_cast<TColor>(c.blue()) << 16);
}

}  // namespace

TFontChooser::TFontChooser(QWidget* parent) : QDialog(parent, kDialogWindowFlags) {
    setWindowTitle("Font");
    setObjectName("SetFont");

    face_ = new QComboBox(this);
    face_->setObjectName("Face");
    face_->setEditable(true);
    face_->addItems(QFontDatabase::families());
    size_ = new QSpinBox(this);
    size_->setObjectName("Size");
    size_->setRange(1, 1638);

    auto* effects = new QGroupBox("Style and effects", this);
    bold_ = new QCheckBox("&Bold", effects);
    italic_ = new QCheckBox("&Italic", effects);
    underline_ = new QCheckBox("&Underline", effects);
    strikeOut_ = new QCheckBox("Stri&keout", effects);
    bold_->setObjectName("Bold");
    italic_->setObjectName("Italic");
    underline_->setObjectName("Underline");
    strikeOut_->setObjectName("StrikeOut");
    auto* effectsLayout = new QVBoxLayout(effects);
    for (QCheckBox* box : {bold_, italic_, underline_, strikeOut_}) effectsLayout->addWidget(box);

    color_ = new QComboBox(this);
    color_->setObjectName("Color");
    for (const TNamedColor& named : kColors)
        color_->addItem(Swatch(named.color, palette()), named.name, QVariant::fromValue<uint>(named.color));
    // With 17 named colours, "Custom..." sits at index 17.
    customIndex_ = color_->count();
    color_->addItem("Custom...");

    sample_ = new QLabel("AaBbYyZz", this);
    sample_->setObjectName("Sample");
    sample_->setMinimumSize(220, 60);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setFrameShape(QFrame::StyledPanel);
    sample_->setAutoFillBackground(true);

    auto* form = new QFormLayout;
    form->addRow("&Font:", face_);
    form->addRow("&Size:", size_);
    form->addRow("&Color:", color_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(effects);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sample_);
    layout->addWidget(buttons);

    connect(face_, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
    connect(size_, &QSpinBox::valueChanged, this, [this] { UpdateSample(); });
    for (QCheckBox* box : {bold_, italic_, underline_, strikeOut_})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    // activated fires only on a user's choice, so picking "Custom..." opens the colour dialog.
    // currentIndexChanged also fires for setCurrentIndex, so the sample follows changes made in
    // code.
    connect(color_, &QComboBox::activated, this, [this](int index) { ColorActivated(index); });
    connect(color_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });

    // Every control holds a value before SetFontSpec or Choose sets the real one.
    SetFontSpec(TFontSpec{});
}

void TFontChooser::SelectColor(TColor color) {
    int index = color_->findData(QVariant::fromValue<uint>(color));
    if (index < 0) {
        // A colour that is not in the list gets an entry of its own, so that the
        // dialog hands back exactly what it was given.
        index = customIndex_;
        // The entry goes just before "Custom...". Example: 0x123456 becomes "Custom #123456" at
        // index 17, and "Custom..." moves to 18.
        color_->insertItem(index, Swatch(color, palette()),
                           QString("Custom #%1").arg(static_cast<uint>(color), 6, 16, QChar('0')),
                           QVariant::fromValue<uint>(color));
        ++customIndex_;
    }
    color_->setCurrentIndex(index);
    lastColorIndex_ = index;
}

void TFontChooser::ColorActivated(int index) {
    if (index != customIndex_) {
        lastColorIndex_ = index;
        return;
    }
    // The colour dialog starts from the last real colour, because the current entry is
    // "Custom...", which holds no colour.
    const TColor current = color_->itemData(lastColorIndex_).toUInt();
    const QColor chosen = QColorDialog::getColor(ToQColor(current, palette()), this, "Color", QColorDialog::DontUseNativeDialog);
    // An invalid QColor means the colour dialog was cancelled, so the previous colour is selected
    // again instead of leaving "Custom..." shown.
    if (chosen.isValid()) {
        SelectColor(FromQColor(chosen));
    } else {
        color_->setCurrentIndex(lastColorIndex_);
    }
}

void TFontChooser::SetFontSpec(const TFontSpec& spec) {
    const QString name = QString::fromStdString(spec.Name);
    // The match ignores case. A face that is not installed is added at the top so that it can
    // still be selected.
    if (face_->findText(name, Qt::MatchFixedString) < 0) face_->insertItem(0, name);
    face_->setCurrentIndex(face_->findText(name, Qt::MatchFixedString));
    // The edit text shows spec.Name exactly as given, even if the entry found differs in case.
    face_->setEditText(name);
    // QSpinBox clamps the value to the range 1 to 1638.
    size_->setValue(spec.Size);
    bold_->setChecked((spec.Style & fsBold) != 0);
    italic_->setChecked((spec.Style & fsItalic) != 0);
    underline_->setChecked((spec.Style & fsUnderline) != 0);
    strikeOut_->setChecked((spec.Style & fsStrikeOut) != 0);
    SelectColor(spec.Color);
    UpdateSample();
}

TFontSpec TFontChooser::FontSpec() const {
    TFontSpec spec;
    spec.Name = face_->currentText().toStdString();
    spec.Size = size_->value();
    spec.Style = static_cast<TFontStyles>((bold_->isChecked() ? fsBold : 0) | (italic_->isChecked() ? fsItalic : 0) |
                                          (underline_->isChecked() ? fsUnderline : 0) |
                                          (strikeOut_->isChecked() ? fsStrikeOut : 0));
    // The colour comes from lastColorIndex_, not the current index, which may be "Custom..." while
    // the colour dialog is open.
    spec.Color = color_->itemData(lastColorIndex_).toUInt();
    return spec;
}

void TFontChooser::UpdateSample() {
    const TFontSpec spec = FontSpec();
    sample_->setFont(ToQFont(spec));
    QPalette p = sample_->palette();
    // The text colour is painted on the palette's Base colour.
    p.setColor(QPalette::WindowText, ToQColor(spec.Color, palette()));
    p.setColor(QPalette::Window, palette().color(QPalette::Base));
    sample_->setPalette(p);
}

std::optional<TFontSpec> TFontChooser::Choose(QWidget* parent, const TFontSpec& start) {
    TFontChooser dialog(parent);
    dialog.SetFontSpec(start);
    // A cancelled dialog gives nullopt; otherwise the caller gets the spec shown when OK was
    // pressed.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.FontSpec();
}

}  // namespace orbelin
