// The page's command loop: one key at a time, moving keys acted on here, and an action code
// for the main loop when the reader leaves the page.
#include <utility>

#include "viewer/app/memv.h"
#include "viewer/document/line_markup.h"
#include "viewer/page/page_keys.h"

namespace viewer {
namespace {

constexpr std::string_view kHelpChapter = container::kHelpChapterName;
// Indexed by the distance from kF2, so the order must match the key codes: kF2 + 3 gives "F5".
constexpr std::string_view kFunctionKeyNames[] = {"F2", "F3", "F4", "F5", "F6",
                                                  "F7", "F8", "F9", "F10"};

}  // namespace

void MEMV::FollowSelectedLink() {
  TextViewRecord& view = page_.Current().view;
  if (view.linkRow == 0) return;
  const LineNode* node = view.topNode;
  for (std::uint16_t i = 1; i < view.linkRow && node != nullptr && node->next != nullptr; ++i) {
    node = node->next;
  }
  if (node == nullptr) return;
  const std::span<const std::uint8_t> line = LineBytes(*node);
  const ChapterDescriptor& c = page_.Current().chapter;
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
  if (std::optional<LookedUpChapter> found = FindChapter(name, message)) {
    pending_ = std::move(*found);
    pageResult_ = page_action::kOpen;
  } else {
    pageResult_ = page_action::kNone;
    page_.RedrawPage();
  }
}

Key MEMV::ReadPageKey() {
  page_.ShowLineNumber(page_.Current().view.currentLineNumber);
  screen_.qvideo.HideCursor();
  for (;;) {
    const Key key = page_.WaitInputEvent(MemvPage::InputArea::kPage);
    if (key == Key::kAltF1) {
      // The page is drawn again in the other colours: a match's colour goes first.
      LeaveFindUnless(key);
      page_.ToggleMonochrome();
    }
    screen_.qvideo.HideCursor();
    if (IsPageKey(key)) return key;
  }
}

void MEMV::HandleMoveKey(Key key) {
  switch (key) {
    case Key::kEsc:
      pageResult_ = page_action::kBack;
      break;
    case Key::kAltP:
      if (page_.Current().chapter.printAllowed) {
        print_.SetDestination("", PrintChooser::kReader);
        PrintChapterOnScreen();
        virtual_.ShowVirtualScreen(page_.Current());
      }
      break;
    case Key::kHome:
      page_.GoToFirstLine();
      break;
    case Key::kEnd:
      page_.GoToLastLine();
      break;
    case Key::kDown:
      page_.LineDown(true, true);
      break;
    case Key::kPgDn:
      page_.PageDown();
      break;
    case Key::kUp:
      page_.LineUp(true);
      break;
    case Key::kPgUp:
      page_.PageUp();
      break;
    case Key::kLeft:
      page_.ScrollLeft();
      break;
    case Key::kRight:
      page_.ScrollRight();
      break;
    default:
      break;
  }
}

void MEMV::DispatchTextPageKey(Key key) {
  const ChapterDescriptor& c = page_.Current().chapter;
  // The keys that stand for a run of chapter names: F2-F10 and the printable characters.
  if (const int n = FunctionKeyNumber(key); n >= 2 && n <= 10) {
    GoToChapterName(kFunctionKeyNames[n - 2], false);
    return;
  }
  if (IsChapterCharacter(key)) {
    const char name[1] = {static_cast<char>(CodeOf(key))};
    GoToChapterName(std::string_view(name, 1), false);
    return;
  }
  switch (key) {
    case Key::kAltX:
      pageResult_ = page_action::kQuit;
      break;
    case Key::kEnter:
      FollowSelectedLink();
      break;
    case Key::kTab:
      page_.SelectLink(false);
      break;
    case Key::kShiftTab:
    case Key::kBackspace:
      page_.SelectLink(true);
      break;
    case Key::kF1:
      GoToChapterName(kHelpChapter, true);
      break;
    case Key::kPreviousChapter: {
      const ChapterName previous = c.previous;
      GoToChapterName(previous.View(), true);
      break;
    }
    case Key::kNextChapter: {
      const ChapterName next = c.next;
      GoToChapterName(next.View(), true);
      break;
    }
    case Key::kCtrlHome:
      GoToChapterName(container::kContentsChapterName, true);
      if (pageResult_ == page_action::kOpen) pageResult_ = page_action::kOpenContents;
      break;
    case Key::kCtrlPgDn:
      OpenKeywordList();
      break;
    case Key::kCtrlPgUp:
      if (!history_.Empty()) OpenHistoryList();
      break;
    case Key::kAltI:
      OpenChapterInfo();
      break;
    case Key::kF12:
      ReturnToLastReading();
      break;
    default:
      HandleMoveKey(key);
      break;
  }
}

std::uint16_t MEMV::RunPage() {
  const ChapterDescriptor& c = page_.Current().chapter;
  // A chapter opened for a script: printed, or only loaded; either way straight back.
  if (const LoadPurpose purpose = page_.Purpose(); purpose != LoadPurpose::kShow) {
    if (c.type != ChapterType::kScript && page_.ForceDisplay()) {
      dialogs_.memvMore.PushCursor();
      virtual_.ShowVirtualScreen(page_.Current());
      dialogs_.memvMore.PopCursor();
    }
    if (purpose == LoadPurpose::kPrint) PrintChapterOnScreen();
    return page_action::kBack;
  }
  // A chapter chosen from the book-wide find's list opens on the line the list showed.
  findShown_ = false;
  const std::uint32_t findOnOpenLine = std::exchange(findOnOpenLine_, 0);
  if (findOnOpenLine != 0 && (c.type == ChapterType::kText || c.type == ChapterType::kNote))
    FindOnOpenedPage(findOnOpenLine);
  switch (c.type) {
    case ChapterType::kText:
      for (;;) {
        pageResult_ = page_action::kNone;
        dialogs_.memvMore.PushCursor();
        virtual_.ShowVirtualScreen(page_.Current());
        dialogs_.memvMore.PopCursor();
        ShowFindNotice();
        RememberReadingPlace();
        Key key = ReadPageKey();
        if (page_.ShiftHeld()) {
          if (key == Key::kUp) key = Key::kPreviousChapter;
          if (key == Key::kDown) key = Key::kNextChapter;
        }
        LeaveFindUnless(key);
        if (!DispatchFindKey(key)) DispatchTextPageKey(key);
        if (pageResult_ != page_action::kNone) return pageResult_;
        MarkFindAfterKey();
        screen_.qvideo.HideCursor();
      }
    case ChapterType::kNote:
      // A note scrolls and closes; it has no links, chapter keys or quit key.
      do {
        pageResult_ = page_action::kNone;
        dialogs_.memvMore.PushCursor();
        virtual_.ShowVirtualScreen(page_.Current());
        dialogs_.memvMore.PopCursor();
        ShowFindNotice();
        const Key key = ReadPageKey();
        LeaveFindUnless(key);
        if (!DispatchFindKey(key)) HandleMoveKey(key);
        MarkFindAfterKey();
      } while (pageResult_ == page_action::kNone);
      return pageResult_;
    case ChapterType::kScript:
      return RunChapterScript();
    default:
      return page_action::kBack;
  }
}

}  // namespace viewer
