#pragma once
// The find/replace component as the main window sets it up, over an editor
// core and a settings folder of the test's own. Each ShowDialog creates a
// real TfrmSearchDlg and, instead of running it modally, shows it and hands it
// to the test's script, which works its widgets and closes it.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SearchUiTestSupport.h"
#include "common/MessageSink.h"
#include "editor/TmwCustomEdit.h"
#include "search/TMRUComboBox.h"
#include "search/TRadioGroup.h"
#include "search/TfrmSearchDlg.h"
#include "search/TmwFindReplaceDialog.h"

namespace orbelin::test {

using Strings = std::vector<std::string>;

class SearchDialogFixture : public ::testing::Test {
protected:
    SearchDialogFixture() {
        finder.Editor = &editor;
        finder.Options = {opCaseSensitive, opWholeWords};
        finder.Scope = scGlobal;
        finder.Direction = drForword;
        finder.Origin = orEntireScope;
        finder.Mode = moFind;
        finder.SaveTo = slRegistry;
        finder.Key = kDataKey;
        finder.RootKey = hkCurrentUser;
        finder.SetGuard(recorder.Guard());
        finder.SetFormFactory([this] {
            auto dialog = std::make_unique<TfrmSearchDlg>();
            dialog->RunModal = [this](TfrmSearchDlg& shown) {
                ++opened;
                shown.show();
                if (script) script(shown);
                stillOpen = shown.isVisible();
            };
            return dialog;
        });
    }

    // Opens the dialog and runs `steps` on it while it is shown.
    void Open(TMode mode, std::function<void(TfrmSearchDlg&)> steps) {
        script = std::move(steps);
        finder.ShowDialog(mode);
        script = nullptr;
    }

    // Selects columns from..to-1 of line y (or across lines).
    void Select(TPoint from, TPoint to) {
        editor.SetBlockBegin(from);
        editor.SetBlockEnd(to);
        editor.SetCaretXY(to);
    }

    static void Type(TMRUComboBox* box, const char* text) {
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), text);
    }

    static Strings Shown(const TMRUComboBox* box) {
        Strings items;
        for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
        return items;
    }

    TTempFolder folder;
    TStoredList stored{folder.Path()};
    TRecordingMessageSink messages;
    TErrorRecorder recorder;
    TmwCustomEdit editor;
    TmwFindReplaceDialog finder{messages, folder.Path()};
    std::function<void(TfrmSearchDlg&)> script;
    int opened = 0;
    bool stillOpen = false;  // whether the last dialog was still shown when its script ended
};

}  // namespace orbelin::test
