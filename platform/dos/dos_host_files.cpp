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
#include <vector>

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

// The devices of /dev, /proc and /sys where each is a mount of its own. devtmpfs tells the
// type of tmpfs, so a file on it is known by its device instead, wherever it is mounted (all
// its mounts share one).
std::vector<dev_t> KernelTreeDevices() {
  struct stat root {};
  if (::stat("/", &root) != 0) return {};
  std::vector<dev_t> devices;
  for (const char* tree : {"/dev", "/proc", "/sys"}) {
    struct stat info {};
    if (::stat(tree, &info) == 0 && info.st_dev != root.st_dev) devices.push_back(info.st_dev);
  }
  return devices;
}

Kind KindOf(const struct stat& info, const struct statfs& file_system) {
  if (IsKernelFileSystem(static_cast<std::int64_t>(file_system.f_type))) return Kind::kRefused;
  const std::vector<dev_t> kernel = KernelTreeDevices();
  if (std::find(kernel.begin(), kernel.end(), info.st_dev) != kernel.end()) return Kind::kRefused;
  if (S_ISREG(info.st_mode)) return Kind::kRegular;
  if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
  return Kind::kRefused;
}

// What the file at `path` is, links followed; nothing (errno set) when it cannot be looked at.
std::optional<Kind> KindOfPath(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  struct statfs file_system {};
  if (::statfs(path.c_str(), &file_system) != 0) return Kind::kRefused;
  return KindOf(info, file_system);
}

Kind KindOfDescriptor(int fd) {
  struct stat info {};
  struct statfs file_system {};
  if (::fstat(fd, &info) != 0 || ::fstatfs(fd, &file_system) != 0) return Kind::kRefused;
  return KindOf(info, file_system);
}

// Whether `host`, as written or with its links resolved, leads into /dev, /proc or /sys.
bool LeadsIntoKernelTree(const std::filesystem::path& host) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(host, error).lexically_normal();
  if (!error && IsInKernelTree(absolute)) return true;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(host, error);
  return !error && IsInKernelTree(canonical);
}

// Looks at what was opened: a device or FIFO may have taken the regular file's place since the
// path was looked at. Keeps the descriptor of a regular file, closes any other.
DosResult<int> KeepIfRegular(int fd) {
  if (const DosError error = ErrorFor(KindOfDescriptor(fd)); error != DosError::kNone) {
    ::close(fd);
    return {-1, error};
  }
  // A regular file: its reads and writes wait as a DOS file's do.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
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
  return KeepIfRegular(fd);
}

// Create over an existing file: emptied only once it is known to be a regular one.
DosResult<int> EmptyExistingFile(const std::filesystem::path& host, Kind kind) {
  if (const DosError error = ErrorFor(kind); error != DosError::kNone) return {-1, error};
  DosResult<int> opened = OpenAndCheck(host, O_RDWR | O_CREAT);
  if (!opened.ok()) return opened;
  if (::ftruncate(opened.value, 0) != 0) {
    ::close(opened.value);
    return {-1, DosError::kAccessDenied};
  }
  return opened;
}

}  // namespace

bool IsInKernelTree(const std::filesystem::path& absolute_path) {
  if (!absolute_path.is_absolute()) return false;
  auto part = absolute_path.begin();
  if (part == absolute_path.end() || ++part == absolute_path.end()) return false;
  const std::string first = part->string();
  return first == "dev" || first == "proc" || first == "sys";
}

bool IsKernelFileSystem(std::int64_t type) {
  return std::find(kKernelFileSystems.begin(), kKernelFileSystems.end(), type) !=
         kKernelFileSystems.end();
}

DosResult<int> OpenHostFile(const std::filesystem::path& host, int access_mode) {
  if (LeadsIntoKernelTree(host)) return {-1, DosError::kFileNotFound};
  const std::optional<Kind> kind = KindOfPath(host);
  if (!kind) return {-1, ErrorForErrno(errno, host)};
  if (const DosError error = ErrorFor(*kind); error != DosError::kNone) return {-1, error};
  return OpenAndCheck(host, access_mode);
}

DosResult<int> CreateHostFile(const std::filesystem::path& host) {
  if (LeadsIntoKernelTree(host)) return {-1, DosError::kFileNotFound};
  if (const std::optional<Kind> kind = KindOfPath(host)) return EmptyExistingFile(host, *kind);
  if (errno != ENOENT) return {-1, ErrorForErrno(errno, host)};

  // A new file: it goes into a directory DOS may present.
  const std::filesystem::path parent = host.has_parent_path() ? host.parent_path() : ".";
  const std::optional<Kind> parent_kind = KindOfPath(parent);
  if (!parent_kind) return {-1, ErrorForErrno(errno, host)};
  if (*parent_kind == Kind::kRefused) return {-1, DosError::kFileNotFound};
  if (*parent_kind == Kind::kRegular) return {-1, DosError::kPathNotFound};
  // O_EXCL makes only a new file and follows no link: a link that leads nowhere would create
  // its target wherever it points.
  const int fd = OpenQuietly(host, O_RDWR | O_CREAT | O_EXCL);
  if (fd >= 0) return KeepIfRegular(fd);
  if (errno != EEXIST) return {-1, ErrorForErrno(errno, host)};
  // Something is there after all: a file made in between, or a link that leads nowhere.
  if (const std::optional<Kind> kind = KindOfPath(host)) return EmptyExistingFile(host, *kind);
  return {-1, DosError::kAccessDenied};
}

DosError CheckProgramFile(const std::filesystem::path& host) {
  if (LeadsIntoKernelTree(host)) return DosError::kFileNotFound;
  const std::optional<Kind> kind = KindOfPath(host);
  if (!kind)
    return errno == ENOENT || errno == ENOTDIR ? MissingFileError(host)
                                               : ErrorForErrno(errno, host);
  if (const DosError error = ErrorFor(*kind); error != DosError::kNone) return error;
  // The file itself, in case another took its place: O_PATH looks at it without opening it,
  // so that a device or FIFO found there is not touched.
  const int fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return ErrorForErrno(errno, host);
  const Kind opened = KindOfDescriptor(fd);
  ::close(fd);
  return ErrorFor(opened);
}

}  // namespace platform
