// The attribute table, its change notification, and what the component offers
// its hosts besides tokens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "highlighter/HighlighterErrors.h"
#include "highlighter/TktRPLsyn.h"

namespace orbelin::test {
namespace {

// Counts how often each registered host hears of a change.
class AttributesTest : public ::testing::Test {
protected:
    // Each of the two hosts captures a reference to its own slot in calls, so a test can check
    // that every host heard a change, and heard it only once.
    void SetUp() override {
        for (int& count : calls) {
            hl.AddHost([&count](TmwCustomHighLighter&) { ++count; });
        }
    }
    TktRPLsyn hl;
    int calls[2] = {0, 0};
};

TEST_F(AttributesTest, TableHasNineAttributesWithTheirNames) {
    const char* names[] = {"asm key", "asm", "asm comment", "rpl key", "rpl", "rpl comment", "null", "space", "string"};
    ASSERT_EQ(hl.AttributeCount(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const TmwHighLightAttributes* a = hl.AttributeAt(i);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->DisplayName(), names[i]);
    }
    // Indices outside 0 to 8 return null rather than failing.
    EXPECT_EQ(hl.AttributeAt(9), nullptr);
    EXPECT_EQ(hl.AttributeAt(-1), nullptr);

    // The published properties are the entries of their kinds; "null" has none.
    EXPECT_EQ(&hl.AsmKey(), hl.AttributeAt(tkAsmKey));
    EXPECT_EQ(&hl.Space(), hl.AttributeAt(tkSpace));
    EXPECT_EQ(&hl.StringTxt(), hl.AttributeAt(tkStringTxt));
    // Every name in kPublishedAttributes must resolve to an attribute, while the "null" entry is
    // in the table but has no published name.
    for (const char* name : TktRPLsyn::kPublishedAttributes) EXPECT_NE(hl.PublishedAttribute(name), nullptr);
    EXPECT_EQ(hl.PublishedAttribute("RplComment"), &hl.RplComment());
    EXPECT_EQ(hl.PublishedAttribute("null"), nullptr);
}

TEST_F(AttributesTest, OnlyRealChangesNotifyEveryHostOnce) {
    TmwHighLightAttributes& a = hl.AsmKey();
    // These three values equal the entry's defaults, so the setters find nothing to change and
    // notify no host.
    a.SetForeground(clWindowText);
    a.SetBackground(clWindow);
    a.SetStyle(0);
    EXPECT_EQ(calls[0] + calls[1], 0) << "equal values notify nobody";

    a.SetForeground(clGreen);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    // Three real changes in all: the foreground above, this background and the style below, so
    // each counter ends at 3.
    hl.Space().SetBackground(clBlue);
    hl.StringTxt().SetStyle(fsBold | fsItalic);
    EXPECT_EQ(calls[0], 3);
    EXPECT_EQ(calls[1], 3);
}

TEST_F(AttributesTest, WritingAPropertyCopiesQuietly) {
    TmwHighLightAttributes source("custom");
    source.SetForeground(clMaroon);
    source.SetBackground(clGreen);
    source.SetStyle(fsUnderline);
    // SetAsmKey copies the display name, both colours and the style from source without notifying
    // any host, so both counters stay at 0.
    hl.SetAsmKey(source);
    EXPECT_EQ(hl.AsmKey().DisplayName(), "custom");
    EXPECT_EQ(hl.AsmKey().Foreground(), clMaroon);
    EXPECT_EQ(hl.AsmKey().Background(), clGreen);
    EXPECT_EQ(hl.AsmKey().Style(), fsUnderline);
    EXPECT_EQ(calls[0] + calls[1], 0);

    // The copy keeps the table entry's own handler, not the source's.
    hl.AsmKey().SetStyle(fsBold);
    EXPECT_EQ(calls[0], 1);

    // A copy taken out of the table is detached from the hosts.
    TmwHighLightAttributes copy = hl.AsmKey();
    copy.SetForeground(clBlue);
    copy = hl.RplKey();
    copy.SetStyle(fsItalic);
    EXPECT_EQ(copy.DisplayName(), "rpl key");
    EXPECT_EQ(calls[0], 1);
}

TEST_F(AttributesTest, RemovedHostHearsNothing) {
    // The extra host hears the first change, to bold, but not the second, back to 0, which still
    // reaches the fixture hosts, so calls[0] is 2.
    int late = 0;
    const auto id = hl.AddHost([&late](TmwCustomHighLighter&) { ++late; });
    hl.RplKey().SetStyle(fsBold);
    hl.RemoveHost(id);
    hl.RplKey().SetStyle(0);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(calls[0], 2);
}

TEST_F(AttributesTest, HostMayLetGoWhileBeingNotified) {
    TmwCustomHighLighter::THostId id = 0;
    int heard = 0;
    // The host removes itself inside its own notice, so it hears only the first of the two
    // changes, and the fixture hosts still hear both.
    id = hl.AddHost([&](TmwCustomHighLighter& h) {
        ++heard;
        h.RemoveHost(id);
    });
    hl.RplTxt().SetForeground(clBlue);
    hl.RplTxt().SetForeground(clGreen);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(calls[0], 2);
}

// A host that keeps a pointer learns when the highlighter goes, once; a host
// that let go before hears nothing, and may let go while being told.
TEST(HighLighterDestroyNotice, HostsHearOnceWhenTheHighlighterGoes) {
    int gone = 0, removed = 0, selfRemoving = 0;
    {
        TktRPLsyn dying;
        // The notices fire as dying leaves its scope. The entry removed beforehand is never
        // called, and the self-removing entry calls Remove and RemoveHost on the object that is
        // being destroyed.
        dying.DestroyNotice().Add([&gone] { ++gone; });
        const auto id = dying.DestroyNotice().Add([&removed] { ++removed; });
        dying.DestroyNotice().Remove(id);
        TDestroyNotice::TId self = 0;
        TmwCustomHighLighter* seen = &dying;
        self = dying.DestroyNotice().Add([&] {
            ++selfRemoving;
            seen->DestroyNotice().Remove(self);
            seen->RemoveHost(0);
        });
    }
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(selfRemoving, 1);
}

TEST_F(AttributesTest, CopyAttributesFromAnotherInstance) {
    TktRPLsyn source;
    source.RplKeys().Add("DUP");
    source.SetBaseRange(rsASM);
    source.AsmKey().SetForeground(clGreen);
    source.AsmKey().SetStyle(fsBold);
    source.StringTxt().SetForeground(clMaroon);
    // This background differs from the source's default, so the copy sets it back to clWindow. The
    // four changes are AsmKey foreground, AsmKey style, StringTxt foreground and RplTxt
    // background, one notice each per host.
    hl.RplTxt().SetBackground(clBlue);  // differs from the source's default: copied back
    const int before = calls[0];

    hl.CopyAttributesFrom(source);
    EXPECT_EQ(hl.AsmKey().Foreground(), clGreen);
    EXPECT_EQ(hl.AsmKey().Style(), fsBold);
    EXPECT_EQ(hl.StringTxt().Foreground(), clMaroon);
    EXPECT_EQ(hl.RplTxt().Background(), clWindow);
    EXPECT_EQ(calls[0] - before, 4) << "one notice per real change, through the setters";
    EXPECT_EQ(calls[1] - before, 4);

    // Only attribute values are copied. Keywords, the base range and the display names stay as
    // they were.
    EXPECT_TRUE(hl.RplKeys().Empty());
    EXPECT_EQ(hl.BaseRange(), rsRPL);
    EXPECT_EQ(hl.AsmKey().DisplayName(), "asm key");
}

// A minimal highlighter with no attributes and its own class name, used to show that copying
// between different kinds is refused.
class OtherHighLighter : public TmwCustomHighLighter {
public:
    const char* ClassName() const override { return "TOtherSyn"; }
    std::string SyntaxName() const override { return "other"; }
    int AttributeCount() const override { return 0; }
    TmwHighLightAttributes* AttributeAt(int) override { return nullptr; }
    bool AtLineEnd() const override { return true; }
    int LineState() const override { return 0; }
    std::string CurrentTokenText() const override { return {}; }
    TmwHighLightAttributes* CurrentTokenAttribute() override { return nullptr; }
    int CurrentTokenKind() const override { return 0; }
    int CurrentTokenStart() const override { return 0; }
    int CurrentTokenLength() const override { return 0; }
    void Advance() override {}
    void StartLine(const std::string&, int) override {}
    void RestoreState(int) override {}
    void ResetState() override {}
};

TEST_F(AttributesTest, CopyAttributesFromAnotherKindIsRefused) {
    OtherHighLighter other;
    hl.AsmKey().SetForeground(clGreen);
    const int before = calls[0];
    try {
        hl.CopyAttributesFrom(other);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The message names both class names. Neither the refused copy nor the null source changes
        // an attribute or notifies a host.
        EXPECT_STREQ(e.what(), "Cannot assign a TOtherSyn to a TktRPLsyn");
    }
    EXPECT_THROW(hl.CopyAttributesFrom(nullptr), EConvertError);
    EXPECT_EQ(hl.AsmKey().Foreground(), clGreen);
    EXPECT_EQ(calls[0], before);
}

TEST_F(AttributesTest, WhatTheComponentOffersItsHosts) {
    // Printable punctuation such as '!' and byte 255 count as word characters, while space and tab
    // do not.
    EXPECT_TRUE(hl.IsWordCharacter('!'));
    EXPECT_TRUE(hl.IsWordCharacter(255));
    EXPECT_FALSE(hl.IsWordCharacter(' '));
    EXPECT_FALSE(hl.IsWordCharacter('\t'));

    int raised = 0;
    // The token handler is stored and reported by OnToken, yet scanning a whole line never calls
    // it.
    hl.SetOnToken([&raised](TmwCustomHighLighter&, TtkTokenKind, const std::string&, int) { ++raised; });
    hl.ResetState();
    hl.StartLine("DUP", 0);
    while (!hl.AtLineEnd()) hl.Advance();
    EXPECT_TRUE(hl.OnToken());
    EXPECT_EQ(raised, 0) << "the event is stored, never raised";
}

}  // namespace
}  // namespace orbelin::test
