#pragma once
// The real message boxes and common dialogs, on Qt's widgets. The file dialogs
// are Qt's own (not the desktop's), so that they look and behave the same
// everywhere and tests under Xvfb can drive them.

#include "app/TDialogs.h"

class QWidget;

namespace orbelin {

class TQtDialogs : public TDialogs {
public:
    // The window the boxes are modal to; may be set later (nullptr: none).
    explicit TQtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    TAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    std::optional<TFileName> OpenFileName(const QString& title, const TFileName& startName) override;
    std::optional<TFileName> SaveFileName(const QString& title, const TFileName& startName,
                                          bool confirmOverwrite) override;
    std::optional<TFontSpec> ChooseFont(const TFontSpec& start) override;
    bool PrintSetup(QPrinter& printer) override;
    std::optional<int> AskLineNumber(int lineCount) override;
    std::unique_ptr<TProgress> ShowProgress(const std::string& text, bool cancellable = true) override;
    using TDialogs::AskYesNo;
    bool AskFile(const std::string& text, TDefaultButton defaultButton, TArrival arrival) override;
    void ShowNotice(const std::string& text) override;
    std::optional<int> ChooseRow(const std::string& title, const std::string& label,
                                 const std::vector<std::string>& rows) override;

private:
    QWidget* parent_;
};

}  // namespace orbelin
