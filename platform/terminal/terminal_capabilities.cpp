/*
 * Decides whether a terminal can place its cursor by reading its compiled terminfo description
 * directly. The environment gives a list of directories, the first readable entry for the name is
 * loaded, and its header leads to the offset of one string capability. The outcome is a reason to
 * refuse the terminal, or nullopt when it fits. Header sizes are checked against the entry's
 * length before an offset is read through them.
 */
#include "platform/terminal/terminal_capabilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The order is the search order: the user's own places come before the system's. Directories need
// not exist, since a path that cannot be opened is passed over later.
std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfo_dirs) {
  constexpr const char* kSystemDefault = "/usr/share/terminfo";
  std::vector<std::string> directories;
  if (terminfo != nullptr && *terminfo != 0) directories.emplace_back(terminfo);
  if (home != nullptr && *home != 0) directories.push_back(std::string(home) + "/.terminfo");
  if (terminfo_dirs != nullptr && *terminfo_dirs != 0) {
    std::string_view list = terminfo_dirs;
    while (true) {
      const std::size_t colon = list.find(':');
      const std::string_view one = list.substr(0, colon);
      // An empty element stands for the system default: ":/opt/ti" gives /usr/share/terminfo, then
      // /opt/ti. A directory listed twice costs only a repeated lookup.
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
  // A negative size would turn into a huge one in the casts to size_t below.
  if (names < 0 || flags < 0 || numbers < 0 || strings < 0 || table < 0) {
    return StringCapability::kDamaged;
  }
  // With 15 bytes of names, 38 flags and 16 short numbers: 12 + 15 + 38 = 65, evened to 66, plus
  // 32 puts the offsets at 98. With 413 strings the table then starts at 98 + 826 = 924.
  std::size_t offsets = kHeader + static_cast<std::size_t>(names) + static_cast<std::size_t>(flags);
  offsets += offsets % 2;
  offsets += static_cast<std::size_t>(numbers) * (magic == kMagicLongNumbers ? 4 : 2);
  const std::size_t table_start = offsets + 2 * static_cast<std::size_t>(strings);
  // Once this holds, the whole offset array and the table lie inside the entry. The sizes are at
  // most 32767 each, so the sum cannot overflow.
  if (table_start + static_cast<std::size_t>(table) > entry.size()) {
    return StringCapability::kDamaged;
  }
  // An entry may store fewer offsets than there are known capabilities; an index past its end is
  // one the terminal lacks, not damage.
  if (index < 0 || index >= strings) return StringCapability::kAbsent;
  // -1 marks a capability the terminal lacks, -2 one cancelled in its source.
  const int offset = Short(entry, offsets + 2 * static_cast<std::size_t>(index));
  if (offset < 0) return StringCapability::kAbsent;
  const std::string_view text = entry.substr(table_start, static_cast<std::size_t>(table));
  // The string must start and end inside the table. An empty string still counts as present, since
  // its terminator is found at the offset itself.
  if (static_cast<std::size_t>(offset) >= text.size() ||
      text.find('\0', static_cast<std::size_t>(offset)) == std::string_view::npos) {
    return StringCapability::kDamaged;
  }
  return StringCapability::kPresent;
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
