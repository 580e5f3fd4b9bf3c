#pragma once
// What the find/replace component needs of the dialog it opens. The program's
// dialog is TfrmSearchDlg; the component itself knows no widgets, so that its
// preparation of the dialog can be followed step by step.

#include <memory>
#include <string>
#include <vector>

#include "search/SearchOptions.h"
#include "search/TMRUHistory.h"

namespace orbelin {

class TmwFindReplaceDialog;

enum TMode : std::uint8_t {
    moFind = 0,
    moReplace = 1,
};

// A history box as its host sees it: the stored list's settings and entries,
// and loading and saving that also bring the box on screen up to date.
class THistoryBox {
public:
    virtual ~THistoryBox() = default;
    virtual TMRUHistory& History() = 0;
    virtual void LoadHistory() = 0;
    virtual void SaveHistory() = 0;
};

// The four choices the dialog shows and the component holds.
struct TSearchChoices {
    TScope Scope = scGlobal;
    TDirection Direction = drForword;
    TOrigin Origin = orFromCursor;
    TOptions Options;

    friend bool operator==(const TSearchChoices&, const TSearchChoices&) = default;
};

class TSearchForm {
public:
    virtual ~TSearchForm() = default;

    // The component the dialog calls back; it outlives the dialog.
    virtual void SetFinder(TmwFindReplaceDialog* finder) = 0;
    // Caption, the page shown, which page tab and whether Replace All are visible.
    virtual void ShowMode(TMode mode) = 0;
    // In the order the dialog holds them: find box of the Find page, find box
    // and replace box of the Replace page.
    virtual std::vector<THistoryBox*> HistoryBoxes() = 0;
    // The text of both find boxes.
    virtual void SetFindText(const std::string& text) = 0;
    // Fills the controls without running their click handlers.
    virtual void SetChoices(const TSearchChoices& choices) = 0;
    virtual TSearchChoices Choices() const = 0;
    // Returns when the dialog has closed.
    virtual void ShowModal() = 0;
};

}  // namespace orbelin
