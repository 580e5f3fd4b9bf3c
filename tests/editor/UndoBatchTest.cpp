// Many edits within lines in one step (Replace All, indenting) are packed into
// batches: walked both ways they give back every edit as it was made, and
// through the editor their Undo and Redo give back the text of each step,
// also when the step mixes them with edits over several lines.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/TmwCustomEdit.h"
#include "editor/UndoList.h"

namespace orbelin {
namespace {

struct TMade {
    TPoint from;
    std::string removed, inserted;
};

TEST(EditBatch, WalksBothWaysAndDropsTheNewest) {
    std::mt19937 rng(40);
    std::vector<TMade> made;
    TEditBatch batch;
    // Lines up and down, far apart and the same, columns small and large,
    // texts empty and up to the most a batch takes, bytes of every value.
    for (int i = 0; i < 3000; ++i) {
        TMade m;
        m.from.y = i % 7 == 0 ? static_cast<int>(rng() % 2000000000) + 1 : (i % 5 == 0 ? 1 : 1000 + i / 2);
        m.from.x = i % 11 == 0 ? static_cast<int>(rng()) & 0x7FFFFFFF : static_cast<int>(rng() % 80) + 1;
        const std::size_t total = rng() % (TEditBatch::kMaxTexts + 1);
        const std::size_t removed = total ? rng() % (total + 1) : 0;
        for (std::size_t k = 0; k < total; ++k) {
            char c = static_cast<char>(rng() % 256);
            if (c == '\n') c = 'n';
            (k < removed ? m.removed : m.inserted).push_back(c);
        }
        ASSERT_TRUE(TEditBatch::Fits(m.removed, m.inserted));
        batch.Reserve(m.removed.size() + m.inserted.size());
        batch.Add(m.from, m.removed, m.inserted);
        made.push_back(m);
    }
    EXPECT_FALSE(TEditBatch::Fits(std::string(150, 'a'), std::string(51, 'b')));
    EXPECT_FALSE(TEditBatch::Fits("a\nb", ""));
    auto same = [](const TEditBatch::TItem& item, const TMade& m) {
        return item.From == m.from && item.Removed == m.removed && item.Inserted == m.inserted;
    };
    while (!made.empty()) {
        ASSERT_EQ(batch.Count(), made.size());
        TEditBatch::TCursor c = batch.First();
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (i > 0) c = batch.Next(c);
            ASSERT_TRUE(same(batch.At(c), made[i])) << i;
        }
        c = batch.Last();
        for (std::size_t i = made.size(); i-- > 0;) {
            ASSERT_TRUE(same(batch.At(c), made[i])) << i;
            if (i > 0) c = batch.Previous(c);
        }
        // Rolled back a few at a time.
        for (int k = 0; k < 400 && !made.empty(); ++k) {
            batch.DropLast();
            made.pop_back();
        }
    }
    EXPECT_TRUE(batch.Empty());
}

std::vector<std::string> Lines(const TmwCustomEdit& e) {
    std::vector<std::string> lines;
    for (int y = 1; y <= e.LineCount(); ++y) lines.emplace_back(e.Line(y));
    return lines;
}

TEST(EditBatch, StepsOfManyEditsWithinLinesUndoAndRedoWhole) {
    TmwCustomEdit e;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "  DUP SWAP " + std::to_string(i) + (i % 9 ? "\n" : "\r\n");
    e.LoadFromBytes(text);
    std::mt19937 rng(7);
    std::vector<std::vector<std::string>> states{Lines(e)};
    for (int step = 0; step < 6; ++step) {
        {
            TmwCustomEdit::TEditGroup group(e);
            for (int i = 0; i < 2000; ++i) {
                const int y = static_cast<int>(rng() % static_cast<unsigned>(e.LineCount())) + 1;
                const int length = static_cast<int>(e.Line(y).size());
                const int x = static_cast<int>(rng() % static_cast<unsigned>(length + 1)) + 1;
                const int to = std::min(length + 1, x + static_cast<int>(rng() % 4));
                // As Replace All does: the stretch selected, then replaced;
                // now and then an edit over several lines, between the batches.
                const bool lines = i % 500 == 250;
                e.SetBlockBegin({x, y});
                e.SetBlockEnd(lines ? TPoint{1, std::min(e.LineCount(), y + 2)} : TPoint{to, y});
                e.SetSelText(lines ? "joined\nand split" : i % 3 ? "DROP" : "");
            }
        }
        states.push_back(Lines(e));
    }
    for (int k = 6; k > 0; --k) {
        e.Undo();
        ASSERT_EQ(Lines(e), states[static_cast<std::size_t>(k - 1)]) << k;
    }
    for (int k = 1; k <= 6; ++k) {
        e.Redo();
        ASSERT_EQ(Lines(e), states[static_cast<std::size_t>(k)]) << k;
    }
}

}  // namespace
}  // namespace orbelin
