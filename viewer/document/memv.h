// MEMV: the viewer's spine. Startup and shutdown, the main loop with its history and notes,
// the page window (frame, rendering, scrolling, status and title lines), the links and the
// page's command loop, and the mouse and button bar. Its procedures are spread over files by
// concern: document/memv_start.cpp, document/memv_navigation.cpp, page/memv_page_window.cpp,
// page/memv_links.cpp, page/memv_page_commands.cpp, page/memv_input.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "viewer/document/fndisque.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/memv_document.h"
#include "viewer/document/memv_vars.h"
#include "viewer/document/page_display.h"
#include "viewer/document/virtual.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/page/memv_more.h"
#include "viewer/page/mouse_maps.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"

namespace viewer {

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

// The page window is what chapter loading draws through (PageDisplay); the document
// procedures of the module (MemvDocument) are a part of it and draw through it.
class MEMV final : public PageDisplay {
 public:
  MEMV(platform::Machine& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik, SOURIS& souris,
       Fonction& fonction, Error& error, MemvMore& memvMore, Virtual& virtualScreen,
       LECTMR3& lectmr3, FNDISQUE& fndisque);
  MEMV(const MEMV&) = delete;
  MEMV& operator=(const MEMV&) = delete;

  // ---- Startup and shutdown ----
  // The program entry's steps after the modules exist: options, video mode, StartViewer,
  // restoring. Ends the program through DOS with exit code 0.
  [[noreturn]] void RunProgram();
  void StartViewer();

  // ---- Main loop and navigation ----
  void RunViewer();
  void MainLoop();
  void OpenPendingChapter();
  void GoBack();
  // The quit question; TRUE when the reader answers "O".
  bool AskQuit();

  // ---- Page window ----
  bool DisplayAllowed() const;
  void ClearVirtualScreen(std::uint8_t attribute) override;
  void RedrawPage() override;
  void LineDown(bool show, bool render);
  void LineUp(bool show);
  void PageDown();
  void PageUp();
  void GoToFirstLine();
  void GoToLastLine();
  void ScrollLeft();
  void ScrollRight();
  void DrawPageFrame() override;
  void DrawFrame(std::uint16_t row, std::uint16_t column, std::uint16_t height,
                 std::uint16_t width, std::uint8_t upperAttr, std::uint8_t fillAttr,
                 std::uint8_t lowerAttr, std::uint16_t style, std::uint16_t shadow);
  void ShowLineNumber(std::uint32_t n) override;
  void ShowPosition(std::uint32_t current, std::uint32_t total);
  void ToggleMonochrome();

  // ---- Links and page commands ----
  void RecolourLink(std::uint32_t offset, std::uint8_t attribute);
  void ClearSelection();
  void SelectLink(bool backward);
  void ReadPageKey(std::uint32_t& key);
  std::uint16_t RunPage();

  // ---- Button bar and mouse ----
  void DrawButtonBar() override;
  void WaitInputEvent(std::uint16_t& extended, std::uint16_t& code);
  void ReadShiftState();

 private:
  // RunPage's own steps.
  void FollowSelectedLink();
  void GoToChapterName(std::string_view name, bool message);
  void HandleMoveKey(std::uint32_t key);
  void DispatchTextPageKey(std::uint32_t key);
  // Features that come with later work; each is the one place where it gets wired.
  void PrintChapterOnScreen();
  void OpenKeywordList();
  void OpenHistoryList();
  void OpenChapterInfo();
  std::uint16_t RunChapterScript();

  // WaitInputEvent's own steps.
  void EdgeScroll(std::uint16_t& extended, std::uint16_t& code);
  void LinkClick(std::uint16_t& extended, std::uint16_t& code);
  void DeliverClick(const ClickKey& key, std::uint16_t& extended, std::uint16_t& code);

  void SetMouseLimitsToScreen();

  // The document's services (look-up, loading, the fatal screens), in one place.
 public:
  MemvDocument& document() { return document_; }

 private:
  bool FindChapter(std::string_view name, bool showError, std::uint32_t& position);
  void ShowChapter(std::uint32_t position);
  void FreeText();
  void ResetText();
  void OpenDocument(std::string_view name);
  [[noreturn]] void FatalError(std::uint16_t code);
  bool FileExists(std::string_view name);
  // The running program's full path (any length on the host), or empty.
  std::string ProgramPath();

  platform::Machine& machine_;
  MemvVars& vars_;
  Qvideo& qvideo_;
  Grafik& grafik_;
  SOURIS& souris_;
  Fonction& fonction_;
  Error& error_;
  MemvMore& memvMore_;
  Virtual& virtual_;
  LECTMR3& lectmr3_;
  FNDISQUE& fndisque_;
  MemvDocument document_;
  std::uint16_t pageResult_ = 0;  // RunPage's result while its command loop runs
};

}  // namespace viewer
