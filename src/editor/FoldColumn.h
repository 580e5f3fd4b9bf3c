#pragma once
// What the view's fold column needs from outside the editor: which lines open
// a block that can fold, and what a click on a line's sign does. The folding
// layer answers (it knows the program's structure); the view draws the signs
// of the lines it paints (a folded block's sign comes from the core's folds)
// and hands clicks over. Without a provider the column shows folded blocks
// only, and a click there unfolds.

namespace orbelin {

class TFoldProvider {
public:
    virtual ~TFoldProvider() = default;
    // Whether line leaves a block open at its end (the sign of an unfolded block).
    virtual bool OpensBlock(int line) = 0;
    // The click on line's sign: folds or unfolds.
    virtual void ToggleFold(int line) = 0;
};

}  // namespace orbelin
