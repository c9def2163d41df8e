// The page's command loop: one key at a time, moving keys acted on here, and an action code
// for the main loop when the reader leaves the page.
#include <utility>

#include "viewer/app/memv.h"
#include "viewer/document/line_markup.h"
#include "viewer/page/page_keys.h"

namespace viewer {
namespace {

constexpr std::string_view kHelpChapter = container::kHelpChapterName;
constexpr std::string_view kFunctionKeyNames[] = {"F2", "F3", "F4", "F5", "F6",
                                                  "F7", "F8", "F9", "F10"};

}  // namespace

void MEMV::FollowSelectedLink() {
  TextViewRecord& view = vars_.TextView;
  if (view.linkRow == 0) return;
  const LineNode* node = view.topNode;
  for (std::uint16_t i = 1; i < view.linkRow && node != nullptr && node->next != nullptr; ++i) {
    node = node->next;
  }
  if (node == nullptr) return;
  const std::span<const std::uint8_t> line = LineBytes(*node);
  const ChapterDescriptor& c = vars_.CurrentChapter;
  const LinkTarget target =
      FindLinkTarget(line, view.linkColumn, static_cast<std::uint8_t>(c.linkOpen),
                     static_cast<std::uint8_t>(c.linkClose));
  if (target.hidden) {
    const FixedString<264> name = target.name;
    GoToChapterName(name.View(), true);
  } else {
    const FixedString<82> name = view.linkText;
    GoToChapterName(name.View(), true);
  }
}

void MEMV::GoToChapterName(std::string_view name, bool message) {
  if (name.empty()) return;
  if (FindChapter(name, message, vars_.TextView.targetPosition)) {
    pageResult_ = page_action::kOpen;
  } else {
    pageResult_ = page_action::kNone;
    page_.RedrawPage();
  }
}

void MEMV::ReadPageKey(std::uint32_t& key) {
  key = 0;
  page_.ShowLineNumber(vars_.TextView.currentLineNumber);
  screen_.qvideo.HideCursor();
  while (key == 0) {
    std::uint16_t extended = 0;
    std::uint16_t code = 0;
    page_.WaitInputEvent(extended, code, MemvPage::InputArea::kPage);
    const PageKeyTranslation t = TranslatePageInput(extended != 0, code);
    if (t.toggleMonochrome) {
      // The page is drawn again in the other colours: a match's colour goes first.
      ClearFindMarks();
      page_.ToggleMonochrome();
    }
    key = t.key;
    screen_.qvideo.HideCursor();
  }
}

void MEMV::HandleMoveKey(std::uint32_t key) {
  switch (key) {
    case page_key::kEsc:
      pageResult_ = page_action::kBack;
      break;
    case page_key::kAltP:
      if (vars_.CurrentChapter.printAllowed) {
        print_.SetDestination("", PrintChooser::kReader);
        PrintChapterOnScreen();
        virtual_.ShowVirtualScreen();
      }
      break;
    case page_key::kHome:
      page_.GoToFirstLine();
      break;
    case page_key::kEnd:
      page_.GoToLastLine();
      break;
    case page_key::kDown:
      page_.LineDown(true, true);
      break;
    case page_key::kPgDn:
      page_.PageDown();
      break;
    case page_key::kUp:
      page_.LineUp(true);
      break;
    case page_key::kPgUp:
      page_.PageUp();
      break;
    case page_key::kLeft:
      page_.ScrollLeft();
      break;
    case page_key::kRight:
      page_.ScrollRight();
      break;
    default:
      break;
  }
}

void MEMV::DispatchTextPageKey(std::uint32_t key) {
  const ChapterDescriptor& c = vars_.CurrentChapter;
  // The keys that stand for a run of chapter names: F2-F10 and the printable characters.
  if (key >= page_key::kF2 && key <= page_key::kF10) {
    GoToChapterName(kFunctionKeyNames[key - page_key::kF2], false);
    return;
  }
  if (key >= page_key::kFirstChapterCharacter && key <= page_key::kLastChapterCharacter) {
    const char name[1] = {static_cast<char>(key)};
    GoToChapterName(std::string_view(name, 1), false);
    return;
  }
  switch (key) {
    case page_key::kAltX:
      pageResult_ = page_action::kQuit;
      break;
    case page_key::kEnter:
      FollowSelectedLink();
      break;
    case page_key::kTab:
      page_.SelectLink(false);
      break;
    case page_key::kBackTab:
      page_.SelectLink(true);
      break;
    case page_key::kF1:
      GoToChapterName(kHelpChapter, true);
      break;
    case page_key::kPreviousChapter: {
      const ChapterName previous = c.previous;
      GoToChapterName(previous.View(), true);
      break;
    }
    case page_key::kNextChapter: {
      const ChapterName next = c.next;
      GoToChapterName(next.View(), true);
      break;
    }
    case page_key::kCtrlHome:
      GoToChapterName(MemvVars::ContentsChapterName, true);
      if (pageResult_ == page_action::kOpen) pageResult_ = page_action::kOpenContents;
      break;
    case page_key::kCtrlPgDn:
      OpenKeywordList();
      break;
    case page_key::kCtrlPgUp:
      if (!history_.Empty()) OpenHistoryList();
      break;
    case page_key::kAltI:
      OpenChapterInfo();
      break;
    case page_key::kF12:
      ReturnToLastReading();
      break;
    default:
      HandleMoveKey(key);
      break;
  }
}

std::uint16_t MEMV::RunPage() {
  const ChapterDescriptor& c = vars_.CurrentChapter;
  // A chapter opened for a script: printed, or only loaded; either way straight back.
  if (const LoadPurpose purpose = page_.Purpose(); purpose != LoadPurpose::kShow) {
    if (c.type != 'E' && page_.ForceDisplay()) {
      dialogs_.memvMore.PushCursor();
      virtual_.ShowVirtualScreen();
      dialogs_.memvMore.PopCursor();
    }
    if (purpose == LoadPurpose::kPrint) PrintChapterOnScreen();
    return page_action::kBack;
  }
  std::uint32_t key = 0;
  // A chapter chosen from the book-wide find's list opens on its first match.
  const bool findOnOpen = std::exchange(findOnOpen_, false);
  if (findOnOpen && (c.type == 'T' || c.type == 'N')) FindOnOpenedPage();
  switch (c.type) {
    case 'T':
      for (;;) {
        pageResult_ = page_action::kNone;
        dialogs_.memvMore.PushCursor();
        virtual_.ShowVirtualScreen();
        dialogs_.memvMore.PopCursor();
        ShowFindNotice();
        RememberReadingPlace();
        ReadPageKey(key);
        ClearFindMarks();
        if (page_.ShiftHeld()) {
          if (key == page_key::kUp) key = page_key::kPreviousChapter;
          if (key == page_key::kDown) key = page_key::kNextChapter;
        }
        if (!DispatchFindKey(key)) DispatchTextPageKey(key);
        if (pageResult_ != page_action::kNone) return pageResult_;
        screen_.qvideo.HideCursor();
      }
    case 'N':
      // A note scrolls and closes; it has no links, chapter keys or quit key.
      do {
        pageResult_ = page_action::kNone;
        dialogs_.memvMore.PushCursor();
        virtual_.ShowVirtualScreen();
        dialogs_.memvMore.PopCursor();
        ShowFindNotice();
        ReadPageKey(key);
        ClearFindMarks();
        if (!DispatchFindKey(key)) HandleMoveKey(key);
      } while (pageResult_ == page_action::kNone);
      return pageResult_;
    case 'E':
      return RunChapterScript();
    default:
      return page_action::kBack;
  }
}

}  // namespace viewer
