// The main loop: the page returns an action, and the loop opens the chapter looked up, goes
// back through the history (or closes a note), or asks whether to quit.
#include "viewer/app/memv.h"
#include "viewer/page/link_marks.h"

namespace viewer {
namespace {

constexpr std::string_view kIntroductionChapter = container::kIntroductionChapterName;

void ResetReadingPlace(TextViewRecord& view) {
  view.topLineNumber = 1;
  view.linkColumn = 0;
  view.linkRow = 0;
  view.horizontalOffset = 0;
  view.scriptResumeLine = 0;
}

}  // namespace

void MEMV::RunViewer() {
  page_.Current().window.buttons = false;
  HistoryEntry contents;
  contents.name.Assign(container::kContentsChapterName);
  contents.topLineNumber = 1;
  history_.SetContents(contents);
  if (const std::optional<LookedUpChapter> contents =
          FindChapter(container::kContentsChapterName, true)) {
    contents_ = *contents;
    TextViewRecord& view = page_.Current().view;
    ResetReadingPlace(view);
    if (const std::optional<LookedUpChapter> introduction =
            FindChapter(kIntroductionChapter, false)) {
      ShowChapter(*introduction);
    } else {
      ShowChapter(FindContents());
    }
    screen_.qvideo.SetCursor(view.cursorColumn, view.cursorRow);
    page_.SelectLink(false);
    MainLoop();
  }
  screen_.souris.SetPointerVisible(false);
}

void MEMV::MainLoop() {
  for (;;) {
    page_.ShowPosition(page_.Current().view.currentLineNumber, page_.Current().view.lineCount);
    const std::uint16_t code = RunPage();
    switch (code) {
      case page_action::kOpen:
        OpenPendingChapter(LoadPurpose::kShow);
        break;
      case page_action::kOpenContents:
        OpenPendingChapter(LoadPurpose::kShow);
        history_.CutTo(0);
        break;
      case page_action::kOpenForPrint:
        OpenPendingChapter(LoadPurpose::kPrint);
        break;
      case page_action::kOpenAndReturn:
        OpenPendingChapter(LoadPurpose::kReturnToScript);
        break;
      case page_action::kBack:
        GoBack();
        break;
      case page_action::kQuit:
        if (AskQuit()) return;
        break;
      default:
        break;
    }
    dialogs_.fonction.FlushKeyboard();
  }
}

void MEMV::SetMouseLimitsToScreen() {
  screen_.souris.SetHorizontalLimits(0, 639);
  screen_.souris.SetVerticalLimits(0, 199);
}

bool MEMV::AskQuit() {
  screen_.grafik.DrawBox(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
  screen_.grafik.WriteAt("     Voulez-vous quitter ?     ", 13, 24, 0x7F);
  screen_.grafik.WriteAt("[O]ui       [N]on", 14, 31, 0x70);
  screen_.grafik.WriteAt("N", 14, 44, 0x7F);
  if (screen_.souris.MousePresent) {
    // The pointer stays on the answer row of the box.
    screen_.souris.SetHorizontalLimits(160, 464);
    screen_.souris.SetVerticalLimits(96, 104);
  }
  dialogs_.fonction.FlushKeyboard();
  const char answer = dialogs_.fonction.AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N');
  if (answer == 'O') {
    dialogs_.fonction.FlushKeyboard();
    screen_.grafik.WriteAt("     Un instant S.V.P.....     ", 13, 24, 0x7F);
    screen_.grafik.WriteAt(" Je fais le m\x82nage en m\x82moire. ", 14, 24, 0x7F);
    page_.Current().ClearText();  // the chain is gone; nothing may point into it any more
    if (screen_.souris.MousePresent) SetMouseLimitsToScreen();
    return true;
  }
  if (screen_.souris.MousePresent) SetMouseLimitsToScreen();
  return false;
}

void MEMV::OpenPendingChapter(LoadPurpose purpose) {
  // The purpose holds for the trip: the load, the page's turn and the way back.
  page_.SetLoadPurpose(purpose);
  TextViewRecord& view = page_.Current().view;
  if (pending_.entry.type == ChapterType::kNote) {
    // A note is drawn over the page it was opened from; that page's whole state is kept.
    page_.PutPageBelowNote();
    ResetReadingPlace(view);
    ShowChapter(pending_);
    return;
  }
  HistoryEntry left;
  left.topLineNumber = view.topLineNumber;
  left.linkColumn = view.linkColumn;
  left.linkRow = view.linkRow;
  left.horizontalOffset = view.horizontalOffset;
  left.scriptResumeLine = view.scriptResumeLine;
  left.name.Assign(page_.Current().chapter.name);
  history_.Push(left);
  ResetReadingPlace(view);
  ShowChapter(pending_);
  if (page_.Current().chapter.type != ChapterType::kScript) {
    screen_.qvideo.SetCursor(page_.Current().window.left, page_.Current().window.top);
    page_.ShowPosition(view.currentLineNumber, view.lineCount);
    page_.RedrawPage();
    page_.SelectLink(false);
  }
}

void MEMV::GoBack() {
  TextViewRecord& view = page_.Current().view;
  if (page_.Current().chapter.type == ChapterType::kNote) {
    page_.ReturnToPageBelowNote();
    // A scripted page's screen is what its script draws, not its lines: the script goes on
    // over the note.
    if (page_.Current().chapter.type != ChapterType::kScript) page_.RedrawPage();
  } else if (history_.Empty()) {
    ResetReadingPlace(view);
    ShowChapter(FindContents());
    page_.RedrawPage();
    page_.SelectLink(false);
  } else {
    const HistoryEntry e = history_.Entry(history_.Depth());
    view.linkText.Assign(e.name);
    view.topLineNumber = e.topLineNumber;
    view.linkColumn = e.linkColumn;
    view.linkRow = e.linkRow;
    view.scriptResumeLine = e.scriptResumeLine;
    const FixedString<82> name = view.linkText;
    if (const std::optional<LookedUpChapter> left = FindChapter(name.View(), true)) {
      ShowChapter(*left);
      view.horizontalOffset = e.horizontalOffset;
      if (view.linkColumn > 0) {
        page_.SelectLink(false);
        page_.SelectLink(true);
      }
    } else {
      // The chapter is gone from the book: the contents take its place.
      ResetReadingPlace(view);
      view.cursorColumn = page_.Current().window.left;
      view.cursorRow = page_.Current().window.top;
      ShowChapter(FindContents());
    }
    screen_.qvideo.SetCursor(view.cursorColumn, view.cursorRow);
    history_.CutTo(history_.Depth() - 1);
    page_.ShowPosition(view.currentLineNumber, view.lineCount);
    if (view.linkRow != 0) {
      page_.RecolourLink(CellOffset(view.linkRow, view.linkColumn),
                         static_cast<std::uint8_t>(page_.Current().chapter.selectedLinkAttribute));
    }
  }
  page_.SetLoadPurpose(LoadPurpose::kShow);
}

}  // namespace viewer
