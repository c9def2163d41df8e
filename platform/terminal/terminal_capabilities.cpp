#include "platform/terminal/terminal_capabilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform::terminal {

namespace {

// The largest compiled description tic writes (the extended format's limit).
constexpr std::size_t kMaxEntrySize = 32768;

// The first two bytes of a compiled description: 16-bit numbers, or 32-bit ones.
constexpr int kMagicShortNumbers = 0432;
// In the file these are the bytes 1E 02, read low byte first as 542; the short format's 1A 01
// reads as 282.
constexpr int kMagicLongNumbers = 01036;

// A little-endian 16-bit field, signed as the format stores its counts and offsets.
int Short(std::string_view bytes, std::size_t at) {
  // Going through unsigned char keeps a byte of 80h or more from spreading its sign into the other
  // half. FF FF then becomes -1 by the last cast alone. The caller ensures that at + 1 lies inside
  // the entry.
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

// The whole regular file at `path`, when it is one of at most kMaxEntrySize bytes.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat status {};
  // The size is checked before the buffer is allocated, and directories or devices are turned away
  // here.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
      static_cast<std::size_t>(status.st_size) <= kMaxEntrySize) {
    // One byte more than the file's size, to see it end where fstat said.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t size = 0;
    ssize_t n = 0;
    while (size < bytes.size() && (n = read(fd, bytes.data() + size, bytes.size() - size)) > 0) {
      size += static_cast<std::size_t>(n);
    }
    // A failed read leaves n negative and the content empty. A file that shrank since fstat keeps
    // just the bytes read.
    if (n >= 0 && size <= kMaxEntrySize) {
      bytes.resize(size);
      content = std::move(bytes);
    }
  }
  close(fd);
  return content;
}

}  // namespace

std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs) {
  constexpr const char* kSystemDefault = "/usr/share/terminfo";
  std::vector<std::string> directories;
  if (terminfo != nullptr && *terminfo != 0) directories.emplace_back(terminfo);
  if (home != nullptr && *home != 0) directories.push_back(std::string(home) + "/.terminfo");
  if (terminfoDirs != nullptr && *terminfoDirs != 0) {
    std::string_view list = terminfoDirs;
    while (true) {
      const std::size_t colon = list.find(':');
      const std::string_view one = list.substr(0, colon);
      directories.emplace_back(one.empty() ? std::string_view(kSystemDefault) : one);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", kSystemDefault, "/usr/lib/terminfo"})
    directories.emplace_back(system);
  return directories;
}

std::vector<std::string> TerminfoDirectoriesFromEnvironment() {
  return TerminfoDirectories(std::getenv("TERMINFO"), std::getenv("HOME"),
                             std::getenv("TERMINFO_DIRS"));
}

std::optional<std::string> ReadTerminfoEntry(std::string_view term,
                                             const std::vector<std::string>& directories) {
  // The name becomes part of a path, so a slash would lead out of the directory. The empty name
  // must go before term[0] is read below.
  if (term.empty() || term.find('/') != std::string_view::npos || term.size() > 255) {
    return std::nullopt;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string letter(1, term[0]);
  // Entries are filed under their first character or its hex code, depending on the system:
  // "xterm" is tried as x/xterm, then 78/xterm.
  const std::string hex = {kHex[first >> 4], kHex[first & 15]};
  for (const std::string& directory : directories) {
    for (const std::string& folder : {letter, hex}) {
      std::string path = directory;
      path.append("/").append(folder).append("/").append(term);
      // The first file that can be read ends the search; its content is judged by
      // FindStringCapability.
      if (auto entry = ReadSmallFile(path)) return entry;
    }
  }
  return std::nullopt;
}

StringCapability FindStringCapability(std::string_view entry, int index) {
  // Header: magic, then the sizes of the names, the flags, the numbers, the string offsets
  // and the string table; the numbers start on an even byte.
  constexpr std::size_t kHeader = 12;
  if (entry.size() < kHeader) return StringCapability::kDamaged;
  const int magic = Short(entry, 0);
  if (magic != kMagicShortNumbers && magic != kMagicLongNumbers) return StringCapability::kDamaged;
  const int names = Short(entry, 2), flags = Short(entry, 4), numbers = Short(entry, 6);
  const int strings = Short(entry, 8), table = Short(entry, 10);
  if (names < 0 || flags < 0 || numbers < 0 || strings < 0 || table < 0) {
    return StringCapability::kDamaged;
  }
  std::size_t offsets = kHeader + static_cast<std::size_t>(names) + static_cast<std::size_t>(flags);
  offsets += offsets % 2;
  offsets += static_cast<std::size_t>(numbers) * (magic == kMagicLongNumbers ? 4 : 2);
  const std::size_t tableStart = offsets + 2 * static_cast<std::size_t>(strings);
  if (tableStart + static_cast<std::size_t>(table) > entry.size()) {
    return StringCapability::kDamaged;
  }
  if (index < 0 || index >= strings) return StringCapability::kAbsent;
  // -1 marks a capability the terminal lacks, -2 one cancelled in its source.
  const int offset = Short(entry, offsets + 2 * static_cast<std::size_t>(index));
  if (offset < 0) return StringCapability::kAbsent;
  const std::string_view text = entry.substr(tableStart, static_cast<std::size_t>(table));
  if (static_cast<std::size_t>(offset) >= text.size() ||
      text.find('\0', static_cast<std::size_t>(offset)) == std::string_view::npos) {
    return StringCapability::kDamaged;
  }
  return StringCapability::kPresent;
}

namespace {

// A number of `width` bytes (2 or 4), little-endian and signed.
int NumberAt(std::string_view bytes, std::size_t at, std::size_t width) {
  if (width == 2) return Short(bytes, at);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

// The extended part that follows the standard one at `at`: counts of booleans, numbers and
// strings, the number of string-table items and the table's size; then the booleans, the
// numbers (from an even byte), the strings' offsets and the names' offsets, and the table:
// the strings' values, then the names. Adds the names of the capabilities that are set.
bool ParseExtended(std::string_view entry, std::size_t at, std::size_t numberWidth,
                   std::vector<std::string>& names) {
  at += at % 2;
  if (at + 10 > entry.size()) return false;
  const int bools = Short(entry, at), numbers = Short(entry, at + 2);
  const int strings = Short(entry, at + 4), tableSize = Short(entry, at + 8);
  if (bools < 0 || numbers < 0 || strings < 0 || tableSize < 0) return false;
  std::size_t p = at + 10;
  const std::size_t boolsAt = p;
  p += static_cast<std::size_t>(bools);
  p += p % 2;
  const std::size_t numbersAt = p;
  p += static_cast<std::size_t>(numbers) * numberWidth;
  const std::size_t stringsAt = p;
  p += 2 * static_cast<std::size_t>(strings);
  const std::size_t namesAt = p;
  const std::size_t nameCount = static_cast<std::size_t>(bools + numbers + strings);
  p += 2 * nameCount;
  if (p + static_cast<std::size_t>(tableSize) > entry.size()) return false;
  const std::string_view table = entry.substr(p, static_cast<std::size_t>(tableSize));
  auto textAt = [&](std::size_t offset) -> std::optional<std::string_view> {
    if (offset >= table.size()) return std::nullopt;
    const std::size_t end = table.find('\0', offset);
    if (end == std::string_view::npos) return std::nullopt;
    return table.substr(offset, end - offset);
  };
  // The names follow the last string value.
  std::size_t namesStart = 0;
  std::vector<bool> stringSet(static_cast<std::size_t>(strings));
  for (int i = 0; i < strings; ++i) {
    const int offset = Short(entry, stringsAt + 2 * static_cast<std::size_t>(i));
    if (offset < 0) continue;
    const auto text = textAt(static_cast<std::size_t>(offset));
    if (!text) return false;
    stringSet[static_cast<std::size_t>(i)] = true;
    namesStart = std::max(namesStart, static_cast<std::size_t>(offset) + text->size() + 1);
  }
  for (std::size_t i = 0; i < nameCount; ++i) {
    const int offset = Short(entry, namesAt + 2 * i);
    if (offset < 0) return false;
    const auto name = textAt(namesStart + static_cast<std::size_t>(offset));
    if (!name) return false;
    const int index = static_cast<int>(i);
    bool set = false;
    if (index < bools) {
      set = entry[boolsAt + i] == 1;
    } else if (index < bools + numbers) {
      set = NumberAt(entry, numbersAt + (i - static_cast<std::size_t>(bools)) * numberWidth,
                     numberWidth) > 0;
    } else {
      set = stringSet[i - static_cast<std::size_t>(bools + numbers)];
    }
    if (set) names.emplace_back(*name);
  }
  return true;
}

}  // namespace

std::optional<TerminfoDescription> TerminfoDescription::Parse(std::string_view entry) {
  constexpr std::size_t kHeader = 12;
  if (entry.size() < kHeader) return std::nullopt;
  const int magic = Short(entry, 0);
  if (magic != kMagicShortNumbers && magic != kMagicLongNumbers) return std::nullopt;
  const int names = Short(entry, 2), flags = Short(entry, 4), numbers = Short(entry, 6);
  const int strings = Short(entry, 8), table = Short(entry, 10);
  if (names < 0 || flags < 0 || numbers < 0 || strings < 0 || table < 0) return std::nullopt;
  const std::size_t numberWidth = magic == kMagicLongNumbers ? 4 : 2;
  std::size_t numbersAt =
      kHeader + static_cast<std::size_t>(names) + static_cast<std::size_t>(flags);
  numbersAt += numbersAt % 2;
  const std::size_t offsets = numbersAt + static_cast<std::size_t>(numbers) * numberWidth;
  const std::size_t tableStart = offsets + 2 * static_cast<std::size_t>(strings);
  const std::size_t end = tableStart + static_cast<std::size_t>(table);
  if (end > entry.size()) return std::nullopt;
  TerminfoDescription description;
  for (int i = 0; i < numbers; ++i) {
    description.numbers_.push_back(
        NumberAt(entry, numbersAt + static_cast<std::size_t>(i) * numberWidth, numberWidth));
  }
  for (int i = 0; i < strings; ++i) {
    description.strings_.push_back(FindStringCapability(entry, i) == StringCapability::kPresent);
  }
  if (end < entry.size() && !ParseExtended(entry, end, numberWidth, description.extended_)) {
    description.extended_.clear();
  }
  return description;
}

bool TerminfoDescription::HasString(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < strings_.size() &&
         strings_[static_cast<std::size_t>(index)];
}

int TerminfoDescription::Number(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= numbers_.size()) return -1;
  return std::max(numbers_[static_cast<std::size_t>(index)], -1);
}

bool TerminfoDescription::HasExtended(std::string_view name) const {
  return std::find(extended_.begin(), extended_.end(), name) != extended_.end();
}

std::optional<std::string> TerminalUnfitReason(const char* term,
                                               const std::vector<std::string>& directories) {
  if (term == nullptr || *term == 0) return "TERM n'est pas défini";
  const std::string name = term;
  const std::optional<std::string> entry = ReadTerminfoEntry(name, directories);
  // An entry that was not found is treated like a damaged one, so both give the same message.
  const StringCapability cup =
      entry ? FindStringCapability(*entry, kCursorAddress) : StringCapability::kDamaged;
  if (cup == StringCapability::kDamaged) return "terminal « " + name + " » inconnu de terminfo";
  if (cup == StringCapability::kAbsent) {
    return "le terminal « " + name + " » ne sait pas placer le curseur";
  }
  return std::nullopt;
}

// Reads the environment again on each call; the other overload takes its directories from the
// caller.
std::optional<std::string> TerminalUnfitReason(const char* term) {
  return TerminalUnfitReason(term, TerminfoDirectoriesFromEnvironment());
}

}  // namespace platform::terminal
