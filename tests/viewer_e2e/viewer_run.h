// The real viewer on a headless machine, started on a book built from a small source: the
// test types keys and clicks, lets the viewer run until it waits again, and reads the screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bios/scan_codes.h"
#include "platform/core/input_events.h"
#include "platform/core/machine.h"
#include "platform/core/settings.h"
#include "platform/headless/headless.h"
#include "platform/pc/screen_snapshot.h"

namespace viewer::testing {

// Keys as the BIOS gives them (character, scan code, shift flags).
namespace keys {
using namespace platform::keys;
platform::KeyStroke Char(char c);
}  // namespace keys

// A book of two chapters with titles and links: the viewer opens on its Introduction, whose
// first link leads to Sommaire and back.
constexpr std::string_view kTwoChapters = R"(@book
status: 24 60 0x1E
title: 1 3 0x1F
@chapter Sommaire
≡TIT Table des matières
|Le sommaire.
|\(Introduction\)
@chapter Introduction
≡TIT Bienvenue
|Première ligne de l'introduction.
|Voir le \(Sommaire\).
)";

// Writes `source` as a book (a small MZ image with the document behind it) at `path`.
void WriteBook(std::string_view source, const std::filesystem::path& path);

// What a test does to the machine before the viewer starts on it (programs to register).
using MachineSetup = std::function<void(platform::Machine&, const std::filesystem::path& dir)>;

class ViewerRun {
 public:
  // A machine whose program file is a book built from `source` in a fresh directory.
  explicit ViewerRun(std::string_view source, platform::MachineSettings settings = {},
                     const MachineSetup& setup = {});
  // A machine whose program file is `book` (which need not exist).
  ViewerRun(const std::filesystem::path& book, platform::MachineSettings settings);
  ~ViewerRun();

  // Lets the viewer run until it waits for input (or ends).
  void Run();
  // Gives the viewer turns until `done` holds, the viewer ends, or `limit` of real time has
  // passed; says whether `done` holds. For what a host program does: while one runs, the
  // viewer waits for input each time the program is quiet for a moment, whether or not the
  // program has finished, and how long a real process takes is not the test's to decide.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));
  void Press(platform::KeyStroke key);
  // Queues a key that arrives `milliseconds` of emulated time from now, without running.
  void PressLater(platform::KeyStroke key, int milliseconds);
  // Queues a key that arrives at emulated time `when`, without running.
  void PressAt(platform::KeyStroke key, platform::Time when);
  void Type(std::string_view text);
  // A left (or right) click on the 1-based screen cell: pressed, and released 30 ms later.
  void Click(int row, int column, std::uint8_t button = platform::button::kLeft,
             bool shift = false);
  // The pointer moved onto the 1-based screen cell, no button down.
  void MoveMouse(int row, int column);
  // A button held down on a cell for `milliseconds` of emulated time.
  void Hold(int row, int column, std::uint8_t button, int milliseconds, bool shift = false);

  bool Finished() const { return session_->Finished(); }
  std::optional<int> ExitCode() const { return session_->ExitCode(); }

  platform::ScreenSnapshot Snapshot();
  // Screen row 1..25 as UTF-8 text, and the whole screen.
  std::string Row(int row);
  std::string Screen();
  // Rows from..to with, after each, its 80 attribute bytes in hex.
  std::string RowsWithAttributes(int from, int to);
  std::uint8_t AttributeAt(int row, int column);
  std::uint8_t CharacterAt(int row, int column);

  platform::Machine& Machine() { return *machine_; }
  platform::HeadlessFrontend& Frontend() { return frontend_; }
  const std::filesystem::path& Directory() const { return directory_; }

 private:
  void Start(const std::filesystem::path& book, platform::MachineSettings settings,
             const MachineSetup& setup = {});

  std::filesystem::path directory_;
  std::unique_ptr<platform::Machine> machine_;
  platform::HeadlessFrontend frontend_;
  std::unique_ptr<platform::HeadlessSession> session_;
};

// Compares `actual` with the golden dump `name` in tests/viewer_e2e/golden; with the
// environment variable MARQELOT_UPDATE_GOLDEN set, writes it instead.
::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& name);

}  // namespace viewer::testing
