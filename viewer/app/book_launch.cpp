#include "viewer/app/book_launch.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "format/container.h"
#include "platform/dos/dos_names.h"

namespace viewer {
namespace {

// A host file read at any position; a failed or short read gives fewer bytes.
class HostFileSource : public container::ByteSource {
 public:
  explicit HostFileSource(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool Open() const { return in_.is_open(); }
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
  if (!source.Open()) return false;
  const container::DocumentPlace place = container::FindDocument(source);
  const std::uint32_t start = place.origin + place.start;
  std::array<std::uint8_t, container::kHeaderSize> header{};
  if (source.ReadAt(start, header) != header.size()) return false;
  return container::SignatureMatches(container::DecodeHeader(header).signature);
}

bool IsBookSource(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    std::filesystem::directory_iterator items(file, error);
    if (error) return false;
    for (const auto& item : items) {
      if (item.path().extension() == ".book" && item.is_regular_file(error)) return true;
    }
    return false;
  }
  // A source's first lines are blank, comments or its first field line; a file that has not
  // come to one within its first 64 KB is taken for something else.
  std::ifstream in(file, std::ios::binary);
  constexpr std::size_t kLooked = 64 * 1024;
  std::string head(kLooked, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  std::string_view rest(head);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);  // a byte-order mark
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      if (head.size() == kLooked) return false;  // a line cut where the look ends
      end = rest.size();                         // the file's last line
    }
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(rest.size(), end + 1));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.starts_with('#')) continue;
    return line == "@book" || (line.starts_with("@chapter ") && line.size() > 9);
  }
  return false;
}

namespace {

// A file name as standard error gets it: control characters (a name may hold any byte but
// "/" and NUL) become "?", so that a name cannot drive the terminal.
std::string Shown(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

LaunchRequest Refusal(std::string message, int exitCode) {
  LaunchRequest request;
  request.action = LaunchRequest::Action::kRefuse;
  request.message = std::move(message);
  request.exitCode = exitCode;
  return request;
}

LaunchRequest Reading(const std::filesystem::path& book,
                      std::span<const std::string_view> arguments) {
  LaunchRequest request;
  request.launch = BookLaunch{CanonicalPath(book), TailOf(arguments)};
  return request;
}

// Why the bare viewer cannot read `name` as a book, or nothing when it can.
std::optional<LaunchRequest> RefusedBook(std::string_view name) {
  const std::string quoted = "marqelot : « " + Shown(name) + " »";
  std::error_code error;
  const std::filesystem::path file(name);
  // Looked at without opening: a FIFO would block the open.
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (name.empty() || status.type() == std::filesystem::file_type::not_found) {
    return Refusal(quoted + " : introuvable\n", kBookNotOpenedExitCode);
  }
  if (status.type() == std::filesystem::file_type::directory) {
    if (IsBookSource(file)) {
      return Refusal(quoted + " est la source d'un livre, que « marqelot-book build " +
                         Shown(name) + " -o LIVRE » fabrique\n",
                     kUsageExitCode);
    }
    return Refusal(quoted + " : illisible, c'est un dossier\n", kBookNotOpenedExitCode);
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return Refusal(quoted + " : illisible, ce n'est pas un fichier ordinaire\n",
                   kBookNotOpenedExitCode);
  }
  if (!HostFileSource(file).Open()) {
    return Refusal(quoted + " : illisible\n", kBookNotOpenedExitCode);
  }
  if (!CarriesDocument(file) && IsBookSource(file)) {
    return Refusal(quoted + " est la source d'un livre, que « marqelot-book build " + Shown(name) +
                       " -o LIVRE » fabrique\n",
                   kUsageExitCode);
  }
  return std::nullopt;
}

}  // namespace

LaunchRequest ReadCommandLine(const std::filesystem::path& self,
                              std::span<const std::string_view> arguments) {
  using Action = LaunchRequest::Action;
  const std::string_view first = arguments.empty() ? std::string_view() : arguments.front();
  if (first == "--help") return LaunchRequest{Action::kHelp, {}, "", 0};
  if (first == "--version") return LaunchRequest{Action::kVersion, {}, "", 0};
  // A book's command line is its own, as under DOS.
  if (CarriesDocument(self)) return Reading(self, arguments);
  if (arguments.empty()) return Refusal(std::string(kUsageLine), kUsageExitCode);
  if (first == "-h") return LaunchRequest{Action::kHelp, {}, "", 0};
  std::span<const std::string_view> rest = arguments;
  std::optional<std::string> pc;
  constexpr std::string_view kPcOption = "--pc=";
  while (!rest.empty() && rest.front().starts_with(kPcOption)) {
    pc = std::string(rest.front().substr(kPcOption.size()));
    rest = rest.subspan(1);
  }
  if (rest.empty()) return Refusal(std::string(kUsageLine), kUsageExitCode);
  const std::string_view next = rest.front();
  if (next == "--") {
    rest = rest.subspan(1);
    if (rest.empty()) return Refusal(std::string(kUsageLine), kUsageExitCode);
  } else if (next.size() > 1 && next.front() == '-') {
    return Refusal("marqelot : option inconnue « " + Shown(next) + " »\n" + std::string(kUsageLine),
                   kUsageExitCode);
  }
  if (std::optional<LaunchRequest> refused = RefusedBook(rest.front())) return *refused;
  LaunchRequest reading = Reading(std::filesystem::path(rest.front()), rest.subspan(1));
  reading.launch.pcChoice = std::move(pc);
  return reading;
}

namespace {

// The folder of the states kept between runs: $XDG_STATE_HOME/marqelot, by default
// ~/.local/state/marqelot; nothing when MARQELOT_STATE=off or no home is known.
std::filesystem::path StateFolder(const std::function<const char*(const char*)>& environment) {
  const char* setting = environment("MARQELOT_STATE");
  if (setting != nullptr && std::string_view(setting) == "off") return {};
  const char* xdg = environment("XDG_STATE_HOME");
  const char* home = environment("HOME");
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "marqelot";
  if (home != nullptr && home[0] == '/')
    return std::filesystem::path(home) / ".local" / "state" / "marqelot";
  return {};
}

}  // namespace

std::filesystem::path StateFileFor(const std::filesystem::path& book,
                                   const std::function<const char*(const char*)>& environment) {
  const std::filesystem::path folder = StateFolder(environment);
  if (folder.empty()) return {};
  // FNV-1a of the path: a fixed-length name that tells books apart.
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : book.string()) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3u;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.state", static_cast<unsigned long long>(hash));
  return folder / name;
}

std::filesystem::path UserStateFile(const std::function<const char*(const char*)>& environment) {
  const std::filesystem::path folder = StateFolder(environment);
  if (folder.empty()) return {};
  return folder / "user.state";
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
