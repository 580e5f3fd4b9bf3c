#pragma once
// Dialogs with answers given in advance; every question and message is recorded.
// A dialog that the script did not expect fails the test and answers "cancel".

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GoToLine.h"
#include "app/TDialogs.h"

namespace orbelin {

class TScriptedDialogs : public TDialogs {
public:
    struct TAsk {
        std::string text;
        std::string caption;
        // How a question about the file was put (AskFile); others: Yes, asked.
        TDefaultButton defaultButton = TDefaultButton::Yes;
        TArrival arrival = TArrival::Asked;
    };
    struct TFileCall {
        QString title;
        TFileName startName;
        bool confirmOverwrite = false;
    };

    // Answers, taken from the front.
    std::deque<TAnswer> answers;
    std::deque<std::optional<TFileName>> openNames;
    std::deque<std::optional<TFileName>> saveNames;
    std::deque<std::optional<TFontSpec>> fonts;  // nullopt: cancelled; {} entries as given
    std::deque<bool> printAnswers;
    // Texts typed into the "Go to Line" field and confirmed; nullopt: cancelled.
    std::deque<std::optional<std::string>> lineTexts;

    // What was shown.
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<TAsk> asks;
    std::vector<TFileCall> openCalls;
    std::vector<TFileCall> saveCalls;
    std::vector<TFontSpec> fontStarts;
    int printCalls = 0;
    int lineCalls = 0;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }

    TAnswer AskYesNoCancel(const std::string& text, const std::string& caption) override {
        asks.push_back({text, caption});
        return Take(answers, TAnswer::Cancel, "question");
    }
    // Yes/No questions take their answers from the same queue (Cancel is No).
    using TDialogs::AskYesNo;
    bool AskFile(const std::string& text, TDefaultButton defaultButton, TArrival arrival) override {
        asks.push_back({text, "Orbelin", defaultButton, arrival});
        return Take(answers, TAnswer::No, "question") == TAnswer::Yes;
    }
    // Notices that came unasked, also kept in messages.
    std::vector<std::string> notices;
    void ShowNotice(const std::string& text) override {
        notices.push_back(text);
        messages.push_back(text);
    }
    // Lists: the row to choose, nullopt for Cancel; every list shown is kept.
    std::deque<std::optional<int>> rowChoices;
    std::vector<std::vector<std::string>> rowLists;
    std::optional<int> ChooseRow(const std::string&, const std::string&,
                                 const std::vector<std::string>& rows) override {
        rowLists.push_back(rows);
        return Take(rowChoices, std::optional<int>(), "list");
    }
    std::optional<TFileName> OpenFileName(const QString& title, const TFileName& startName) override {
        openCalls.push_back({title, startName, false});
        return Take(openNames, std::optional<TFileName>(), "open dialog");
    }
    std::optional<TFileName> SaveFileName(const QString& title, const TFileName& startName,
                                          bool confirmOverwrite) override {
        saveCalls.push_back({title, startName, confirmOverwrite});
        return Take(saveNames, std::optional<TFileName>(), "save dialog");
    }
    std::optional<TFontSpec> ChooseFont(const TFontSpec& start) override {
        fontStarts.push_back(start);
        // An empty entry means: confirm the dialog without touching it.
        auto answer = Take(fonts, std::optional<TFontSpec>(), "font dialog");
        return answer;
    }
    bool PrintSetup(QPrinter&) override {
        ++printCalls;
        return Take(printAnswers, false, "print dialog");
    }

    // As the real dialog: a text it does not take is reported and the dialog
    // stays for the next text.
    std::optional<int> AskLineNumber(int lineCount) override {
        ++lineCalls;
        for (;;) {
            const auto text = Take(lineTexts, std::optional<std::string>(), "go to line dialog");
            if (!text) return std::nullopt;
            if (auto line = TGoToLine::Parse(*text, lineCount)) return line;
            messages.push_back(TGoToLine::RangeMessage(lineCount));
        }
    }

    // Progress boxes: each Step takes the next answer (true: go on), or where
    // progressScript is set, asks it.
    std::deque<bool> progressAnswers;
    std::function<bool(std::uint64_t done, std::uint64_t total)> progressScript;
    std::vector<std::string> progressTexts;
    std::vector<bool> progressCancellable;  // whether each box had a Cancel
    std::function<void()> onProgressClosed;
    // What each box said when it was stopped, in the same box.
    std::vector<std::string> progressStopping;
    int progressSteps = 0;
    bool progressOpen = false;

    std::unique_ptr<TProgress> ShowProgress(const std::string& text, bool cancellable = true) override {
        progressTexts.push_back(text);
        progressCancellable.push_back(cancellable);
        class TScriptedProgress : public TProgress {
        public:
            explicit TScriptedProgress(TScriptedDialogs& owner) : owner_(owner) { owner_.progressOpen = true; }
            ~TScriptedProgress() override {
                owner_.progressOpen = false;
                if (owner_.onProgressClosed) owner_.onProgressClosed();
            }
            bool Step(std::uint64_t done, std::uint64_t total) override {
                ++owner_.progressSteps;
                if (owner_.progressScript) return owner_.progressScript(done, total);
                return Take(owner_.progressAnswers, false, "progress box");
            }
            void Stopping(const std::string& text) override { owner_.progressStopping.push_back(text); }

        private:
            TScriptedDialogs& owner_;
        };
        return std::make_unique<TScriptedProgress>(*this);
    }

    bool AllAnswersUsed() const {
        return answers.empty() && rowChoices.empty() && openNames.empty() && saveNames.empty() && fonts.empty() && printAnswers.empty() &&
               lineTexts.empty();
    }

private:
    // GCC sees an uninitialised optional<TFileName> here where there is none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    template <typename T>
    static T Take(std::deque<T>& queue, T cancelled, const char* what) {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return cancelled;
        }
        T answer = std::move(queue.front());
        queue.pop_front();
        return answer;
    }
#pragma GCC diagnostic pop
};

}  // namespace orbelin
