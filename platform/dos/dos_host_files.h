// The host files a DOS name may reach: regular files and directories only. A program names its
// files by DOS names that come from its data (a book's page scripts name print destinations,
// programs and chapter files), and a DOS name is matched to host names part by part, so
// without these checks it would reach the host's devices, FIFOs, sockets and the kernel's own
// files under /dev, /proc and /sys. Such a file is refused as a file that is not there (2),
// DOS's own devices (CON, NUL, the ports) being the only devices a DOS name opens.
//
// Nothing here blocks or acts on the file it checks: a path is looked at (its type and its file
// system) before it is opened, it is opened without waiting (O_NONBLOCK) and never as a
// controlling terminal (O_NOCTTY), and the descriptor is looked at again before it is used (its
// type, its file system and the path the host resolved for it, links and all), for a file that
// changed in between or a link that leads into the kernel's trees. A create empties a file only
// after that.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/dos/dos.h"

namespace platform {

// Opens the existing host file `host` for `accessMode` (O_RDONLY, O_WRONLY or O_RDWR): a
// descriptor for a regular file, 5 for a directory, 2 for a special file or one of the kernel's
// and what the host's own error means on DOS otherwise. Never creates.
DosResult<int> OpenHostFile(const std::filesystem::path& host, int accessMode);
// Creates `host` for reading and writing, or empties it when it is an existing regular file;
// refuses a special file or one of the kernel's (2) and a directory (5), which stay as they
// were: nothing is emptied before the file is known to be regular.
DosResult<int> CreateHostFile(const std::filesystem::path& host);
// Whether `host` is a file a program may be started from: kNone for a regular file, the
// missing file's error when it is not there, 5 for a directory, 2 for a special file or one of
// the kernel's. The file is not opened for reading.
DosError CheckProgramFile(const std::filesystem::path& host);

// The pure parts of those checks.
// Whether an absolute, normalised host path lies in /dev, /proc or /sys (or is one of them).
bool IsInKernelTree(const std::filesystem::path& absolutePath);
// Whether a file system type, as statfs gives it in f_type, is one of the kernel's pseudo file
// systems (procfs, sysfs, devpts, debugfs, securityfs, cgroup, tracefs, configfs, efivarfs,
// bpf ...), whose files are the kernel's interfaces rather than stored data.
bool IsKernelFileSystem(std::int64_t type);

}  // namespace platform
