// How DOS reads the names a program gives it, and the few pure decisions the DOS model takes:
// which names DOS cannot parse, which names are character devices, which host file a DOS path
// names, and how a critical-error handler's answer is taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace platform {

// The character devices DOS knows by name. PRN is LPT1 and AUX is COM1, as in DOS.
enum class CharDevice : std::uint8_t {
  kCon,
  kNul,
  kLpt1,
  kLpt2,
  kLpt3,
  kCom1,
  kCom2,
  kCom3,
  kCom4
};

// Whether DOS refuses `dosPath` as a name it cannot parse: one holding a control byte (below
// 20h) anywhere, or one of the characters " * < > ? |. Blanks, + , ; = [ ], ":" and bytes from
// 80h up pass: the host paths handed to DOS (a program's own path, the PATH directories, the
// current directory) may hold them.
bool IsInvalidDosName(std::string_view dosPath);
// What open (3Dh), create (3Ch) and exec (4Bh) give for such a name. DOS parses a name into
// its drive, directories and file before it looks for anything, and a name that does not parse
// fails there as a path it cannot find: 3, which is also the only one of create's three errors
// (3, 4, 5) that speaks of the name.
inline constexpr DosError kInvalidNameError = DosError::kPathNotFound;

// The device a path names, if any: the last part of the path, with any extension and a ":"
// suffix dropped, compared without regard to letter case ("c:\tmp\prn.txt" is PRN, as on DOS,
// where device names hold in every directory and with any extension).
std::optional<CharDevice> CharacterDeviceNamed(std::string_view dosPath);
// The canonical name: "CON", "NUL", "LPT1" ... "COM4".
std::string_view CharDeviceName(CharDevice device);

// The host file a DOS path names: backslashes become slashes, a leading drive letter is
// dropped and a relative path is taken from `base`. Host file systems tell letter case apart
// and DOS does not, so a part of the path that does not exist as written is looked for in its
// directory without regard to case.
std::filesystem::path HostPathFor(std::string_view dosPath, const std::filesystem::path& base);
// The error DOS gives for a host path that does not exist: 2 (file not found) when its
// directory exists, 3 (path not found) when it does not.
DosError MissingFileError(const std::filesystem::path& hostPath);
// The other way: the fully qualified DOS name of a host path ("/tmp/A.EXE" is "C:\tmp\A.EXE").
// The letter case stays as the host has it, so that the name leads back to the same file.
std::string DosPathFor(const std::filesystem::path& hostPath);

// Critical-error entry: AH bits 5/4/3 say which answers the handler may give.
namespace critical {
inline constexpr std::uint8_t kCharacterDevice = 0x80;
inline constexpr std::uint8_t kIgnoreAllowed = 0x20;
inline constexpr std::uint8_t kRetryAllowed = 0x10;
inline constexpr std::uint8_t kFailAllowed = 0x08;
inline constexpr std::uint8_t kWrite = 0x01;
inline constexpr std::uint16_t kNotReady = 0x0002;  // DI
}  // namespace critical

// The answer DOS acts on for the handler's AL: a disallowed ignore or retry becomes fail, a
// disallowed fail becomes abort, and a value above 3 is taken as abort.
CriticalAnswer ResolveCriticalAnswer(std::uint8_t answer, std::uint8_t allowed);

}  // namespace platform
