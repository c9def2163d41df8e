// State the host keeps for the running program between runs: one small file, tied to one
// subject file (the book the program reads), so that it is dropped when that file changes.
//
// The state is written whole, to a temporary file beside it that is then renamed over it, so
// a crash or a killed process leaves the old state or the new one, never a mix. A reading
// place is private: the file is its owner's alone (0600) from the moment it exists, and so
// is each folder made for it (0700); a folder that exists keeps its mode. The subject
// is identified by its size and a checksum of its bytes, worked out once, on the first load
// or save, so that a run that never uses its state never reads the subject. Every failure
// (no directory, no right to write, a damaged or foreign file) is silent: the program then
// behaves as on its first run. This is a host service outside the PC model and costs no
// emulated time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class HostState {
 public:
  // Keeps nothing.
  HostState() = default;
  // State in `state_file` (its directory is made when first written) for `subject`.
  HostState(std::filesystem::path state_file, std::filesystem::path subject);

  bool enabled() const { return !state_file_.empty(); }
  // The state last saved for this subject, unchanged since; nothing otherwise.
  std::optional<std::vector<std::uint8_t>> Load();
  // Replaces the state; does nothing where it cannot.
  void Save(std::span<const std::uint8_t> state);

 private:
  // The subject's size and checksum as stored before the state; empty when unreadable.
  const std::vector<std::uint8_t>& Identity();

  std::filesystem::path state_file_;
  std::filesystem::path subject_;
  std::optional<std::vector<std::uint8_t>> identity_;
};

}  // namespace platform
