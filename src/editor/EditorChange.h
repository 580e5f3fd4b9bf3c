#pragma once
// What changed in an editor, handed to every change handler once per operation.

namespace orbelin {

struct TEditorChange {
    enum : unsigned {
        chText = 1u << 0,        // lines FirstLine .. LastLine have new text
        chLineCount = 1u << 1,   // lines were inserted or deleted at FirstLine:
                                 // everything from FirstLine down has moved
        chCaret = 1u << 2,
        chSelection = 1u << 3,
        chScroll = 1u << 4,      // TopLine or LeftChar
        chMode = 1u << 5,        // insert / overwrite
        chReadOnly = 1u << 6,
        chBookmarks = 1u << 7,
        chTabWidth = 1u << 8,    // display columns of tabs changed
        chAttributes = 1u << 9,  // highlighter colours or styles: re-measure, repaint
        chHighLighter = 1u << 10, // another highlighter (or none): repaint everything
        chModified = 1u << 11,
        chAll = 0xFFFFFFFFu,     // a new document: repaint everything
    };
    unsigned What = 0;
    // Lines whose text changed (1-based, in the text after the change). The colours
    // of lines below LastLine may change as well when their start states change, so
    // a view repaints from FirstLine down whenever chText is set.
    int FirstLine = 0;
    int LastLine = 0;
};

}  // namespace orbelin
