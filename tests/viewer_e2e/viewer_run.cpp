#include "viewer_run.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "format/container.h"
#include "platform/dos/dos_names.h"
#include "tests/support/book_file.h"
#include "tools/book/book.h"
#include "tools/book/source.h"
#include "viewer/app/marqelot_program.h"

namespace viewer::testing {

namespace keys {
platform::KeyStroke Char(char c) {
  // The cast keeps a character above 0x7F from arriving as a negative value. The scan code stays
  // 0, so this suits plain characters, not function or Alt keys.
  return platform::KeyStroke{static_cast<std::uint8_t>(c), 0x00};
}
}  // namespace keys

namespace {

std::filesystem::path FreshDirectory() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, and the counter separates runs within
  // one program.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("marqelot-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids are reused, so a directory left by an earlier process may bear the same name and
  // has to be emptied first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

void WriteBook(std::string_view source, const std::filesystem::path& path) {
  const book::ParseResult parsed = book::ParseSource({{"test.book", std::string(source)}});
  if (!parsed.Ok()) {
    std::string all;
    for (const auto& d : parsed.diagnostics) all += d.ToString() + "\n";
    throw std::runtime_error("test book does not parse:\n" + all);
  }
  marqelot_test::WriteBookFile(path, parsed.book);
}

ViewerRun::ViewerRun(std::string_view source, platform::MachineSettings settings,
                     const MachineSetup& setup)
    : directory_(FreshDirectory()) {
  const auto book = directory_ / "BOOK.EXE";
  WriteBook(source, book);
  Start(book, std::move(settings), setup);
}

ViewerRun::ViewerRun(const std::filesystem::path& book, platform::MachineSettings settings)
    : directory_(FreshDirectory()) {
  // The book may lie elsewhere. The fresh directory still serves as the default current directory,
  // and it is the one the destructor removes.
  Start(book, std::move(settings));
}

void ViewerRun::Start(const std::filesystem::path& book, platform::MachineSettings settings,
                      const MachineSetup& setup) {
  if (settings.programPath.empty()) settings.programPath = platform::DosPathFor(book);
  if (settings.currentDirectory.empty()) settings.currentDirectory = directory_.string();
  if (!settings.startTime) settings.startTime = platform::DateTime{};
  machine_ = std::make_unique<platform::Machine>(settings);
  if (setup) setup(*machine_, directory_);
  session_ =
      std::make_unique<platform::HeadlessSession>(*machine_, frontend_, viewer::MarqelotEntry);
  Run();
}

ViewerRun::~ViewerRun() {
  // The session was built on the machine, so it goes first. Both are reset by hand because members
  // are otherwise destroyed after this body, which would delete the directory while they still
  // exist.
  session_.reset();
  machine_.reset();
  std::error_code ignored;
  // The error code overload is used because an exception must not leave a destructor.
  std::filesystem::remove_all(directory_, ignored);
}

void ViewerRun::Run() {
  session_->RunUntilWaiting();
}

bool ViewerRun::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before Finished(), so a condition met by the viewer's last turn still
  // counts. The time limit is looked at between turns and doesn't interrupt one.
  while (!done()) {
    if (Finished() || std::chrono::steady_clock::now() > deadline) return false;
    Run();
  }
  return true;
}

void ViewerRun::Press(platform::KeyStroke key) {
  frontend_.KeyAt(machine_->Now(), key);
  Run();
}

void ViewerRun::PressLater(platform::KeyStroke key, int milliseconds) {
  frontend_.KeyAt(machine_->Now() + platform::Milliseconds(milliseconds), key);
}

void ViewerRun::PressAt(platform::KeyStroke key, platform::Time when) {
  frontend_.KeyAt(when, key);
}

void ViewerRun::Type(std::string_view text) {
  // Each byte is a key with a turn of its own, so the viewer has handled one before the next
  // arrives.
  for (char c : text) Press(keys::Char(c));
}

void ViewerRun::Click(int row, int column, std::uint8_t button, bool shift) {
  Hold(row, column, button, 30, shift);
}

void ViewerRun::MoveMouse(int row, int column) {
  frontend_.MouseAt(machine_->Now(),
                    {platform::MouseEvent::Kind::kMove, column - 1, row - 1, 0, false});
  Run();
}

void ViewerRun::Hold(int row, int column, std::uint8_t button, int milliseconds, bool shift) {
  using Kind = platform::MouseEvent::Kind;
  // The viewer polls without pause while a button is down, so the release is scripted
  // with the press and the viewer runs until it waits again after both.
  const platform::Time now = machine_->Now();
  frontend_.MouseAt(now, {Kind::kMove, column - 1, row - 1, 0, shift});
  frontend_.MouseAt(now, {Kind::kPress, column - 1, row - 1, button, shift});
  frontend_.MouseAt(now + platform::Milliseconds(milliseconds),
                    {Kind::kRelease, column - 1, row - 1, button, shift});
  Run();
}

platform::ScreenSnapshot ViewerRun::Snapshot() {
  return platform::TakeScreenSnapshot(*machine_);
}

std::string ViewerRun::Screen() {
  return platform::ScreenToText(Snapshot());
}

std::string ViewerRun::RowsWithAttributes(int from, int to) {
  const std::string screen = platform::ScreenToText(Snapshot(), true);
  std::istringstream lines(screen);
  std::string line, out;
  // Each screen row is followed by its line of attributes.
  for (int i = 1; i <= 50 && std::getline(lines, line); ++i) {
    const int row = (i + 1) / 2;
    if (row >= from && row <= to) out += line + "\n";
  }
  return out;
}

std::string ViewerRun::Row(int row) {
  const std::string screen = Screen();
  std::istringstream lines(screen);
  std::string line;
  for (int r = 1; r <= row && std::getline(lines, line); ++r) {
  }
  return line;
}

std::uint8_t ViewerRun::AttributeAt(int row, int column) {
  return Snapshot().Attribute(row - 1, column - 1);
}

std::uint8_t ViewerRun::CharacterAt(int row, int column) {
  return Snapshot().Character(row - 1, column - 1);
}

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(MARQELOT_GOLDEN_DIR) / (name + ".txt");
  // The variable counts as set even when its value is empty, and the comparison then succeeds
  // whatever is on the screen.
  if (std::getenv("MARQELOT_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess();
  }
  // Binary mode keeps line ends as they are, so the comparison is byte for byte. A golden file
  // that can't be opened fails the test and isn't created.
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "no golden file " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen differs from " << path << ":\n"
                                       << actual << "\nexpected:\n"
                                       << expected.str();
}

}  // namespace viewer::testing
