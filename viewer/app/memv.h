// MEMV: the viewer's spine. Startup and shutdown (memv_start.cpp), the main loop with its
// history and notes (memv_navigation.cpp) and the page's command loop
// (memv_page_commands.cpp). The page window and the mouse are its page procedures
// (MemvPage), the book look-up and loading its document procedures (MemvDocument).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/pc.h"
#include "viewer/app/reading_state.h"
#include "viewer/dialog/dialogs.h"
#include "viewer/document/fndisque.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/memv_document.h"
#include "viewer/document/virtual.h"
#include "viewer/find/memv_find.h"
#include "viewer/input/error.h"
#include "viewer/lists/memv_lists.h"
#include "viewer/page/memv_page.h"
#include "viewer/print/memv_print.h"
#include "viewer/screen/screen.h"
#include "viewer/script/language.h"
#include "viewer/state/history.h"
#include "viewer/state/page_view.h"

namespace viewer {

struct ViewerModules;

// Action codes that RunPage hands to the main loop.
namespace page_action {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kOpen = 1;
inline constexpr std::uint16_t kOpenContents = 2;
inline constexpr std::uint16_t kOpenForPrint = 3;
inline constexpr std::uint16_t kOpenAndReturn = 4;
inline constexpr std::uint16_t kBack = 10;
inline constexpr std::uint16_t kQuit = 20;
}  // namespace page_action

class MEMV {
 public:
  // Binds the modules it calls; ViewerModules builds it last among them.
  explicit MEMV(ViewerModules& modules);
  MEMV(const MEMV&) = delete;
  MEMV& operator=(const MEMV&) = delete;

  // ---- Startup and shutdown ----
  // The program entry once every module exists: break handlers, video mode, options,
  // StartViewer, then the restoring; ends the program through DOS with exit code 0.
  [[noreturn]] void RunProgram();
  // Mouse, program file, book, start values; runs the viewer until the reader quits.
  void StartViewer();

  // ---- Main loop and navigation ----
  // Shows "Introduction" (or "Sommaire") and runs the main loop; returns at once after the
  // look-up's message when the book has no "Sommaire".
  void RunViewer();
  void MainLoop();
  // Opens the chapter looked up last for `purpose`; anything but kShow keeps the screen as
  // it is.
  void OpenPendingChapter(LoadPurpose purpose);
  void GoBack();
  // The quit question; TRUE when the reader answers "O".
  bool AskQuit();

  // ---- Page commands ----
  // Shows the line number, waits for a key or click, translates it to a page key.
  Key ReadPageKey();
  // The page's command loop for the chapter on screen; the action code for the main loop.
  std::uint16_t RunPage();

 private:
  void FollowSelectedLink();
  void GoToChapterName(std::string_view name, bool message);
  void HandleMoveKey(Key key);
  void DispatchTextPageKey(Key key);
  // Features that come with later work; each is the one place where it gets wired.
  void PrintChapterOnScreen();
  void OpenKeywordList();
  void OpenHistoryList();
  void OpenChapterInfo();
  std::uint16_t RunChapterScript();

  void SetMouseLimitsToScreen();

  // The reading place kept between runs (memv_resume.cpp).
  ReadingState CurrentReadingState() const;
  void LoadResumePoint();
  void RememberReadingPlace();
  void ReturnToLastReading();

  // Finding text (memv_find.cpp).
  // Ctrl+F, Ctrl+G, Ctrl+R and Ctrl+B on a text or note page; FALSE for any other key.
  bool DispatchFindKey(Key key);
  void FindNext();
  void FindPrevious();
  // With no text to find yet, asks for one and finds it from the page's top line: true when
  // it asked.
  bool FindFirstAsked();
  // Whether the last match is still in the window (the page scrolled or not), so that the
  // next find goes on from that match rather than from the window's top line.
  bool AtLastMatch() const;
  // The first match from (line, column) on, wrapping to the chapter's start; the message and
  // the book question when there is none.
  void FindFrom(std::uint32_t line, int column);
  // The last match before (line, column), wrapping to the chapter's end; the message and the
  // book question when there is none.
  void FindBefore(std::uint32_t line, int column);
  void FindInBook();
  // A chapter opened from the book-wide list: the first match of `line` (the first matching
  // line the list showed) at the top of the window.
  void FindOnOpenedPage(std::uint32_t line);
  // The page placed with the match's line at the top, the match in its own colour and every
  // other match in the window in another; `wrap` the notice to show, empty for none.
  void ShowMatch(const ChapterMatch& m, std::string_view wrap);
  // The matches on the window's rows marked, the last match shown in its own colour.
  void MarkMatchesInWindow();
  // The keys after which the find stays shown: the page's scrolling keys (the wheel and the
  // edge rows' clicks come as them) and the next and previous match.
  static bool KeepsFindShown(Key key);
  // What the page's command loop does with the find around the key it acts on: before it,
  // the marks go (the find stays shown only for KeepsFindShown's keys); after it, the
  // window's matches are marked again while the find is shown.
  void LeaveFindUnless(Key key);
  void MarkFindAfterKey();
  // The wrap notice over the page, while the page waits for its next key.
  void ShowFindNotice();
  // What ShowMatch and ShowFindNotice put over the page goes at the next key.
  void ClearFindMarks();
  // Every marked cell given its own attribute back.
  void UnmarkMatches();

  // The document's services, in one place.
  std::optional<LookedUpChapter> FindChapter(std::string_view name, bool showError);
  void ShowChapter(const LookedUpChapter& chapter);
  // The contents looked up again, silently: the aliases of the chapter being left apply. One
  // that sends the name to no chapter gives the contents found at the start.
  LookedUpChapter FindContents();
  bool FileExists(std::string_view name);
  // The running program's full path (any length on the host), or empty.
  std::string ProgramPath();

  platform::Pc& machine_;
  Screen& screen_;
  Dialogs& dialogs_;
  Error& error_;
  Virtual& virtual_;
  MemvPage& page_;
  MemvLists& lists_;
  LECTMR3& lectmr3_;
  FNDISQUE& fndisque_;
  MemvDocument& document_;
  MemvPrint& print_;
  Language& language_;
  MemvFind& finder_;
  // The chapters left, where going back leads, and the contents as found at the start.
  History history_;
  LookedUpChapter contents_;
  // The chapter looked up last by the page or its script, which the main loop opens.
  LookedUpChapter pending_;
  std::uint16_t pageResult_ = 0;  // RunPage's result while its command loop runs
  // The place the last run left (loaded once, before this run first saves), and the encoding
  // of the place last saved or, before any move, of the place the run started at.
  bool resumeLoaded_ = false;
  std::optional<ReadingState> resumePoint_;
  bool rememberedAny_ = false;
  std::vector<std::uint8_t> remembered_;
  // The last match shown, where Ctrl+G and Ctrl+R go on from; the colour of the matches in
  // the window until the next key, with the cells' own attributes kept; the wrap notice and
  // the screen under it; a chapter opened from the book-wide list that is to show its first
  // match.
  struct LastMatch {
    bool found = false;
    ChapterName chapter;
    std::uint32_t line = 0;
    int column = 0;
  } match_;
  struct MarkedCell {
    int row = 0;
    int column = 0;
    std::uint8_t saved = 0;
  };
  std::vector<MarkedCell> marks_;
  std::string_view noticePending_;
  bool noticeShown_ = false;
  ScreenImage noticeScreen_{};
  // Whether the matches are shown: from a find placed the page until a key that leaves it.
  bool findShown_ = false;
  // The line a chapter opened from the book-wide list is to show its match on; 0: none.
  std::uint32_t findOnOpenLine_ = 0;
};

}  // namespace viewer
