// The host state's write as a signal handler can still do it. HostState keeps the state it
// is to write until the program is quiet (see host_state.h); the process may end before then,
// at a signal or a hang-up. So each Save also lays the file's bytes and both of its paths
// (the temporary and the state file) out here, in fixed buffers, and the terminal frontend's
// handlers write them as the process ends: open, write, close and rename, nothing else.
//
// This is process-wide state (the reading place's write, and below, a file's and a port's
// gathered writes), as the terminal's restore (terminal/terminal_restore.h) and the child
// groups (host/child_groups.h) are: a signal handler can reach nothing else. It holds one write
// in each slot, that of the HostState that staged last there: slot 0 for the state kept with
// the book, slot 1 for the one kept for the user (a process runs one program's states; a test
// that builds several machines only ever gets the last one's on a signal). Two buffers take
// turns in each slot, so that a signal that comes while a Save lays out the next write still
// finds the one before it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// The writes that can be staged at once: the book's state and the user's.
inline constexpr std::size_t kStagedStateSlots = 2;

// Writes `bytes` as the file `target`: to a new file `temporary` (its owner's alone, 0600;
// one left under that name by an earlier process of the same id goes first), renamed over
// `target` once written whole, so that a crash leaves the old file or the new one. False, and
// no temporary left, when it could not. Async-signal-safe.
bool WriteStateFile(std::span<const std::uint8_t> bytes, const char* temporary, const char* target);

// Stages `bytes` for `temporary` and `target` in `slot` (below kStagedStateSlots) on behalf of
// `owner` (any number that names the caller), replacing what was staged there. False when they do
// not fit the buffers: nothing is then staged, and the caller's own write is all there is.
bool StageStateWrite(std::size_t slot, std::uint64_t owner, std::span<const std::uint8_t> bytes,
                     const char* temporary, const char* target);
// Forgets the write staged in `slot` if `owner` staged it (its own write has made it, or it
// is gone).
void UnstageStateWrite(std::size_t slot, std::uint64_t owner);
// Writes the staged writes, if any, and forgets them. Async-signal-safe.
void WriteStagedState();

// A program's writes to a host file that DOS has gathered and not sent yet (dos/write_behind.h)
// are staged here too, so that the handlers send them as the process ends: `length` bytes at
// `bytes`, for `fd` at `offset`. The bytes stay the owner's, in a buffer that moves only when it
// is unstaged; a stage of the same run with a new length only moves that length. One run of
// one file, that of the owner that staged last.
void StageFileOutput(std::uint64_t owner, int fd, std::int64_t offset, const std::uint8_t* bytes,
                     std::size_t length);
// Forgets the staged run if `owner` staged it (sent, or going).
void UnstageFileOutput(std::uint64_t owner);
// A job's bytes for a printer or serial port that it has gathered and not sent yet
// (host/device_job.h) are staged beside them: `length` bytes at `bytes`, for `fd` (a device
// or the pipe to a print command), written at the descriptor's own place, on the same terms as
// StageFileOutput. One run, that of the job that staged last.
void StagePortOutput(std::uint64_t owner, int fd, const std::uint8_t* bytes, std::size_t length);
// Forgets the staged port run if `owner` staged it.
void UnstagePortOutput(std::uint64_t owner);

// Writes the staged runs, the file's and the port's, if any, and forgets them. The port's
// descriptor is non-blocking: what it does not take within kStagedPortWaitMs is lost, and so
// is what a reader that has gone cannot take (it raises no SIGPIPE). Async-signal-safe.
void WriteStagedOutput();
inline constexpr int kStagedPortWaitMs = 100;

}  // namespace platform
