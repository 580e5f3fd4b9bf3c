#pragma once
// The program as it starts, in a folder of its own that holds the keyword files
// when a test writes them; messages and dialogs are scripted.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "editview/TmwEditView.h"

namespace orbelin {

class TMainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedDir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        App()->SetDialogs(&dialogs);
    }
    void TearDown() override {
        form.reset();
        App()->SetDialogs(nullptr);
        QDir::setCurrent(savedDir_);
    }

    // A file in the test's folder, by its bytes.
    TFileName File(const std::string& name) const { return TFileName(dir.path().toStdString() + "/" + name); }
    static TApplication* App() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }
    void WriteKeywordFiles() {
        ASSERT_TRUE(Put(File("rplkeys.tok"), "DUP\r\nSWAP\r\nDROP\r\n"));
        ASSERT_TRUE(Put(File("asmkeys.tok"), "GOSUB\nLCHEX\n"));
    }
    // One run of the program: the window is created (not shown).
    void Start() { form = std::make_unique<TForm1>(dialogs); }
    TmwCustomEdit& Core() { return form->EditorCore(); }
    void Trigger(const char* item) {
        QAction* action = form->MenuItem(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    void Type(const std::string& text) {
        for (char c : text) form->Editor->ExecuteCommand(ecChar, c);
    }

    QTemporaryDir dir;
    TScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;

private:
    QString savedDir_;
};

}  // namespace orbelin
