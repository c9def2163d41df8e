#include "platform/dos/dos_host_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "platform/dos/dos_names.h"

namespace platform {

namespace {

// Kernel file systems whose numbers <linux/magic.h> does not hold.
constexpr std::int64_t kConfigfsMagic = 0x62656570;
constexpr std::int64_t kFusectlMagic = 0x65735543;
constexpr std::int64_t kMqueueMagic = 0x19800202;

constexpr std::array<std::int64_t, 30> kKernelFileSystems = {
    PROC_SUPER_MAGIC,      SYSFS_MAGIC,          DEVPTS_SUPER_MAGIC,   DEBUGFS_MAGIC,
    SECURITYFS_MAGIC,      TRACEFS_MAGIC,        CGROUP_SUPER_MAGIC,   CGROUP2_SUPER_MAGIC,
    EFIVARFS_MAGIC,        BPF_FS_MAGIC,         PSTOREFS_MAGIC,       BINFMTFS_MAGIC,
    SELINUX_MAGIC,         SMACK_MAGIC,          AAFS_MAGIC,           NSFS_MAGIC,
    USBDEVICE_SUPER_MAGIC, RDTGROUP_SUPER_MAGIC, BINDERFS_SUPER_MAGIC, PIPEFS_MAGIC,
    SOCKFS_MAGIC,          ANON_INODE_FS_MAGIC,  BDEVFS_MAGIC,         DEVMEM_MAGIC,
    DMA_BUF_MAGIC,         SECRETMEM_MAGIC,      OPENPROM_SUPER_MAGIC, kConfigfsMagic,
    kFusectlMagic,         kMqueueMagic,
};

// What a host file is to DOS.
enum class Kind { kRegular, kDirectory, kRefused };

DosError ErrorForErrno(int error, const std::filesystem::path& path) {
  switch (error) {
    case ENOENT:
      return MissingFileError(path);
    case ENOTDIR:
      return DosError::kPathNotFound;
    case ENXIO:
    case ENODEV:
      // Only a device or a FIFO answers so: one that took a regular file's place.
      return DosError::kFileNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    default:
      return DosError::kAccessDenied;
  }
}

DosError ErrorFor(Kind kind) {
  switch (kind) {
    case Kind::kRegular:
      return DosError::kNone;
    case Kind::kDirectory:
      return DosError::kAccessDenied;
    case Kind::kRefused:
      break;
  }
  return DosError::kFileNotFound;
}

// Whether a file of a file system of type `type` lies on the devtmpfs mounted at /dev. devtmpfs
// tells the type of tmpfs (or ramfs), so a file on it is known by its device, that of /dev when
// /dev is a mount of its own, wherever it is mounted (all its mounts share one device). procfs,
// sysfs and the rest are known by their type.
bool OnDevTree(std::int64_t type, dev_t device) {
  if (type != TMPFS_MAGIC && type != RAMFS_MAGIC) return false;
  struct stat root {};
  struct stat dev {};
  return ::stat("/", &root) == 0 && ::stat("/dev", &dev) == 0 && dev.st_dev != root.st_dev &&
         device == dev.st_dev;
}

Kind KindOf(const struct stat& info, const struct statfs& fileSystem) {
  const auto type = static_cast<std::int64_t>(fileSystem.f_type);
  if (IsKernelFileSystem(type) || OnDevTree(type, info.st_dev)) return Kind::kRefused;
  if (S_ISREG(info.st_mode)) return Kind::kRegular;
  if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
  return Kind::kRefused;
}

// What a path is, or why it cannot be looked at.
struct PathKind {
  Kind kind = Kind::kRefused;
  int error = 0;  // errno of a path that cannot be looked at; 0 when `kind` holds
};

// What the file at `path` is, links followed, or the host's error when it cannot be looked
// at. A path written into /dev, /proc or /sys is refused before anything is looked at.
PathKind KindOfPath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  if (!error && IsInKernelTree(absolute)) return {Kind::kRefused};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {Kind::kRefused, errno};
  struct statfs fileSystem {};
  if (::statfs(path.c_str(), &fileSystem) != 0) return {Kind::kRefused};
  return {KindOf(info, fileSystem)};
}

// The path of the file `fd` holds as the host resolved it, links and all: what /proc/self/fd
// tells, or, without /proc, the canonical form of `path`.
std::optional<std::filesystem::path> ResolvedPath(int fd, const std::filesystem::path& path) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, 4096> target{};
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
    return std::filesystem::path(std::string(target.data(), static_cast<std::size_t>(length)));
  }
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

// What the open descriptor `fd` (opened by `path`) is.
Kind KindOfDescriptor(int fd, const std::filesystem::path& path) {
  struct stat info {};
  struct statfs fileSystem {};
  if (::fstat(fd, &info) != 0 || ::fstatfs(fd, &fileSystem) != 0) return Kind::kRefused;
  const std::optional<std::filesystem::path> resolved = ResolvedPath(fd, path);
  if (!resolved || IsInKernelTree(*resolved)) return Kind::kRefused;
  return KindOf(info, fileSystem);
}

// Whether a directory, its links resolved, lies in /dev, /proc or /sys.
bool DirectoryLeadsIntoKernelTree(const std::filesystem::path& directory) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(directory, error);
  return error || IsInKernelTree(canonical);
}

// Looks at what was opened: a device or FIFO may have taken the regular file's place since the
// path was looked at, or the path's links may lead into the kernel's trees. Keeps the
// descriptor of a regular file, closes any other.
DosResult<int> KeepIfRegular(int fd, const std::filesystem::path& host) {
  if (const DosError error = ErrorFor(KindOfDescriptor(fd, host)); error != DosError::kNone) {
    ::close(fd);
    return {-1, error};
  }
  // A regular file: its reads and writes wait as a DOS file's do. O_NONBLOCK is the only
  // status flag these opens set, so clearing all of them clears it.
  if (::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return {-1, DosError::kAccessDenied};
  }
  return {fd};
}

// Opens without waiting (a FIFO without a writer) and without taking a terminal.
int OpenQuietly(const std::filesystem::path& host, int flags) {
  return ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

DosResult<int> OpenAndCheck(const std::filesystem::path& host, int flags) {
  const int fd = OpenQuietly(host, flags);
  if (fd < 0) return {-1, ErrorForErrno(errno, host)};
  return KeepIfRegular(fd, host);
}

// Create over an existing file: emptied only once it is known to be a regular one.
DosResult<int> EmptyExistingFile(const std::filesystem::path& host, Kind kind) {
  if (const DosError error = ErrorFor(kind); error != DosError::kNone) return {-1, error};
  DosResult<int> opened = OpenAndCheck(host, O_RDWR | O_CREAT);
  if (!opened.Ok()) return opened;
  if (::ftruncate(opened.value, 0) != 0) {
    ::close(opened.value);
    return {-1, DosError::kAccessDenied};
  }
  return opened;
}

}  // namespace

bool IsInKernelTree(const std::filesystem::path& absolutePath) {
  if (!absolutePath.is_absolute()) return false;
  auto part = absolutePath.begin();
  if (part == absolutePath.end() || ++part == absolutePath.end()) return false;
  const std::string first = part->string();
  return first == "dev" || first == "proc" || first == "sys";
}

bool IsKernelFileSystem(std::int64_t type) {
  return std::find(kKernelFileSystems.begin(), kKernelFileSystems.end(), type) !=
         kKernelFileSystems.end();
}

DosResult<int> OpenHostFile(const std::filesystem::path& host, int accessMode) {
  const PathKind found = KindOfPath(host);
  if (found.error != 0) return {-1, ErrorForErrno(found.error, host)};
  if (const DosError error = ErrorFor(found.kind); error != DosError::kNone) return {-1, error};
  return OpenAndCheck(host, accessMode);
}

DosResult<int> CreateHostFile(const std::filesystem::path& host) {
  const PathKind found = KindOfPath(host);
  if (found.error == 0) return EmptyExistingFile(host, found.kind);
  if (found.error != ENOENT) return {-1, ErrorForErrno(found.error, host)};

  // A new file: it goes into a directory DOS may present.
  const std::filesystem::path parent = host.has_parent_path() ? host.parent_path() : ".";
  const PathKind directory = KindOfPath(parent);
  if (directory.error != 0) return {-1, ErrorForErrno(directory.error, host)};
  if (directory.kind == Kind::kRegular) return {-1, DosError::kPathNotFound};
  if (directory.kind == Kind::kRefused || DirectoryLeadsIntoKernelTree(parent)) {
    return {-1, DosError::kFileNotFound};
  }
  // O_EXCL makes only a new file and follows no link: a link that leads nowhere would create
  // its target wherever it points.
  const int fd = OpenQuietly(host, O_RDWR | O_CREAT | O_EXCL);
  if (fd >= 0) return KeepIfRegular(fd, host);
  const int error = errno;
  if (error != EEXIST) return {-1, ErrorForErrno(error, host)};
  // Something is there after all: a file made in between, or a link that leads nowhere.
  const PathKind there = KindOfPath(host);
  if (there.error == 0) return EmptyExistingFile(host, there.kind);
  return {-1, DosError::kAccessDenied};
}

DosError CheckProgramFile(const std::filesystem::path& host) {
  const PathKind found = KindOfPath(host);
  if (found.error == ENOENT || found.error == ENOTDIR) return MissingFileError(host);
  if (found.error != 0) return ErrorForErrno(found.error, host);
  if (const DosError error = ErrorFor(found.kind); error != DosError::kNone) return error;
  // The file itself, in case another took its place or its links lead into the kernel's
  // trees: O_PATH looks at it without opening it, so that a device or FIFO is not touched.
  const int fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return ErrorForErrno(errno, host);
  const Kind opened = KindOfDescriptor(fd, host);
  ::close(fd);
  return ErrorFor(opened);
}

}  // namespace platform
