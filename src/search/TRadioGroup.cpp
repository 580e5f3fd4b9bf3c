/*
 * Keeps a framed, exclusive set of radio buttons whose group ids equal their list positions, so
 * the group's checked id is the item index; OnClick runs on the group's idClicked signal.
 */
#include "search/TRadioGroup.h"

#include <QVBoxLayout>

namespace orbelin {

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    new QVBoxLayout(this);
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick) OnClick();
    });
}

void TRadioGroup::SetItems(const QStringList& captions) {
    for (QRadioButton* button : buttons_) {
        group_.removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (const QString& caption : captions) {
        auto* button = new QRadioButton(caption, this);
        // With three captions the ids are 0, 1 and 2, and checkedId gives -1 when none is checked.
        group_.addButton(button, static_cast<int>(buttons_.size()));
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
}

int TRadioGroup::ItemIndex() const { return group_.checkedId(); }

// Any index outside 0 to ItemCount() - 1, such as -1, unchecks the current button.
void TRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < ItemCount()) {
        Item(index)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button; lift that for a moment.
    if (QAbstractButton* checked = group_.checkedButton()) {
        group_.setExclusive(false);
        checked->setChecked(false);
        group_.setExclusive(true);
    }
}

}  // namespace orbelin
