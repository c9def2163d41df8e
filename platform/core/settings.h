// How a machine is set up before it is switched on: the things a real PC would have had
// configured, and the host facts (start time) that enter the model in this one place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/pacing.h"

namespace platform {

// What a printer or serial port is plugged into. A device with no connection is "not ready":
// DOS then raises its critical error at every write.
struct DeviceConnection {
  enum class Kind : std::uint8_t {
    kFile,        // hostFile is appended to at every write; empty: kept in memory, where
                  // Dos::DeviceOutput reads it back
    kDeviceFile,  // hostFile is a device (/dev/usb/lp0, /dev/ttyS0), held open for a job
    kPipe,        // each job runs `command` through /bin/sh with the job on its standard input
    kSpooler,     // each job goes to the spooler program `command` (looked up on the host's
                  // PATH) when the port is closed, as UTF-8 text
  };
  std::string hostFile;
  Kind kind = Kind::kFile;
  std::string command = {};

  static DeviceConnection DeviceFile(std::string path) {
    return {std::move(path), Kind::kDeviceFile, ""};
  }
  static DeviceConnection Pipe(std::string command) {
    return {"", Kind::kPipe, std::move(command)};
  }
  static DeviceConnection Spooler(std::string program = "lp") {
    return {"", Kind::kSpooler, std::move(program)};
  }
};

// The display adapter: the VGA, or one of the adapters before it, each with its own raster,
// ports and text modes. The EGA and the CGA have no DAC; the CGA has no monochrome mode; the
// monochrome adapter has nothing else (its text memory at B000h, its ports at 3B0h-3BFh).
enum class VideoAdapter { kVga, kEga, kCga, kMda };

// The processor the machine identifies as. kHost reports what the host processor reports.
enum class CpuModel { k8086, k80286, k80386, k80486, k80486WithCpuid, kPentium, kP6, kHost };

struct MachineSettings {
  // DOS version as major * 100 + minor (330 = 3.30). Below 300 DOS records no program path.
  int dosVersion = 622;
  bool mousePresent = true;
  int mouseButtons = 2;
  CpuModel cpu = CpuModel::kHost;
  // Real mode unless a memory manager runs DOS in virtual-8086 mode (MSW bit 0 set).
  bool protectedMode = false;
  // The pacing of the program the machine starts with; a program started through DOS runs
  // with the pacing of its registration.
  Pacing pacing = Pacing::kExact;
  // Bytes the program may allocate from DOS memory.
  std::size_t heapLimit = 400 * 1024;
  // Clock chip and DOS time at switch-on; unset: the host's local time, read once.
  std::optional<DateTime> startTime;
  // The display adapter, and the video mode the machine is in when the program starts.
  VideoAdapter videoAdapter = VideoAdapter::kVga;
  int videoMode = 3;
  // Conventional memory in KB: where DOS's arena of memory control blocks ends, and what the
  // BIOS data area reports. The program's share of it is heapLimit.
  int conventionalMemoryKb = 640;
  // The program file's path as DOS gives it behind the environment, the command tail, the
  // environment strings ("NAME=value") and DOS's current directory on the host.
  std::string programPath;
  std::string commandTail;
  std::vector<std::string> environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"};
  std::string currentDirectory;
  // Printer and serial ports by any of their DOS names: "LPT1"-"LPT3", "COM1"-"COM4", "PRN"
  // (LPT1), "AUX" (COM1).
  // A port absent here is connected to nothing.
  std::map<std::string, DeviceConnection> devices;
  // How long, in host time, a port's host destination may take nothing before DOS finds the
  // port not ready: a write that makes no progress, a FIFO that finds no reader, a command or
  // the spooler that has not ended after its job. A job that reached it is broken: nothing more
  // is sent and its end does not wait. 20 seconds is of the order of the time-out a PC BIOS
  // gives a printer (its data area holds a count of 20 for each port) and is long enough for a
  // real printer that stops taking data while it feeds a page or empties its buffer; the reader
  // can give a job up sooner with a key.
  std::chrono::milliseconds deviceTimeout = std::chrono::seconds(20);
  // Where the host keeps the program's state between runs (a file), and the file that state
  // belongs to (the book); an empty state file keeps nothing.
  std::string stateFile;
  std::string stateSubject;
  // Where the host keeps the user's state, tied to no book; empty keeps nothing.
  std::string userStateFile;
  // A program polling a clock-driven status port reads it once per change: the reads that
  // could see no change are charged but not made (machine.h, In). Off, every read is made;
  // emulated time and results are the same either way.
  bool skipUnchangedPolls = true;
  // Whether the programs may act on the host of their own accord. DOS starts programs of the
  // host (an executable file, and the command interpreter's shell) only when it is on, and
  // refuses them as access denied otherwise; the programs ask it too (Dos::ProgramMayActOnHost)
  // before doing on the host what their data asks: the viewer prints where its document says
  // only when it is on. Off for a book that is only read, not run: its author's commands and
  // destinations must not act on the reader's machine.
  bool hostPrograms = true;
};

}  // namespace platform
