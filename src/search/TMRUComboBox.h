#pragma once
// TMRUComboBox: an editable combo box that remembers the texts most recently
// used in it (TMRUHistory) and keeps them between runs.
//
// Opening the drop-down list reloads the stored list first, keeping the text
// the user has typed. When the keyboard focus moves on to another control, the
// box puts its text at the top of the list and stores the list. A host can
// load and save explicitly too. The list shown is always History().Items;
// the user picks from it but never adds to it except through a save.
//
// Texts are 8-bit: the edit field's text is taken as Latin-1.

#include <QComboBox>
#include <functional>
#include <string>

#include "common/TGuard.h"
#include "search/TMRUHistory.h"
#include "search/TSearchForm.h"

namespace orbelin {

class TMRUComboBox : public QComboBox, public THistoryBox {
    Q_OBJECT

public:
    explicit TMRUComboBox(QWidget* parent = nullptr);

    // The storage settings; change them, then load. The text and entries held
    // there are brought up to date by every operation below.
    TMRUHistory& History() override { return history_; }
    const TMRUHistory& History() const { return history_; }

    void SetIniSection(const std::string& section) { history_.SetIniSection(section); }
    const std::string& IniSection() const { return history_.IniSection(); }

    std::string Text() const;
    void SetText(const std::string& text);

    void AddToHistory(const std::string& text);
    void LoadHistory() override;
    void SaveHistory() override;

    // Event slots; may be empty. OnDropDown runs before the reload, OnExit
    // before the save.
    std::function<void()> OnDropDown;
    std::function<void()> OnExit;
    // How the reload on drop-down and the save on leaving report a failure.
    void SetGuard(TGuard guard) { guard_ = std::move(guard); }

    void showPopup() override;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Runs an operation on the history with the text as typed, then shows its
    // entries and text, also when it failed part-way.
    void Apply(const std::function<void()>& operation);
    void ShowHistory();
    // Whether the keyboard focus is in the box's own list popup.
    bool FocusInOwnList() const;

    TMRUHistory history_;
    TGuard guard_;
};

}  // namespace orbelin
