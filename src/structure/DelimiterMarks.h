#pragma once
// TDelimiterMarks: the marks an editor view shows around the caret. With the
// caret on or directly after a delimiter, it and its partner get a box of
// kPartnerColor; a delimiter without a partner gets kUnpartneredColor; when the
// partner lies more than kPartnerSearchLines away nothing is marked.
//
// The marks are worked out once after each change of the text or the caret (it
// listens to the editor), at the first paint that asks, so neither typing nor
// painting pays more than one look at the caret line unless the caret stands at
// a delimiter.

#include <cstdint>

#include "editor/LineMarks.h"
#include "structure/EditorTokenSource.h"
#include "structure/StructureCheck.h"

namespace orbelin {

class TDelimiterMarks final : public TLineMarkProvider {
public:
    static constexpr TColor kPartnerColor = 0x00FFE0A0;      // light blue
    static constexpr TColor kUnpartneredColor = 0x00A8A8FF;  // light red

    // The editor must outlive the marks.
    explicit TDelimiterMarks(TmwCustomEdit& editor);
    ~TDelimiterMarks() override;
    TDelimiterMarks(const TDelimiterMarks&) = delete;
    TDelimiterMarks& operator=(const TDelimiterMarks&) = delete;

    void LineMarks(int first, int last, std::vector<TLineMark>& marks) override;
    // The delimiter at the caret and its partner, as of now.
    const TPartner& Partner();

private:
    TmwCustomEdit& editor_;
    TEditorTokenSource source_;
    std::uint64_t handlerId_ = 0;
    bool stale_ = true;
    TPartner partner_;
};

}  // namespace orbelin
