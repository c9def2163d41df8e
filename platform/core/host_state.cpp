#include "platform/core/host_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <system_error>
#include <utility>

#include "platform/core/staged_state.h"

namespace platform {
namespace {

// "MQHS", format 2, then the identity's length (one byte), the identity and the state. (Format
// 1 identified the subject by a checksum of all its bytes.)
constexpr std::array<std::uint8_t, 5> kMagic = {'M', 'Q', 'H', 'S', 2};
// A state larger than this is not this service's kind of state: refuse to read it.
constexpr std::uintmax_t kMaxStateFile = 1 << 20;
// How much of each end of the subject its identity covers.
constexpr std::size_t kIdentityEnd = 64 * 1024;

// Least significant byte first, whatever the host's order: 0x0102 becomes 02 01 and six zero
// bytes.
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Folds `bytes` into four FNV-1a lanes of 8-byte words (four so that the multiplies overlap),
// the tail a byte at a time into the first.
void Fold(std::array<std::uint64_t, 4>& lanes, std::span<const char> bytes) {
  std::size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
      lanes[lane] = (lanes[lane] ^ word) * 0x100000001B3u;
    }
  }
  for (; i < bytes.size(); ++i)
    lanes[0] = (lanes[0] ^ static_cast<std::uint8_t>(bytes[i])) * 0x100000001B3u;
}

// Reads `length` bytes at `offset` whole; false when the file has fewer or cannot be read.
bool ReadAt(int fd, std::span<char> into, ::off_t offset) {
  std::size_t got = 0;
  while (got < into.size()) {
    const ::ssize_t n =
        ::pread(fd, into.data() + got, into.size() - got, offset + static_cast<::off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The file's size and a 64-bit checksum of its first and last kIdentityEnd bytes (all of it
// when it is smaller than both); nothing when it cannot be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> SizeAndEndsChecksum(
    const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::pair<std::uint64_t, std::uint64_t>> result;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t head = std::min<std::uint64_t>(size, kIdentityEnd);
    const std::uint64_t tailFrom = std::max(head, size > kIdentityEnd ? size - kIdentityEnd : 0);
    std::vector<char> block(static_cast<std::size_t>(head + (size - tailFrom)));
    const std::span<char> all(block);
    if (ReadAt(fd, all.first(static_cast<std::size_t>(head)), 0) &&
        ReadAt(fd, all.subspan(static_cast<std::size_t>(head)), static_cast<::off_t>(tailFrom))) {
      std::array<std::uint64_t, 4> lanes = {0xCBF29CE484222325u, 0x84222325CBF29CE4u,
                                            0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu};
      Fold(lanes, all);
      std::uint64_t hash = size;
      for (const std::uint64_t lane : lanes) {
        hash = (hash ^ lane) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 33;
      }
      result = std::pair{size, hash};
    }
  }
  ::close(fd);
  return result;
}

// Makes the folders missing on the way to `folder`, each one its owner's alone (0700: a
// reading history is private, and the base directory rules want the state folders so);
// folders that exist keep the mode their owner gave them. A failure shows when the file is
// made.
void MakePrivateFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
  MakePrivateFolders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

HostState::HostState(std::filesystem::path stateFile, std::filesystem::path subject)
    : stateFile_(std::move(stateFile)), subject_(std::move(subject)) {
  if (Enabled()) temporary_ = stateFile_.string() + ".tmp" + std::to_string(::getpid());
}

HostState::HostState(std::filesystem::path userFile)
    : HostState(std::move(userFile), std::filesystem::path()) {
  perUser_ = true;
}

HostState::~HostState() {
  WritePending();
}

HostState::HostState(HostState&& other) noexcept {
  *this = std::move(other);
}

HostState& HostState::operator=(HostState&& other) noexcept {
  if (this == &other) return *this;
  WritePending();
  stateFile_ = std::move(other.stateFile_);
  subject_ = std::move(other.subject_);
  perUser_ = other.perUser_;
  temporary_ = std::move(other.temporary_);
  identity_ = std::move(other.identity_);
  foundRead_ = other.foundRead_;
  found_ = std::move(other.found_);
  foldersMade_ = other.foldersMade_;
  pending_ = std::exchange(other.pending_, false);
  bytes_ = std::move(other.bytes_);
  other.stateFile_.clear();
  other.foundRead_ = false;
  other.found_.reset();
  other.identity_.reset();
  if (pending_) {
    UnstageStateWrite(other.Slot(), other.Owner());
    Stage();
  }
  return *this;
}

const std::vector<std::uint8_t>& HostState::Identity() {
  if (!identity_) {
    identity_.emplace();
    if (const auto id = SizeAndEndsChecksum(subject_)) {
      PutU64(*identity_, id->first);
      PutU64(*identity_, id->second);
    }
  }
  return *identity_;
}

std::optional<std::vector<std::uint8_t>> HostState::ReadStateFile() {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(stateFile_, error);
  if (error || size > kMaxStateFile) return std::nullopt;
  std::ifstream in(stateFile_, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  if (perUser_) return bytes;
  const std::vector<std::uint8_t>& identity = Identity();
  const std::size_t head = kMagic.size() + 1 + identity.size();
  if (identity.empty() || bytes.size() < head ||
      !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
      bytes[kMagic.size()] != identity.size() ||
      !std::equal(identity.begin(), identity.end(), bytes.begin() + kMagic.size() + 1))
    return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end());
}

void HostState::ReadFoundOnce() {
  if (foundRead_) return;
  foundRead_ = true;
  found_ = ReadStateFile();
}

std::optional<std::vector<std::uint8_t>> HostState::Load() {
  if (!Enabled()) return std::nullopt;
  ReadFoundOnce();
  return found_;
}

void HostState::Save(std::span<const std::uint8_t> state) {
  if (!Enabled()) return;
  if (perUser_) {
    bytes_.assign(state.begin(), state.end());
  } else {
    const std::vector<std::uint8_t>& identity = Identity();
    if (identity.empty()) return;
    bytes_.assign(kMagic.begin(), kMagic.end());
    bytes_.push_back(static_cast<std::uint8_t>(identity.size()));
    bytes_.insert(bytes_.end(), identity.begin(), identity.end());
    bytes_.insert(bytes_.end(), state.begin(), state.end());
  }
  // The folders once, now: a write from a signal handler can only make the file.
  if (!foldersMade_) {
    foldersMade_ = true;
    MakePrivateFolders(stateFile_.parent_path());
  }
  pending_ = true;
  Stage();
}

void HostState::Stage() {
  StageStateWrite(Slot(), Owner(), bytes_, temporary_.c_str(), stateFile_.c_str());
}

void HostState::WritePending() {
  if (!Enabled()) return;
  // The subject's identity and the state the run found, once: what the last run left is read
  // before this run's first write replaces it, and no Save or Load waits for them later.
  ReadFoundOnce();
  if (!pending_) return;
  pending_ = false;
  UnstageStateWrite(Slot(), Owner());
  WriteStateFile(bytes_, temporary_.c_str(), stateFile_.c_str());
}

}  // namespace platform
