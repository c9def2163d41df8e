// The PC a person chooses from outside the programs, with MARQELOT_PC or a program's --pc=:
// a list of key=value separated by commas, each key at most once, for example
// "video=mda,dos=3.30" or "cpu=8086,memory=256".
//
//   video=vga|ega|cga|mda        the display adapter (vga)
//   mode=3|2|1|7                 the video mode at the program's start (3; 7 on the mda)
//   dos=2.11|3.30|5.00|6.22      the DOS version the programs see (6.22)
//   cpu=8086|286|386|486|pentium|host   what processor identification finds (host)
//   memory=KB                    conventional memory, 64 to 640 (640)
//
// What the text leaves out stays as the PC is by default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/settings.h"

namespace platform {

struct PcChoice {
  std::optional<VideoAdapter> video;
  std::optional<int> mode;
  std::optional<int> dosVersion;  // major * 100 + minor
  std::optional<CpuModel> cpu;
  std::optional<int> memoryKb;

  // The settings of a PC so chosen. Memory below 640 KB takes its share from what the program
  // may allocate: DOS, its drivers and the program's own code keep the 240 KB they hold on
  // the default PC (640 KB, 400 KB of it for the program).
  void ApplyTo(MachineSettings& settings) const;
};

// `error` names the key and the values it takes, in one line ("" when the text is read).
struct PcChoiceReading {
  PcChoice choice;
  std::string error;
};
PcChoiceReading ReadPcChoice(std::string_view text);

// The conventional memory below which a program has nothing to allocate.
inline constexpr int kMemoryHeldBelowProgramKb = 240;

}  // namespace platform
