#pragma once
// TResultsPanel: the Results panel below the editor, where Find Uses and Find
// in Files list what they found (TResultList): each entry's place
// (file:line:column) and its line's text with the word or match marked. A
// click or Enter on an entry chooses it, Escape goes back to the editor;
// Stop stops a search still running.

#include <functional>

#include <QDockWidget>
#include <QString>

class QLabel;
class QMainWindow;
class QPushButton;
class QTreeWidget;

namespace orbelin {

class TResultList;

class TResultsPanel : public QDockWidget {
public:
    // The list must outlive the panel.
    TResultsPanel(QMainWindow& window, const TResultList& list);

    // Shows the entries of the list added since the last call (all of them
    // after the list was cleared), and the panel.
    void Refresh();
    // The line above the entries (what was looked for, how many were found).
    void SetStatus(const QString& text);
    // Selects an entry and scrolls it into view.
    void ShowEntry(std::size_t entry);
    // Whether Stop shows (a search is running).
    void SetRunning(bool running);
    // The folder file names are shown relative to ("" for full paths).
    void SetFolder(const std::string& folder) { folder_ = folder; }

    void SetOnChosen(std::function<void(std::size_t entry)> onChosen) { onChosen_ = std::move(onChosen); }
    void SetOnStop(std::function<void()> onStop) { onStop_ = std::move(onStop); }
    // Escape in the list: back to the editor.
    void SetOnEscape(std::function<void()> onEscape) { onEscape_ = std::move(onEscape); }

    QTreeWidget* List() const { return list_; }
    QLabel* Status() const { return status_; }
    QPushButton* StopButton() const { return stop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose();

    const TResultList& results_;
    std::size_t shown_ = 0;
    std::string folder_;
    QLabel* status_;
    QPushButton* stop_;
    QTreeWidget* list_;
    std::function<void(std::size_t)> onChosen_;
    std::function<void()> onStop_;
    std::function<void()> onEscape_;
};

}  // namespace orbelin
