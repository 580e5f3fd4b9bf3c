// The menus against the texts that describe them. Every shortcut of the menu
// bar is named in README, in the man page's KEYS section and in --help; those
// two name no key that does nothing; and each menu gives each of its items a
// different access key, so Alt and the letter always choose.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ScriptedDialogs.h"
#include "app/CommandLine.h"
#include "app/TForm1.h"
#include "editview/Keystrokes.h"

namespace orbelin {
namespace {

std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(ORBELIN_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The man page's KEYS section, up to the next section.
std::string ManPageKeys() {
    const std::string page = SourceFile("data/desktop/orbelin.1");
    const std::size_t start = page.find(".SH KEYS\n");
    if (start == std::string::npos) return {};
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string KeyText(const QKeySequence& key) { return key.toString(QKeySequence::PortableText).toStdString(); }

// Whether text names key on its own: "F3" is not named by "Shift+F3".
bool Names(const std::string& text, const std::string& key) {
    const auto joins = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+'; };
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const bool startsAlone = at == 0 || !joins(text[at - 1]);
        const std::size_t end = at + key.size();
        if (startsAlone && (end == text.size() || !joins(text[end]))) return true;
    }
    return false;
}

// Every key a text names, such as "Ctrl+Shift+O" or "F12".
std::set<std::string> NamedKeys(const std::string& text) {
    static const QRegularExpression key(R"((?<![\w+])(?:(?:Ctrl|Shift|Alt)\+)*(?:(?<=\+)[^\s,.;)]+|F\d{1,2}\b))");
    std::set<std::string> keys;
    for (const QRegularExpressionMatch& m : key.globalMatch(QString::fromStdString(text)))
        keys.insert(m.captured().toStdString());
    return keys;
}

// Every action below a menu, submenus included, with the path of captions to it.
void CollectActions(QMenu* menu, const std::string& path, std::map<std::string, QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const std::string here = path + " > " + QString(a->text()).remove('&').toStdString();
        out[here] = a;
        if (a->menu() != nullptr) CollectActions(a->menu(), here, out);
    }
}

class MenuTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>(dialogs);
        for (QAction* top : form->Menu->actions())
            if (top->menu() != nullptr) CollectActions(top->menu(), QString(top->text()).remove('&').toStdString(), items);
    }

    TScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    std::map<std::string, QAction*> items;
};

TEST_F(MenuTextsTest, EveryShortcutIsNamedInReadmeManPageAndHelp) {
    const struct {
        const char* where;
        std::string text;
    } texts[] = {
        {"README.md", SourceFile("README.md")},
        {"the man page's KEYS", ManPageKeys()},
        {"--help", TCommandLine::HelpText()},
    };
    ASSERT_FALSE(items.empty());
    for (const auto& [path, action] : items) {
        for (const QKeySequence& shortcut : action->shortcuts()) {
            const std::string key = KeyText(shortcut);
            for (const auto& t : texts) EXPECT_TRUE(Names(t.text, key)) << t.where << " lacks " << key << " (" << path << ")";
        }
    }
}

TEST_F(MenuTextsTest, ManPageAndHelpNameOnlyKeysThatDoSomething) {
    std::set<std::string> working;
    for (const auto& [path, action] : items)
        for (const QKeySequence& shortcut : action->shortcuts()) working.insert(KeyText(shortcut));
    for (const TKeystroke& k : DefaultKeystrokes())
        working.insert(KeyText(QKeySequence(QKeyCombination(k.Shift, Qt::Key(k.Key)))));
    working.insert("Ctrl+E");  // the completion list, from the main window's key handler

    const struct {
        const char* where;
        std::string text;
    } texts[] = {{"the man page's KEYS", ManPageKeys()}, {"--help", TCommandLine::HelpText()}};
    for (const auto& t : texts) {
        const std::set<std::string> named = NamedKeys(t.text);
        EXPECT_FALSE(named.empty()) << t.where;
        for (const std::string& key : named) EXPECT_TRUE(working.count(key)) << t.where << " names " << key;
    }
}

TEST_F(MenuTextsTest, EachMenuGivesEachItemItsOwnAccessKey) {
    std::vector<std::pair<std::string, QList<QAction*>>> menus = {{"the menu bar", form->Menu->actions()}};
    for (const auto& [path, action] : items)
        if (action->menu() != nullptr) menus.push_back({path, action->menu()->actions()});
    for (const auto& [path, actions] : menus) {
        std::map<QChar, QString> taken;
        for (QAction* a : actions) {
            const QString caption = a->text();
            const qsizetype amp = QString(caption).replace("&&", "  ").indexOf('&');
            if (amp < 0 || amp + 1 >= caption.size()) continue;
            const QChar letter = caption[amp + 1].toLower();
            const auto [it, fresh] = taken.emplace(letter, caption);
            EXPECT_TRUE(fresh) << path << ": " << caption.toStdString() << " and " << it->second.toStdString()
                               << " share " << QString(letter).toStdString();
        }
    }
}

}  // namespace
}  // namespace orbelin
