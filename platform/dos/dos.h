// DOS as the programs see it: the int 21h services they use, in typed form. Each call costs
// emulated time (one DOS service, plus the data it moves) and may let interrupts in.
// Files are host files: a DOS path names a host path, and only regular files and directories
// are there for DOS (a host device, FIFO or socket, or a file of the kernel's under /dev, /proc
// or /sys, is a file that is not there). Character devices ("PRN", "LPT1", "COM1", ...) open by
// name; what they are connected to is a machine setting. A name that holds a control byte or
// one of " * < > ? | is refused (3) before anything is looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/pacing.h"
#include "platform/core/vectors.h"

namespace platform {

class Machine;
class HostServices;

// DOS error codes, as AX holds them when CF is set.
enum class DosError : std::uint16_t {
  kNone = 0x00,
  kInvalidFunction = 0x01,
  kFileNotFound = 0x02,
  kPathNotFound = 0x03,
  kTooManyOpenFiles = 0x04,
  kAccessDenied = 0x05,
  kInvalidHandle = 0x06,
  kNotEnoughMemory = 0x08,
  kBadEnvironment = 0x0A,
  kBadFormat = 0x0B,
  kInvalidAccess = 0x0C,
};

// What a critical-error handler (int 24h) answers in AL.
enum class CriticalAnswer : std::uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

template <typename T>
struct DosResult {
  T value{};
  DosError error = DosError::kNone;
  bool Ok() const { return error == DosError::kNone; }
};

// Memory the program takes from DOS. Released when the block is destroyed.
class Heap;
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(HeapBlock&& other) noexcept;
  HeapBlock& operator=(HeapBlock&& other) noexcept;
  ~HeapBlock();
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  friend class Heap;
  HeapBlock(Heap* heap, std::size_t size);
  Heap* heap_ = nullptr;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// Heap bytes charged without a host block of their own: a program that carves its records
// from larger blocks it holds charges each record's DOS size here, so that the limit and the
// bytes used come out as if every record were a block of its own. What was charged goes
// back all at once when the charge ends.
class HeapCharge {
 public:
  explicit HeapCharge(Heap& heap) : heap_(&heap) {}
  HeapCharge(HeapCharge&& other) noexcept;
  HeapCharge& operator=(HeapCharge&& other) noexcept;
  ~HeapCharge();
  // Charges `size` bytes more; false, and nothing charged, when the limit would be passed.
  bool Add(std::size_t size);
  std::size_t size() const { return size_; }
  // The bytes the heap can still give: Add succeeds for any size up to this.
  std::size_t Room() const;

 private:
  Heap* heap_;
  std::size_t size_ = 0;
};

class Heap {
 public:
  explicit Heap(std::size_t limit) : limit_(limit) {}
  // A block of `size` bytes, or nothing when the limit would be passed.
  std::optional<HeapBlock> Allocate(std::size_t size);
  std::size_t Used() const { return used_; }
  std::size_t Available() const { return used_ < limit_ ? limit_ - used_ : 0; }
  void SetLimit(std::size_t limit) { limit_ = limit; }

 private:
  friend class HeapBlock;
  friend class HeapCharge;
  void Release(std::size_t size) { used_ -= size; }
  std::size_t limit_;
  std::size_t used_ = 0;
};

// Inline: a chapter's reading charges every line it stores.
inline bool HeapCharge::Add(std::size_t size) {
  if (size > heap_->Available()) return false;
  heap_->used_ += size;
  size_ += size;
  return true;
}

inline std::size_t HeapCharge::Room() const {
  return heap_->Available();
}

// A program that DOS can start: its entry runs on the same machine and ends by Terminate.
using ProgramEntry = std::function<void(Machine&)>;

// Memory a started program's image takes from the heap unless its registration says more.
inline constexpr std::size_t kDefaultImageBytes = 32 * 1024;

class Dos {
 public:
  // DOS on `machine`, reaching the host's programs and port connections through `host`.
  Dos(Machine& machine, HostServices& host);
  ~Dos();

  // 30h: the version from the machine settings.
  std::uint8_t MajorVersion();
  std::uint8_t MinorVersion();

  // 3Dh open an existing file (access 0 read, 1 write, 2 both); never creates.
  DosResult<std::uint16_t> Open(std::string_view path, std::uint8_t access);
  // 3Ch create or truncate.
  DosResult<std::uint16_t> Create(std::string_view path);
  // 3Eh.
  DosError Close(std::uint16_t handle);
  // Serves `bytes` as a read-only file at `path` (a DOS path, letter case ignored, relative
  // to the current directory): opening that path reads these bytes instead of a host file,
  // and opening it for writing or creating it is refused as for a read-only file. For
  // harnesses and tests that run a program on a file without touching the disk; a machine
  // reset forgets it.
  void ServeFromMemory(std::string_view path, std::vector<std::uint8_t> bytes);
  // 3Fh: bytes read (0 at the end of the file).
  DosResult<std::uint16_t> Read(std::uint16_t handle, std::span<std::uint8_t> buffer);
  // 40h: bytes written. Handle 1 and 2 are the console.
  DosResult<std::uint16_t> Write(std::uint16_t handle, std::span<const std::uint8_t> data);
  // 42h: origin 0 start, 1 current, 2 end; the new position.
  DosResult<std::uint32_t> Seek(std::uint16_t handle, std::int32_t offset, std::uint8_t origin);
  // The writes to `handle` that follow one another are gathered and go to the host in large
  // writes (write_behind.h) when it is a regular host file; a program that writes a file a
  // line at a time asks it (a print job). Other host programs see the bytes once DOS is used
  // for anything else or the file is closed, and a host refusal (a full disk) is reported by a
  // later write or by the close. No DOS function: it costs no emulated time and changes
  // nothing the program can see but that.
  void GatherWrites(std::uint16_t handle);

  // 0Ch: empties the type-ahead buffer, then runs console function `function` (01h, 06h, 07h,
  // 08h, 0Ah); any other value only empties. The result is the function's AL (00h for 06h
  // without a key and for 0Ah). 0Ah fills `lineBuffer` as BufferedInput does.
  std::uint8_t FlushKeyboard(std::uint8_t function, std::span<std::uint8_t> lineBuffer = {});
  // 07h: waits for a key and returns its character, without echo (0 then the scan code for
  // extended keys, over two calls). 0Bh: FFh when a key waits, else 00h.
  std::uint8_t ReadKeyNoEcho();
  std::uint8_t InputStatus();
  // 01h: as 07h, with echo; 08h: as 07h. Both answer Ctrl-C (int 23h), 07h does not.
  std::uint8_t ReadKeyWithEcho();
  std::uint8_t ReadKeyChecked();
  // 06h with DL = FFh: the next character if a key waits, else nothing; no wait, no Ctrl-C.
  std::optional<std::uint8_t> DirectConsoleInput();
  // 0Ah: a line edited with echo and Backspace, ended by Enter. buffer[0] is the room
  // including the closing CR; buffer[1] receives the count of characters before the CR, which
  // follow from buffer[2].
  void BufferedInput(std::span<std::uint8_t> buffer);
  // 02h / 40h on the console: characters through the BIOS teletype, CP437 bytes as they are.
  void WriteConsole(std::string_view bytes);

  // 33h.
  bool BreakCheck();
  void SetBreakCheck(bool on);

  // 25h, 35h.
  void SetVector(std::uint8_t number, Vector vector);
  Vector GetVector(std::uint8_t number);

  // 2Ah-2Dh on the emulated clock only: the host's clock is never touched. The setters answer
  // false (AL = FFh) for values out of range.
  DateTime GetDateTime();
  // The day of the week of DOS's date, as 2Ah gives it in AL (0 = Sunday).
  std::uint8_t DayOfWeek();
  bool SetDate(int year, int month, int day);
  bool SetTime(int hour, int minute, int second, int hundredths);

  // 4Bh: loads and runs the program at `path` with the command tail (its characters only: the
  // count byte and the closing CR are added here); fails with a DOS error (2 for a missing
  // file or a special one, 3 for a missing directory or an invalid name, 0Bh for a file that is
  // no program, 8 without memory).
  // The child inherits the open handles and a copy of the environment. 4Dh: the child's
  // status (AH kind, AL exit code), cleared once read.
  // A file that no program is registered for runs on the host when the host may execute it,
  // with the tail's words as its arguments; otherwise it fails with 0Bh (a DOS image) or 5.
  // COMSPEC's COMMAND.COM needs no file: it runs the tail after "/C" with /bin/sh -c.
  DosError Exec(std::string_view path, std::string_view tail);
  std::uint16_t ChildStatus();
  // Whether the running program may act on the host of its own accord: start host programs
  // (Exec refuses them otherwise) and send its output where its data says. The machine
  // setting hostPrograms; off for a book that is only read, not run. A question to the
  // model, not a DOS service: it costs no emulated time.
  bool ProgramMayActOnHost() const;
  // Programs the emulated DOS can start, by the file name (no directory) of their path, letter
  // case ignored. Starting one takes `imageBytes` from the heap while it runs; it runs with
  // its own `pacing`, and its parent's comes back when it ends.
  void RegisterProgram(std::string fileName, ProgramEntry entry,
                       std::size_t imageBytes = kDefaultImageBytes, Pacing pacing = Pacing::kExact);

  // 4Ch: runs the exit procedures the program's run time registered (last first) and ends the
  // program; unwinds to the program's entry with ProgramExit.
  [[noreturn]] void Terminate(std::uint8_t code);
  void AddExitProcedure(std::function<void()> procedure);

  // The program segment prefix and the environment block behind it (PSP:2Ch), laid out in
  // memory as DOS does it: strings, the double NUL, and from DOS 3 on the word 0001h and the
  // program's path.
  std::uint16_t PspSegment() const;
  std::string_view CommandTail() const;
  // The value of an environment variable ("" when absent).
  std::string GetEnvironment(std::string_view name) const;

  // 48h/49h/4Ah: the program's memory, limited by the machine setting.
  platform::Heap& Heap();

  // What a printer or serial port kept in memory ("LPT1", "PRN", "COM2", ...), when the
  // machine settings connect it to no host file; "" for any other name.
  std::string DeviceOutput(std::string_view deviceName) const;

 private:
  struct State;
  DosError ExecHostFile(const std::filesystem::path& host, std::string_view tail);
  Machine& machine_;
  std::unique_ptr<State> state_;
};

}  // namespace platform
