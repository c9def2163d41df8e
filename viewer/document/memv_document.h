// The document procedures of module MEMV: opening the book carried by the program file, the
// chapter look-up by name, showing a chapter, the program's own path and the fatal screens
// of a failed start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/container.h"
#include "platform/core/pc.h"
#include "viewer/dialog/memv_more.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/page_display.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/state/memv_vars.h"

namespace viewer {

class MemvDocument {
 public:
  MemvDocument(platform::Pc& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik,
               SOURIS& souris, Fonction& fonction, Error& error, MemvMore& memvMore,
               LECTMR3& lectmr3);
  MemvDocument(const MemvDocument&) = delete;
  MemvDocument& operator=(const MemvDocument&) = delete;
  // The page window that chapter display draws through; bound once the whole module graph
  // exists.
  void BindPageDisplay(PageDisplay& display) { display_ = &display; }

  // Opens the program file, finds the document behind its image and checks the signature;
  // FatalError(102) when it does not match.
  void OpenDocument(std::string_view name);
  // Applies CurrentChapter's aliases and searches the index on disk. Found: PendingChapter
  // holds the entry and position its body position. Not found: position 0, and with
  // showError the reader is told.
  bool FindChapter(std::string_view name, bool showError, std::uint32_t& position);
  // Shows the chapter in PendingChapter whose body starts at `position`, after its
  // background chapter when it has one.
  void ShowChapter(std::uint32_t position);
  // Makes PendingChapter current and reads its body.
  void LoadChapter(std::uint32_t position);
  // The fatal screen of a failed start (100, 101, 102); ends the program with that code.
  [[noreturn]] void FatalError(std::uint16_t code);
  // The program's full path from behind the environment strings, or empty; cut to `path`.
  template <std::size_t N>
  void GetProgramPath(FixedString<N>& path) {
    path.Assign(ProgramPathFromEnvironment());
  }
  // The same path at its full length: a host path may pass DOS's 128 characters.
  std::string FullProgramPath();
  // ForceDisplay, or neither a load for printing nor a load-and-return.
  bool DisplayAllowed() const;

  // Entries read by the look-ups so far (measured by the benchmarks).
  std::uint64_t EntriesRead() const { return entriesRead_; }

 private:
  // Reads the 66-byte entry at the file's current position into PendingChapter; its name.
  container::Name ReadChapterEntry(std::uint32_t& bodyPosition);
  void ShowUnknownChapter(const container::Name& key);
  FixedString<129> ProgramPathFromEnvironment();

  platform::Pc& machine_;
  MemvVars& vars_;
  Qvideo& qvideo_;
  Grafik& grafik_;
  SOURIS& souris_;
  Fonction& fonction_;
  Error& error_;
  MemvMore& memvMore_;
  LECTMR3& lectmr3_;
  PageDisplay* display_ = nullptr;
  std::uint64_t entriesRead_ = 0;
};

}  // namespace viewer
