// Coming back to where the reader was. The host keeps, for this book, the reading place:
// the history, the chapter on screen and its top line. It is saved each time the page waits
// for a key after a change, and written once the page is on the screen (the host state's
// quiet moment), so a closed terminal or a killed process loses at most the last move; F12
// on a text page goes back to the place the last run left.
#include <algorithm>

#include "platform/core/host_state.h"
#include "viewer/app/memv.h"
#include "viewer/app/reading_state.h"

namespace viewer {
namespace {

// F12 with no place kept (a first run, a book built anew, the state switched off or lost).
constexpr std::string_view kNoReadingKept =
    "Aucune lecture pr\x82"
    "c\x82"
    "dente de ce livre n'est gard\x82"
    "e";

}  // namespace

ReadingState MEMV::CurrentReadingState() const {
  ReadingState state;
  state.history.assign(history_.Left().begin(), history_.Left().end());
  // Over a note, the place is the page below it.
  const bool note = page_.Current().chapter.type == ChapterType::kNote;
  // A book that opens on a note has no page below it: its place is an empty one.
  static const PageView kNothingBelow;
  const PageView& below = page_.BelowNote() ? *page_.BelowNote() : kNothingBelow;
  const ChapterDescriptor& chapter = note ? below.chapter : page_.Current().chapter;
  const TextViewRecord& view = note ? below.view : page_.Current().view;
  state.page.name.Assign(chapter.name);
  state.page.topLineNumber = view.topLineNumber;
  state.page.horizontalOffset = view.horizontalOffset;
  return state;
}

void MEMV::LoadResumePoint() {
  if (resumeLoaded_) return;
  resumeLoaded_ = true;
  if (const auto bytes = machine_.HostState().Load()) resumePoint_ = DecodeReadingState(*bytes);
}

void MEMV::RememberReadingPlace() {
  platform::HostState& store = machine_.HostState();
  if (!store.Enabled()) return;
  std::vector<std::uint8_t> now = EncodeReadingState(CurrentReadingState());
  // The first page of a run is where every run starts, not a move: it replaces nothing.
  if (!rememberedAny_) {
    rememberedAny_ = true;
    remembered_ = std::move(now);
    return;
  }
  if (now == remembered_) return;
  // The store keeps the last run's place for F12 when this run's first write replaces it.
  store.Save(now);
  remembered_ = std::move(now);
}

void MEMV::ReturnToLastReading() {
  LoadResumePoint();
  std::optional<LookedUpChapter> found;
  if (resumePoint_) found = FindChapter(resumePoint_->page.name.View(), false);
  if (!found) {
    // Told over the page until a key; the page is then as it was.
    ScreenImage under{};
    dialogs_.memvMore.PushCursor();
    screen_.qvideo.CopyScreen(under, 0);
    dialogs_.memvMore.MessageBox('E', kNoReadingKept);
    screen_.qvideo.CopyScreen(under, 1);
    dialogs_.memvMore.PopCursor();
    return;
  }
  const ReadingState& state = *resumePoint_;
  TextViewRecord& view = page_.Current().view;
  history_.Replace(state.history);
  view.linkText.Assign(state.page.name);
  view.topLineNumber = state.page.topLineNumber;
  view.linkColumn = 0;
  view.linkRow = 0;
  ShowChapter(*found);
  view.horizontalOffset = state.page.horizontalOffset;
  screen_.qvideo.SetCursor(view.cursorColumn, view.cursorRow);
  page_.ShowPosition(view.currentLineNumber, view.lineCount);
  page_.SelectLink(false);
}

}  // namespace viewer
