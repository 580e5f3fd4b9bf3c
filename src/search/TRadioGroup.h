#pragma once
// TRadioGroup: a framed group of radio buttons chosen by item index, the
// items given as a list of captions. Only the user's clicks (and keyboard
// changes) run OnClick; setting ItemIndex from code does not.

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <functional>
#include <vector>

namespace orbelin {

class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TRadioGroup(const QString& caption, QWidget* parent = nullptr);

    // Replaces the items; none is selected afterwards.
    void SetItems(const QStringList& captions);
    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Item(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);

    std::function<void()> OnClick;

private:
    QButtonGroup group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace orbelin
