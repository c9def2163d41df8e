// Files: handles 3Ch-42h on host files (or on bytes served from memory). A DOS path names a host
// path, which must be a regular file (dos_host_files.h); a name that is a character device
// opens the device instead, and one that DOS cannot parse is refused before anything is looked
// at. Each program has 20 handles; 0-4 are the standard ones (console in, out, error, AUX, PRN)
// and may be closed and reused like others.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_host_files.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {

// A DOS file on a FAT disk ends below 2 GB: writing past that finds the disk full.
constexpr std::uint32_t kLargestFilePosition = 0x7FFFFFFF;

// Checks what DOS checks of a name before it looks for the file: that it ends in a file name.
DosError CheckFileName(const std::filesystem::path& path) {
  if (!path.has_filename()) return DosError::kFileNotFound;  // an empty name, or "DIR\"
  return DosError::kNone;
}

int HostFlags(std::uint8_t access) {
  switch (access) {
    case 0:
      return O_RDONLY;
    case 1:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

}  // namespace

OpenFile::~OpenFile() {
  // A file still open when its program or the machine goes keeps what was written to it.
  gathered.Flush();
  if (fd >= 0) ::close(fd);
}

void Dos::State::SendGathered() {
  const std::shared_ptr<OpenFile> file = gathering.lock();
  gathering.reset();
  if (!file) return;
  const WriteBehind::Outcome sent = file->gathered.Flush();
  // The program hears of a refusal at its next write to the file, or at its close.
  if (file->unreported == WriteBehind::Outcome::kWritten) file->unreported = sent;
}

void Dos::State::FlushPortJobs() {
  for (const std::weak_ptr<OpenFile>& systemFile : systemFiles) {
    if (const std::shared_ptr<OpenFile> file = systemFile.lock(); file && file->job) {
      file->job->Flush();
    }
  }
}

namespace {

// What a write reports for a send the host refused: a full disk as no bytes written, as DOS
// does, anything else as access denied.
DosResult<std::uint16_t> Refused(WriteBehind::Outcome outcome) {
  if (outcome == WriteBehind::Outcome::kDiskFull) return {0};
  return {0, DosError::kAccessDenied};
}

}  // namespace

std::filesystem::path Dos::State::CurrentDirectory() const {
  const std::string& configured = machine.Settings().currentDirectory;
  if (!configured.empty()) return configured;
  std::error_code error;
  return std::filesystem::current_path(error);
}

std::optional<std::uint8_t> Dos::State::FreeSystemIndex() {
  for (std::size_t i = 0; i < systemFiles.size(); ++i) {
    if (systemFiles[i].expired()) return static_cast<std::uint8_t>(i);
  }
  if (systemFiles.size() >= kFreeHandle) return std::nullopt;
  systemFiles.emplace_back();
  return static_cast<std::uint8_t>(systemFiles.size() - 1);
}

DosResult<std::uint16_t> Dos::State::InstallHandle(std::shared_ptr<OpenFile> file) {
  Process& process = Current();
  for (std::uint16_t handle = 0; handle < kHandlesPerProgram; ++handle) {
    if (process.handles[handle]) continue;
    const auto index = FreeSystemIndex();
    if (!index) break;
    file->systemIndex = *index;
    systemFiles[*index] = file;
    machine.Memory().Write8(process.psp, static_cast<std::uint16_t>(0x18 + handle), *index);
    process.handles[handle] = std::move(file);
    return {handle};
  }
  return {0, DosError::kTooManyOpenFiles};
}

OpenFile* Dos::State::FileOf(std::uint16_t handle) {
  if (handle >= kHandlesPerProgram) return nullptr;
  return Current().handles[handle].get();
}

std::string Dos::State::MemoryFileKey(std::string_view dosPath) const {
  std::string text(dosPath);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.size() >= 2 && text[1] == ':') text.erase(0, 2);
  std::filesystem::path full(text);
  if (full.is_relative()) full = CurrentDirectory() / full;
  std::string key = full.lexically_normal().string();
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

const std::shared_ptr<const std::vector<std::uint8_t>>* Dos::State::MemoryFile(
    std::string_view dosPath) const {
  if (memoryFiles.empty()) return nullptr;
  const auto found = memoryFiles.find(MemoryFileKey(dosPath));
  return found == memoryFiles.end() ? nullptr : &found->second;
}

void Dos::ServeFromMemory(std::string_view path, std::vector<std::uint8_t> bytes) {
  state_->memoryFiles[state_->MemoryFileKey(path)] =
      std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

DosResult<std::uint16_t> Dos::Open(std::string_view path, std::uint8_t access) {
  machine_.Spend(cost::kDosService);
  state_->SendGathered();
  // The sharing-mode bits (4-6) mean nothing on a machine that runs one program at a time.
  access &= 0x07;
  if (access > 2) return {0, DosError::kInvalidAccess};
  if (IsInvalidDosName(path)) return {0, kInvalidNameError};
  if (const auto device = CharacterDeviceNamed(path)) {
    return state_->InstallHandle(state_->OpenDevice(*device, access));
  }
  if (const auto* memory = state_->MemoryFile(path)) {
    if (access != 0) return {0, DosError::kAccessDenied};
    auto file = std::make_shared<OpenFile>();
    file->memory = *memory;
    file->access = access;
    return state_->InstallHandle(std::move(file));
  }
  const std::filesystem::path host = HostPathFor(path, state_->CurrentDirectory());
  if (const DosError error = CheckFileName(host); error != DosError::kNone) return {0, error};
  const DosResult<int> opened = OpenHostFile(host, HostFlags(access));
  if (!opened.Ok()) return {0, opened.error};
  auto file = std::make_shared<OpenFile>();
  file->fd = opened.value;
  file->access = access;
  return state_->InstallHandle(std::move(file));
}

DosResult<std::uint16_t> Dos::Create(std::string_view path) {
  machine_.Spend(cost::kDosService);
  state_->SendGathered();
  if (IsInvalidDosName(path)) return {0, kInvalidNameError};
  if (const auto device = CharacterDeviceNamed(path)) {
    return state_->InstallHandle(state_->OpenDevice(*device, 2));
  }
  if (state_->MemoryFile(path)) return {0, DosError::kAccessDenied};
  const std::filesystem::path host = HostPathFor(path, state_->CurrentDirectory());
  if (const DosError error = CheckFileName(host); error != DosError::kNone) return {0, error};
  const DosResult<int> created = CreateHostFile(host);
  if (!created.Ok()) return {0, created.error};
  auto file = std::make_shared<OpenFile>();
  file->fd = created.value;
  return state_->InstallHandle(std::move(file));
}

DosError Dos::Close(std::uint16_t handle) {
  machine_.Spend(cost::kDosService);
  state_->SendGathered();
  OpenFile* file = state_->FileOf(handle);
  if (!file) return DosError::kInvalidHandle;
  Process& process = state_->Current();
  DosError error = DosError::kNone;
  // Writes the host refused after they were reported written fail the close.
  if (file->unreported != WriteBehind::Outcome::kWritten) {
    file->unreported = WriteBehind::Outcome::kWritten;
    error = DosError::kAccessDenied;
  }
  // The last handle of a port ends its job (handles a child inherited share it).
  if (process.handles[handle].use_count() == 1 && error == DosError::kNone)
    error = state_->FinishDeviceJob(*process.handles[handle]);
  process.handles[handle].reset();
  machine_.Memory().Write8(process.psp, static_cast<std::uint16_t>(0x18 + handle), kFreeHandle);
  return error;
}

DosResult<std::uint16_t> Dos::Read(std::uint16_t handle, std::span<std::uint8_t> buffer) {
  machine_.Spend(cost::kDosService);
  state_->SendGathered();
  OpenFile* file = state_->FileOf(handle);
  if (!file) return {0, DosError::kInvalidHandle};
  if (file->access == 1) return {0, DosError::kAccessDenied};
  buffer = buffer.first(std::min<std::size_t>(buffer.size(), 0xFFFF));
  if (file->device) return state_->DeviceRead(*file->device, buffer);
  if (file->memory) {
    const std::vector<std::uint8_t>& bytes = *file->memory;
    const std::size_t got =
        file->position < bytes.size()
            ? std::min<std::size_t>(buffer.size(), bytes.size() - file->position)
            : 0;
    std::copy_n(bytes.begin() + file->position, got, buffer.begin());
    file->position += static_cast<std::uint32_t>(got);
    machine_.Spend(cost::kDosTransferPerByte * static_cast<std::int64_t>(got));
    return {static_cast<std::uint16_t>(got)};
  }
  const ssize_t got = ::pread(file->fd, buffer.data(), buffer.size(), file->position);
  if (got < 0) return {0, DosError::kAccessDenied};
  file->position += static_cast<std::uint32_t>(got);
  machine_.Spend(cost::kDosTransferPerByte * got);
  return {static_cast<std::uint16_t>(got)};
}

DosResult<std::uint16_t> Dos::Write(std::uint16_t handle, std::span<const std::uint8_t> data) {
  machine_.Spend(cost::kDosService);
  // A program that writes between two key tests is at work, not waiting for a key. A port's
  // wait for its destination still makes its own run of polls, after this.
  machine_.ProgramWorked();
  OpenFile* file = state_->FileOf(handle);
  if (!file) return {0, DosError::kInvalidHandle};
  if (file->access == 0) return {0, DosError::kAccessDenied};
  data = data.first(std::min<std::size_t>(data.size(), 0xFFFF));
  const bool follows = !data.empty() && file->fd >= 0 && state_->gathering.lock().get() == file &&
                       file->gathered.Follows(file->fd, file->position);
  if (!follows) state_->SendGathered();
  if (file->unreported != WriteBehind::Outcome::kWritten) {
    const WriteBehind::Outcome outcome =
        std::exchange(file->unreported, WriteBehind::Outcome::kWritten);
    return Refused(outcome);
  }
  if (file->device) return state_->DeviceWrite(*file, data);
  if (data.empty()) {
    // A write of no bytes sets the file's length to the position, as on DOS.
    if (::ftruncate(file->fd, file->position) != 0) return {0, DosError::kAccessDenied};
    return {0};
  }
  if (file->position > kLargestFilePosition - data.size()) return {0};  // disk full
  if (file->gathers) {
    const WriteBehind::Outcome outcome = file->gathered.Add(file->fd, file->position, data);
    if (outcome != WriteBehind::Outcome::kWritten) return Refused(outcome);
    if (file->gathered.Pending()) state_->gathering = state_->Current().handles[handle];
    file->position += static_cast<std::uint32_t>(data.size());
    machine_.Spend(cost::kDosTransferPerByte * static_cast<std::int64_t>(data.size()));
    return {static_cast<std::uint16_t>(data.size())};
  }
  ssize_t put = ::pwrite(file->fd, data.data(), data.size(), file->position);
  // A host file without positions (a pipe, a terminal) takes the bytes where it stands.
  if (put < 0 && errno == ESPIPE) put = ::write(file->fd, data.data(), data.size());
  // A full disk is no error on DOS: the write reports the bytes that went, here none.
  if (put < 0 && errno == ENOSPC) return {0};
  if (put < 0) return {0, DosError::kAccessDenied};
  file->position += static_cast<std::uint32_t>(put);
  machine_.Spend(cost::kDosTransferPerByte * put);
  return {static_cast<std::uint16_t>(put)};
}

void Dos::GatherWrites(std::uint16_t handle) {
  OpenFile* file = state_->FileOf(handle);
  if (!file || file->fd < 0) return;
  // Only a regular file, whose place a write names: a pipe or a terminal behind a handle
  // takes its bytes as they come.
  struct stat info {};
  file->gathers = ::fstat(file->fd, &info) == 0 && S_ISREG(info.st_mode);
}

DosResult<std::uint32_t> Dos::Seek(std::uint16_t handle, std::int32_t offset, std::uint8_t origin) {
  machine_.Spend(cost::kDosService);
  state_->SendGathered();
  OpenFile* file = state_->FileOf(handle);
  if (!file) return {0, DosError::kInvalidHandle};
  if (origin > 2) return {0, DosError::kInvalidFunction};
  if (file->device) return {0};  // a device has no position
  std::uint32_t from = 0;
  if (origin == 1) from = file->position;
  if (origin == 2 && file->memory) {
    from = static_cast<std::uint32_t>(file->memory->size());
  } else if (origin == 2) {
    struct stat info {};
    if (::fstat(file->fd, &info) != 0) return {0, DosError::kAccessDenied};
    from = static_cast<std::uint32_t>(info.st_size);
  }
  // DOS keeps a 32-bit position and lets it wrap: a position before the start is a position
  // far past the end, where reads find nothing.
  file->position = from + static_cast<std::uint32_t>(offset);
  return {file->position};
}

}  // namespace platform
