#include "viewer/app/book_launch.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "format/container.h"
#include "platform/dos/dos_names.h"

namespace viewer {
namespace {

// A host file read at any position; a failed or short read gives fewer bytes.
class HostFileSource : public container::ByteSource {
 public:
  explicit HostFileSource(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool open() const { return in_.is_open(); }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) override {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(position));
    if (!in_) return 0;
    in_.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::ifstream in_;
};

std::string TailOf(std::span<const std::string_view> arguments) {
  std::string tail;
  for (const std::string_view argument : arguments) {
    tail += ' ';
    tail += argument;
  }
  return tail;
}

bool IsRegularFile(std::string_view name) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(name), error);
}

// The one name of an existing file, however it was reached: absolute, with every symbolic
// link and "." or ".." resolved. As it stands when that fails.
std::filesystem::path CanonicalPath(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
  if (error) return file;
  return canonical;
}

}  // namespace

bool CarriesDocument(const std::filesystem::path& file) {
  HostFileSource source(file);
  if (!source.open()) return false;
  const std::uint32_t start = container::DocumentStart(source);
  std::array<std::uint8_t, container::kHeaderSize> header{};
  if (source.ReadAt(start, header) != header.size()) return false;
  return container::SignatureMatches(container::DecodeHeader(header).signature);
}

BookLaunch ChooseBook(const std::filesystem::path& self,
                      std::span<const std::string_view> arguments) {
  if (!arguments.empty() && IsRegularFile(arguments.front()) && !CarriesDocument(self)) {
    return BookLaunch{CanonicalPath(arguments.front()), TailOf(arguments.subspan(1))};
  }
  return BookLaunch{CanonicalPath(self), TailOf(arguments)};
}

std::filesystem::path StateFileFor(const std::filesystem::path& book,
                                   const std::function<const char*(const char*)>& environment) {
  const char* setting = environment("MARQELOT_STATE");
  if (setting != nullptr && std::string_view(setting) == "off") return {};
  std::filesystem::path base;
  const char* xdg = environment("XDG_STATE_HOME");
  const char* home = environment("HOME");
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  // FNV-1a of the path: a fixed-length name that tells books apart.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : book.string()) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3u;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.state", static_cast<unsigned long long>(hash));
  return base / "marqelot" / name;
}

}  // namespace viewer

namespace viewer {

std::vector<std::string> DosEnvironment(std::span<const std::string_view> host) {
  // DOS gives an environment block at most 32 KB; the program path behind it and the two
  // variables made here need some of that.
  constexpr std::size_t kRoom = 30 * 1024;
  std::vector<std::string> entries = {"COMSPEC=C:\\COMMAND.COM"};
  std::string path = "PATH=";
  std::vector<std::string_view> others;
  for (const std::string_view entry : host) {
    if (entry.starts_with("PATH=")) {
      std::string_view dirs = entry.substr(5);
      bool first = true;
      while (!dirs.empty() || first) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // A blank part means the current directory, which DOS searches first anyway; a
        // directory whose name holds the DOS separator cannot be written in the list.
        if (!dir.empty() && dir.find(';') == std::string_view::npos) {
          if (path.size() > 5) path += ';';
          path += platform::DosPathFor(std::filesystem::path(dir));
        }
        first = false;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
      }
    } else if (!entry.starts_with("COMSPEC=") && entry.find('=') != std::string_view::npos) {
      others.push_back(entry);
    }
  }
  entries.push_back(path);
  std::size_t used = entries[0].size() + path.size() + 2;
  for (const std::string_view entry : others) {
    if (used + entry.size() + 1 > kRoom) continue;
    used += entry.size() + 1;
    entries.emplace_back(entry);
  }
  return entries;
}

}  // namespace viewer
