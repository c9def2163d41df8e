// The DOS model's own state, shared by its services and split by concern: files and
// devices (dos_files.cpp, dos_devices.cpp), the console (dos_console.cpp), the date
// (dos_time.cpp), processes (dos_process.cpp). Only the dos_*.cpp files include it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/vectors.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_services.h"
#include "platform/dos/write_behind.h"

namespace platform {

// An entry of DOS's system file table: an open host file or device. Handles that DOS
// duplicates (those a child inherits) share it, and with it the file position.
struct OpenFile {
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  std::optional<CharDevice> device;
  // The job on a port plugged into a host device, command or spooler, from its first write.
  std::unique_ptr<PortJob> job;
  int fd = -1;  // the host file, when no device
  // The bytes of a file served from memory (Dos::ServeFromMemory), when no device or host file.
  std::shared_ptr<const std::vector<std::uint8_t>> memory;
  std::uint32_t position = 0;
  std::uint8_t access = 2;  // 0 read, 1 write, 2 both
  // Writes to a regular host file gathered for the host (write_behind.h), and what the host
  // made of the last send that the program has not been told of yet.
  WriteBehind gathered;
  WriteBehind::Outcome unreported = WriteBehind::Outcome::kWritten;
  bool gathers = false;          // Dos::GatherWrites
  std::uint8_t systemIndex = 0;  // its number in the system file table, as the PSP's table holds it
};

// The root program's PSP sits at 0800h; the arena of memory control blocks starts in the
// paragraph below it.
inline constexpr std::uint16_t kRootPspSegment = 0x0800;
inline constexpr std::uint16_t kArenaStart = kRootPspSegment - 1;

inline constexpr std::size_t kHandlesPerProgram = 20;
inline constexpr std::uint8_t kFreeHandle = 0xFF;

// A program DOS runs: its PSP and environment in memory and what DOS keeps for it besides.
struct Process {
  std::uint16_t psp = 0;
  std::uint16_t environment = 0;
  std::uint16_t arenaMark = 0;  // the arena's top before its blocks were allocated
  std::string tail;
  std::array<std::shared_ptr<OpenFile>, kHandlesPerProgram> handles;
  std::vector<std::function<void()>> exitProcedures;
  // Vectors 23h and 24h as they were when the program started: DOS puts them back at its end
  // (the PSP keeps them at 0Eh and 12h).
  Vector savedCtrlC;
  Vector savedCriticalError;
  std::optional<HeapBlock> image;
};

struct RegisteredProgram {
  ProgramEntry entry;
  std::size_t imageBytes = 0;
  Pacing pacing = Pacing::kExact;
  bool needsFile = true;  // false: a part of DOS, started by its name alone
};

struct Dos::State {
  State(Machine& machine, HostServices& host);

  Machine& machine;
  HostServices& host;  // host programs and the ports' host connections
  platform::Heap heap;

  // ---- files and devices (dos_files.cpp, dos_devices.cpp) ----
  std::vector<std::weak_ptr<OpenFile>> systemFiles;
  // The one file whose writes are gathered, if any: every DOS service but a write that
  // follows them sends them first (SendGathered).
  std::weak_ptr<OpenFile> gathering;
  void SendGathered();
  // Has every port job send what it holds back (a host program is about to run).
  void FlushPortJobs();
  std::map<CharDevice, std::string> capturedOutput;
  // Files served from memory, by MemoryFileKey of their DOS path.
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> memoryFiles;
  std::string MemoryFileKey(std::string_view dosPath) const;
  const std::shared_ptr<const std::vector<std::uint8_t>>* MemoryFile(
      std::string_view dosPath) const;
  std::shared_ptr<OpenFile> OpenDevice(CharDevice device, std::uint8_t access);
  std::optional<std::uint8_t> FreeSystemIndex();
  DosResult<std::uint16_t> InstallHandle(std::shared_ptr<OpenFile> file);
  OpenFile* FileOf(std::uint16_t handle);
  DosResult<std::uint16_t> DeviceRead(CharDevice device, std::span<std::uint8_t> buffer);
  DosResult<std::uint16_t> DeviceWrite(OpenFile& file, std::span<const std::uint8_t> data);
  // Hands a port's job over when its last handle closes; a refused job is a critical error.
  DosError FinishDeviceJob(OpenFile& file);
  // Calls int 24h for a device that is not ready and gives back the answer DOS acts on.
  CriticalAnswer RaiseCriticalError(std::uint8_t flags, std::uint16_t errorCode);
  // Where relative paths start.
  std::filesystem::path CurrentDirectory() const;

  // ---- console (dos_console.cpp) ----
  bool breakCheck = false;
  std::optional<std::uint8_t> pendingScan;  // the second byte of an extended key
  std::string consoleLine;                  // what a read of CON has not handed out yet
  bool breakPending = false;                // Ctrl-Break seen through int 1Bh, not answered yet
  void Teletype(std::uint8_t character);
  void ConsoleOut(std::span<const std::uint8_t> bytes);
  std::optional<std::uint16_t> PeekKey();
  std::uint8_t ReadRawKey();
  std::uint8_t ReadKeyAnsweringCtrlC();
  void AnswerCtrlC();
  void CheckPendingCtrlC();
  bool TakeBreak();
  void EmptyTypeAhead();
  void EditLine(std::span<std::uint8_t> buffer);
  DosResult<std::uint16_t> ReadConsoleLine(std::span<std::uint8_t> buffer);

  // ---- date (dos_time.cpp) ----
  int year = 1994, month = 1, day = 1;
  void StartCalendar();
  void FollowMidnight();
  void WriteRtcTime(int hour, int minute, int second);
  void WriteRtcDate(int year, int month, int day);

  // ---- processes and memory (dos_process.cpp, dos_memory.cpp) ----
  std::vector<std::unique_ptr<Process>> processes;  // the root program first
  std::uint16_t childStatus = 0;
  std::map<std::string, RegisteredProgram> programs;  // by upper-case file name
  std::uint16_t arenaTop = kArenaStart;               // first paragraph not allocated
  Process& Current() { return *processes.back(); }
  std::optional<std::uint16_t> AllocateParagraphs(std::uint16_t paragraphs, std::uint16_t owner);
  void ReleaseArenaTo(std::uint16_t mark);
  void WriteFreeArenaBlock();
  void StartRootProgram();
  void BuildPsp(Process& process, std::uint16_t parentPsp);
  void FinishChild(bool interruptsEnabled);
  [[noreturn]] void EndProgram(std::uint8_t code, std::uint8_t kind);
};

}  // namespace platform
