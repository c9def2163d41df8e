// State the host keeps for the running program between runs: one small file, tied to one
// subject file (the book the program reads), so that it is dropped when that file changes.
//
// A Save costs the program no file work: it lays out the file's bytes and keeps them, and the
// write happens at the next quiet moment, once the frontend has sent its frame and the
// terminal has had the processor to take it in (WritePending), so that a move is on the
// screen before its state is on the disk.
// Saves in between replace one another: one write a quiet moment at most, none when nothing
// was saved. What is still unwritten is written when the state goes (the program's end), and
// on a signal or hang-up that ends the process, through staged_state.h.
//
// The state is written whole, to a temporary file beside it that is then renamed over it, so
// a crash or a killed process leaves the old state or the new one, never a mix. A reading
// place is private: the file is its owner's alone (0600) from the moment it exists, and so
// is each folder made for it (0700); a folder that exists keeps its mode.
//
// The subject is identified by its size and a checksum of its first and last 64 KB, worked
// out once, at the first quiet moment (or load, or save, if one comes first), so that a run
// reads at most 128 KB of it, however large, and no answer to a key waits for that. A book built
// again with the same bytes is the same subject and keeps its state; one whose size or either end
// changed is another. A change of the same length that touches neither end (a word replaced
// by another as long, deep inside a large book) keeps the state: the place may then be a
// little off, never harmful, since the program reads a state as untrusted.
//
// A state kept for the user rather than for one book (what the reader looked for, whichever
// book it was in) has no subject: its file holds the program's bytes as they are, and the
// program names and checks its own format. It is written at the same moments, the same way.
//
// Every failure (no directory, no right to write, a damaged or foreign file) is silent: the
// program then behaves as on its first run. This is a host service outside the PC model and
// costs no emulated time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class HostState {
 public:
  // Keeps nothing.
  HostState() = default;
  // State in `stateFile` (its directory is made when first written) for `subject`.
  HostState(std::filesystem::path stateFile, std::filesystem::path subject);
  // State in `userFile` for the user, tied to no subject.
  explicit HostState(std::filesystem::path userFile);
  // Writes what is still pending.
  ~HostState();
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;
  HostState(HostState&& other) noexcept;
  // Writes this one's pending state first.
  HostState& operator=(HostState&& other) noexcept;

  bool Enabled() const { return !stateFile_.empty(); }
  // The state this run found for this subject: the one last saved by an earlier run, as it
  // was before this run's first write replaced it; nothing when there was none.
  std::optional<std::vector<std::uint8_t>> Load();
  // Replaces the state, written at the next WritePending; does nothing where it cannot.
  void Save(std::span<const std::uint8_t> state);
  // Writes the state saved since the last write, if any: the frontend's quiet moment, the
  // program's end, a host program or print job about to start. The first call also works out
  // the subject's identity and reads the state found.
  void WritePending();
  bool Pending() const { return pending_; }
  // True while WritePending has something to do: a write, or the first call's reading.
  bool WorkDue() const { return Enabled() && (pending_ || !foundRead_); }

 private:
  // The subject's size and checksum as stored before the state; empty when unreadable.
  const std::vector<std::uint8_t>& Identity();
  // The state file's content for this subject, read from the disk.
  std::optional<std::vector<std::uint8_t>> ReadStateFile();
  // Sets found_ from the disk, the first time only.
  void ReadFoundOnce();

  std::filesystem::path stateFile_;
  std::filesystem::path subject_;
  bool perUser_ = false;   // no subject: the file holds the state alone
  std::string temporary_;  // the file written and renamed over stateFile_
  std::optional<std::vector<std::uint8_t>> identity_;
  bool foundRead_ = false;
  std::optional<std::vector<std::uint8_t>> found_;  // what Load gives, once read
  bool foldersMade_ = false;
  bool pending_ = false;
  std::vector<std::uint8_t> bytes_;  // the file to write when pending_

  // Stages bytes_ for a signal handler, under this object's address (see staged_state.h).
  void Stage();
  std::size_t Slot() const { return perUser_ ? 1 : 0; }
  std::uint64_t Owner() const { return reinterpret_cast<std::uintptr_t>(this); }
};

}  // namespace platform
