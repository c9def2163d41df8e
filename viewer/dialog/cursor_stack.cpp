// MemvMore's cursor stack: slots 1 to 10, slot 0 never written.
#include "viewer/dialog/memv_more.h"

namespace viewer {

namespace {
constexpr std::uint16_t kStackSlots = 10;
}  // namespace

void MemvMore::PushCursor() {
  CursorStack& stack = cursors_;
  // Past the tenth level the depth still counts, so that every level below stays paired
  // with its own PopCursor; the position itself has no slot and is not kept.
  if (stack.depth == UINT16_MAX) return;
  ++stack.depth;
  if (stack.depth > kStackSlots) return;
  const Qvideo::CursorPosition cursor = screen_.qvideo.GetCursor();
  stack.savedColumns[stack.depth] = cursor.column;
  stack.savedRows[stack.depth] = cursor.row;
}

void MemvMore::PopCursor() {
  CursorStack& stack = cursors_;
  if (stack.depth == 0) return;  // nothing saved: the cursor stays
  if (stack.depth <= kStackSlots) {
    screen_.qvideo.SetCursor(stack.savedColumns[stack.depth], stack.savedRows[stack.depth]);
  }
  --stack.depth;
}

}  // namespace viewer
