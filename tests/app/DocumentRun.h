#pragma once
// One run of the program for tests of the document with its recovery journal.

#include <filesystem>
#include <string>

#include <QString>

#include "ScriptedDialogs.h"
#include "app/TDocument.h"
#include "app/TDocumentJournal.h"
#include "editor/TmwCustomEdit.h"

namespace orbelin {

// One run of the program: an editor, its dialogs, journal and document. A
// run that ends without Closed() is a crash: its journal stays, unlocked.
struct TRun {
    explicit TRun(const std::filesystem::path& state)
        : journal(editor, dialogs, state), doc(editor, dialogs, [this](const QString& c) { caption = c; }) {
        doc.SetJournal(&journal);
        doc.FormCreate();
    }
    ~TRun() { doc.SetJournal(nullptr); }
    void Type(const std::string& text) {
        for (char c : text) editor.CommandProcessor(c == '\n' ? ecLineBreak : ecChar, c);
    }
    std::string Text() const { return editor.SaveToBytes(); }

    TmwCustomEdit editor;
    TScriptedDialogs dialogs;
    TDocumentJournal journal;
    QString caption;
    TDocument doc;
};

}  // namespace orbelin
