#include "editor/TmwCustomEdit.h"

namespace orbelin {

TmwCustomEdit::TmwCustomEdit() : undo_(10), redo_(10) {}
TmwCustomEdit::~TmwCustomEdit() = default;

}  // namespace orbelin
