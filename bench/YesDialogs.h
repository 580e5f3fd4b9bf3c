#pragma once
// Dialogs for benchmarks that drive the program's document: every question
// answered Yes, messages and errors kept, no file or font chosen.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/TDialogs.h"

namespace orbelin {

class TYesDialogs : public TDialogs {
public:
    void ShowMessage(const std::string& text) override { said.push_back(text); }
    void ShowError(const std::string& text) override { said.push_back(text); }
    TAnswer AskYesNoCancel(const std::string& text, const std::string&) override {
        asked.push_back(text);
        return TAnswer::Yes;
    }
    std::optional<TFileName> OpenFileName(const QString&, const TFileName&) override { return std::nullopt; }
    std::optional<TFileName> SaveFileName(const QString&, const TFileName&, bool) override { return std::nullopt; }
    std::optional<TFontSpec> ChooseFont(const TFontSpec&) override { return std::nullopt; }
    bool PrintSetup(QPrinter&) override { return false; }
    std::optional<int> AskLineNumber(int) override { return std::nullopt; }
    std::vector<std::string> asked;
    std::vector<std::string> said;
};

}  // namespace orbelin
