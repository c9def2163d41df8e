#include "tools/book/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace book::host {
namespace fs = std::filesystem;

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

std::string SizeText(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now; the error close gives, or 0.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The temporary file being written: removed unless it was kept (renamed to the book).
class PendingFile {
 public:
  explicit PendingFile(const std::string& path) : path_(path) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

std::string WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Reason(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

bool IsExecutableFile(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Reads `path` to its end into `bytes` (a vector of bytes or a string), up to `limit`
// bytes; the error, or empty. On an error `bytes` is left empty.
template <typename Buffer>
std::string ReadInto(const std::string& path, std::size_t limit, Buffer& bytes) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return errno == EISDIR ? "is a directory" : Reason(errno);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Reason(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  // The size a file gives is only a hint: pipes and devices have none, and files may grow.
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit)
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return errno == EISDIR ? "is a directory" : Reason(errno);
    }
    if (n == 0) return {};
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      bytes.clear();
      return "larger than the limit of " + SizeText(limit);
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
  ::sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

ReadResult ReadWhole(const std::string& path, std::size_t limit) {
  ReadResult result;
  result.error = ReadInto(path, limit, result.bytes);
  return result;
}

TextReadResult ReadWholeText(const std::string& path, std::size_t limit) {
  TextReadResult result;
  result.error = ReadInto(path, limit, result.text);
  return result;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileId> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string WriteAtomically(const std::string& target, std::span<const std::uint8_t> bytes,
                            bool executable) {
  fs::path path = target;
  std::error_code ec;
  // Through a link to the file it leads to, so that the link stays.
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) path = resolved;
  }
  if (IsDirectory(path.string())) return "is a directory";
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A hidden name beside the target, which mkstemp completes.
  std::string name = ".";
  name += path.filename().string();
  name += ".XXXXXX";
  std::string temporary = (directory / name).string();
  // Declared first, so that the signals are let through only after the file is gone or
  // renamed.
  const EndingSignalsHeld held;
  Descriptor fd(::mkstemp(temporary.data()));
  if (fd.Get() < 0) return "cannot make a file in " + directory.string() + ": " + Reason(errno);
  PendingFile pending(temporary);
  if (std::string error = WriteAll(fd.Get(), bytes); !error.empty()) return error;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd.Get(), (executable ? 0777 : 0666) & ~mask) != 0) return Reason(errno);
  if (::fsync(fd.Get()) != 0) return Reason(errno);
  if (int error = fd.Close(); error != 0) return Reason(error);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return Reason(errno);
  pending.Keep();
  return {};
}

FoundViewer FindViewer(const char* argv0) {
  FoundViewer found;
  std::error_code ec;
  fs::path self = fs::canonical("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  std::vector<fs::path> candidates;
  const fs::path here = self.parent_path();
  candidates.push_back(here / "marqelot");
  // In a build tree this program is at <build>/tools/book/; the viewer at <build>/viewer/.
  for (fs::path dir = here; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    if (fs::exists(dir / "CMakeCache.txt", ec)) {
      candidates.push_back(dir / "viewer" / "marqelot");
      break;
    }
  }
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      candidates.push_back(fs::path(entry.empty() ? "." : std::string(entry)) / "marqelot");
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const fs::path& candidate : candidates) {
    found.tried.push_back(candidate.string());
    if (IsExecutableFile(candidate)) {
      found.path = candidate.string();
      return found;
    }
  }
  return found;
}

}  // namespace book::host
