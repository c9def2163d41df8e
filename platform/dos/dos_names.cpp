#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <utility>

namespace platform {

namespace {

constexpr std::array<std::pair<std::string_view, CharDevice>, 11> kDeviceNames = {{
    {"CON", CharDevice::kCon},
    {"NUL", CharDevice::kNul},
    {"PRN", CharDevice::kLpt1},
    {"LPT1", CharDevice::kLpt1},
    {"LPT2", CharDevice::kLpt2},
    {"LPT3", CharDevice::kLpt3},
    {"AUX", CharDevice::kCom1},
    {"COM1", CharDevice::kCom1},
    {"COM2", CharDevice::kCom2},
    {"COM3", CharDevice::kCom3},
    {"COM4", CharDevice::kCom4},
}};

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string_view WithoutDrive(std::string_view path) {
  // Only a letter before the colon counts as a drive, so "1:X" stays whole.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    path.remove_prefix(2);
  }
  return path;
}

// The entry of `directory` whose name matches `name` without regard to case, if any.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& directory,
                                                      const std::string& name) {
  std::error_code error;
  std::filesystem::directory_iterator it(directory, error);
  // A directory that cannot be opened counts as holding no match.
  if (error) return std::nullopt;
  for (const auto& entry : it) {
    if (SameLettersIgnoringCase(entry.path().filename().string(), name)) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

bool IsInvalidDosName(std::string_view dosPath) {
  constexpr std::string_view kRefused = "\"*<>?|";
  return std::any_of(dosPath.begin(), dosPath.end(), [&](char c) {
    return static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos;
  });
}

std::optional<CharDevice> CharacterDeviceNamed(std::string_view dosPath) {
  std::string_view name = WithoutDrive(dosPath);
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  name = name.substr(0, name.find('.'));
  for (const auto& [device_name, device] : kDeviceNames) {
    if (SameLettersIgnoringCase(name, device_name)) return device;
  }
  return std::nullopt;
}

std::string_view CharDeviceName(CharDevice device) {
  for (const auto& [name, value] : kDeviceNames) {
    // PRN and AUX share their values with LPT1 and COM1 and stand earlier in the table, so without
    // this test they would be returned instead.
    if (value == device && name != "PRN" && name != "AUX") return name;
  }
  return "";
}

std::filesystem::path HostPathFor(std::string_view dosPath, const std::filesystem::path& base) {
  std::string text(WithoutDrive(dosPath));
  std::replace(text.begin(), text.end(), '\\', '/');
  std::filesystem::path requested(text);
  if (requested.is_relative()) requested = base / requested;

  std::filesystem::path resolved;
  bool matching = true;  // stays true while every part so far exists on the host
  for (const auto& part : requested) {
    std::filesystem::path next = resolved / part;
    if (matching && !part.empty() && part != "/" && part != "." && part != "..") {
      std::error_code error;
      if (!std::filesystem::exists(std::filesystem::symlink_status(next, error))) {
        if (auto found = FindIgnoringCase(resolved.empty() ? "." : resolved, part.string())) {
          next = resolved / found->filename();
        } else {
          matching = false;
        }
      }
    }
    resolved = std::move(next);
  }
  return resolved;
}

DosError MissingFileError(const std::filesystem::path& hostPath) {
  std::error_code error;
  const std::filesystem::path parent = hostPath.parent_path();
  return parent.empty() || std::filesystem::is_directory(parent, error) ? DosError::kFileNotFound
                                                                        : DosError::kPathNotFound;
}

std::string DosPathFor(const std::filesystem::path& hostPath) {
  std::string text = std::filesystem::absolute(hostPath).lexically_normal().string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return "C:" + text;
}

CriticalAnswer ResolveCriticalAnswer(std::uint8_t answer, std::uint8_t allowed) {
  const bool failAllowed = (allowed & critical::kFailAllowed) != 0;
  const CriticalAnswer insteadOfFail = failAllowed ? CriticalAnswer::kFail : CriticalAnswer::kAbort;
  switch (answer) {
    case 0:
      return (allowed & critical::kIgnoreAllowed) ? CriticalAnswer::kIgnore : insteadOfFail;
    case 1:
      return (allowed & critical::kRetryAllowed) ? CriticalAnswer::kRetry : insteadOfFail;
    case 3:
      return insteadOfFail;
    default:
      return CriticalAnswer::kAbort;
  }
}

}  // namespace platform
