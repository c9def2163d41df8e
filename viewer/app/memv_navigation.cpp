// The main loop: the page returns an action, and the loop opens the chapter looked up, goes
// back through the history (or closes a note), or asks whether to quit.
#include "viewer/app/history.h"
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
  vars_.PageWindow.buttons = false;
  HistoryEntry& contents = vars_.History[0];
  contents = HistoryEntry{};
  contents.name.Assign(MemvVars::ContentsChapterName);
  contents.topLineNumber = 1;
  if (FindChapter(MemvVars::ContentsChapterName, true, vars_.ContentsPosition)) {
    TextViewRecord& view = vars_.TextView;
    view.head = nullptr;
    ResetReadingPlace(view);
    if (FindChapter(kIntroductionChapter, false, vars_.IntroPosition)) {
      ShowChapter(vars_.IntroPosition);
    } else {
      vars_.LastLookupFound =
          FindChapter(MemvVars::ContentsChapterName, false, vars_.ContentsPosition);
      ShowChapter(vars_.ContentsPosition);
    }
    qvideo_.SetCursor(view.cursorColumn, view.cursorRow);
    page_.SelectLink(false);
    vars_.LoadAndReturn = false;
    vars_.LoadForPrint = false;
    vars_.ForceDisplay = false;
    MainLoop();
  }
  souris_.SetPointerVisible(false);
}

void MEMV::MainLoop() {
  for (;;) {
    page_.ShowPosition(vars_.TextView.currentLineNumber, vars_.TextView.lineCount);
    const std::uint16_t code = RunPage();
    switch (code) {
      case page_action::kOpen:
        OpenPendingChapter();
        break;
      case page_action::kOpenContents:
        OpenPendingChapter();
        vars_.HistoryDepth = 0;
        break;
      case page_action::kOpenForPrint:
        vars_.LoadForPrint = true;
        OpenPendingChapter();
        break;
      case page_action::kOpenAndReturn:
        vars_.LoadAndReturn = true;
        OpenPendingChapter();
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
    fonction_.FlushKeyboard();
  }
}

void MEMV::SetMouseLimitsToScreen() {
  souris_.SetHorizontalLimits(0, 639);
  souris_.SetVerticalLimits(0, 199);
}

bool MEMV::AskQuit() {
  grafik_.DrawBox(12, 20, 4, 41, 0x7F, 0x70, 0x70, 1, 1);
  grafik_.WriteAt("     Voulez-vous quitter ?     ", 13, 24, 0x7F);
  grafik_.WriteAt("[O]ui       [N]on", 14, 31, 0x70);
  grafik_.WriteAt("N", 14, 44, 0x7F);
  if (souris_.MousePresent) {
    // The pointer stays on the answer row of the box.
    souris_.SetHorizontalLimits(160, 464);
    souris_.SetVerticalLimits(96, 104);
  }
  fonction_.FlushKeyboard();
  const char answer = fonction_.AskChoice(14, 32, 14, 44, 0x7F, 0x70, 'O', 'N');
  if (answer == 'O') {
    fonction_.FlushKeyboard();
    grafik_.WriteAt("     Un instant S.V.P.....     ", 13, 24, 0x7F);
    grafik_.WriteAt(" Je fais le m\x82nage en m\x82moire. ", 14, 24, 0x7F);
    FreeText();
    ResetText();  // the chain is gone; nothing may point into it any more
    if (souris_.MousePresent) SetMouseLimitsToScreen();
    return true;
  }
  if (souris_.MousePresent) SetMouseLimitsToScreen();
  return false;
}

void MEMV::OpenPendingChapter() {
  TextViewRecord& view = vars_.TextView;
  if (vars_.PendingChapter.type == ChapterType::kNote) {
    // A note is drawn over the page it was opened from; that page's whole state is kept.
    vars_.SavedTextView = view;
    vars_.SavedPageWindow = vars_.PageWindow;
    vars_.SavedChapter = vars_.CurrentChapter;
    ResetReadingPlace(view);
    ShowChapter(view.targetPosition);
    return;
  }
  HistoryEntry left;
  left.topLineNumber = view.topLineNumber;
  left.linkColumn = view.linkColumn;
  left.linkRow = view.linkRow;
  left.horizontalOffset = view.horizontalOffset;
  left.scriptResumeLine = view.scriptResumeLine;
  left.name.Assign(vars_.CurrentChapter.name);
  PushHistory(vars_.History, vars_.HistoryDepth, left);
  ResetReadingPlace(view);
  ShowChapter(view.targetPosition);
  if (vars_.CurrentChapter.type != ChapterType::kScript) {
    qvideo_.SetCursor(vars_.PageWindow.left, vars_.PageWindow.top);
    page_.ShowPosition(view.currentLineNumber, view.lineCount);
    page_.RedrawPage();
    page_.SelectLink(false);
  }
}

void MEMV::GoBack() {
  TextViewRecord& view = vars_.TextView;
  if (vars_.CurrentChapter.type == ChapterType::kNote) {
    FreeText();
    ResetText();
    view = vars_.SavedTextView;
    vars_.PageWindow = vars_.SavedPageWindow;
    vars_.CurrentChapter = vars_.SavedChapter;
    // A scripted page's screen is what its script draws, not its lines: the script goes on
    // over the note.
    if (vars_.CurrentChapter.type != ChapterType::kScript) page_.RedrawPage();
  } else if (vars_.HistoryDepth == 0) {
    ResetReadingPlace(view);
    vars_.LastLookupFound =
        FindChapter(MemvVars::ContentsChapterName, false, vars_.ContentsPosition);
    ShowChapter(vars_.ContentsPosition);
    page_.RedrawPage();
    page_.SelectLink(false);
  } else {
    const HistoryEntry e = vars_.History[vars_.HistoryDepth];
    view.linkText.Assign(e.name);
    view.topLineNumber = e.topLineNumber;
    view.linkColumn = e.linkColumn;
    view.linkRow = e.linkRow;
    view.scriptResumeLine = e.scriptResumeLine;
    const FixedString<82> name = view.linkText;
    if (FindChapter(name.View(), true, view.targetPosition)) {
      ShowChapter(view.targetPosition);
      view.horizontalOffset = e.horizontalOffset;
      if (view.linkColumn > 0) {
        page_.SelectLink(false);
        page_.SelectLink(true);
      }
    } else {
      // The chapter is gone from the book: the contents take its place.
      ResetReadingPlace(view);
      view.cursorColumn = vars_.PageWindow.left;
      view.cursorRow = vars_.PageWindow.top;
      vars_.LastLookupFound =
          FindChapter(MemvVars::ContentsChapterName, false, vars_.ContentsPosition);
      ShowChapter(vars_.ContentsPosition);
    }
    qvideo_.SetCursor(view.cursorColumn, view.cursorRow);
    --vars_.HistoryDepth;
    page_.ShowPosition(view.currentLineNumber, view.lineCount);
    if (view.linkRow != 0) {
      page_.RecolourLink(CellOffset(view.linkRow, view.linkColumn),
                         static_cast<std::uint8_t>(vars_.CurrentChapter.selectedLinkAttribute));
    }
  }
  vars_.LoadAndReturn = false;
  vars_.LoadForPrint = false;
}

}  // namespace viewer
