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
#include <string>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// "MQHS", format 1, then the identity's length (one byte), the identity and the state.
constexpr std::array<std::uint8_t, 5> kMagic = {'M', 'Q', 'H', 'S', 1};
// A state larger than this is not this service's kind of state: refuse to read it.
constexpr std::uintmax_t kMaxStateFile = 1 << 20;

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 64-bit checksum of a file's bytes (FNV-1a over 8-byte words, then mixed), read in
// large blocks; nothing when it cannot be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> SizeAndChecksum(
    const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> block(1 << 16);
  std::uint64_t hash = 0xCBF29CE484222325u;
  std::uint64_t size = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    size += got;
    std::size_t i = 0;
    for (; i + 8 <= got; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, block.data() + i, 8);
      hash = (hash ^ word) * 0x100000001B3u;
    }
    for (; i < got; ++i) hash = (hash ^ static_cast<std::uint8_t>(block[i])) * 0x100000001B3u;
  }
  if (in.bad()) return std::nullopt;
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  return std::pair{size, hash};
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

int CreatePrivateFile(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
}

// Writes `bytes` to a new file, readable by its owner alone from the moment it exists. A
// file already under that name was left by an earlier process of the same id that ended
// before its rename: it goes. False, and no file left, when it could not be made or written
// whole.
bool WritePrivateFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  int fd = CreatePrivateFile(file);
  if (fd < 0 && errno == EEXIST && ::unlink(file.c_str()) == 0) fd = CreatePrivateFile(file);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ::ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (written == bytes.size() && closed) return true;
  ::unlink(file.c_str());
  return false;
}

}  // namespace

HostState::HostState(std::filesystem::path state_file, std::filesystem::path subject)
    : state_file_(std::move(state_file)), subject_(std::move(subject)) {}

const std::vector<std::uint8_t>& HostState::Identity() {
  if (!identity_) {
    identity_.emplace();
    if (const auto id = SizeAndChecksum(subject_)) {
      PutU64(*identity_, id->first);
      PutU64(*identity_, id->second);
    }
  }
  return *identity_;
}

std::optional<std::vector<std::uint8_t>> HostState::Load() {
  if (!enabled()) return std::nullopt;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(state_file_, error);
  if (error || size > kMaxStateFile) return std::nullopt;
  std::ifstream in(state_file_, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  const std::vector<std::uint8_t>& identity = Identity();
  const std::size_t head = kMagic.size() + 1 + identity.size();
  if (identity.empty() || bytes.size() < head ||
      !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
      bytes[kMagic.size()] != identity.size() ||
      !std::equal(identity.begin(), identity.end(), bytes.begin() + kMagic.size() + 1))
    return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end());
}

void HostState::Save(std::span<const std::uint8_t> state) {
  if (!enabled()) return;
  const std::vector<std::uint8_t>& identity = Identity();
  if (identity.empty()) return;
  std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
  bytes.push_back(static_cast<std::uint8_t>(identity.size()));
  bytes.insert(bytes.end(), identity.begin(), identity.end());
  bytes.insert(bytes.end(), state.begin(), state.end());

  MakePrivateFolders(state_file_.parent_path());
  std::filesystem::path temporary = state_file_;
  temporary += ".tmp" + std::to_string(::getpid());
  if (!WritePrivateFile(temporary, bytes)) return;
  std::error_code error;
  std::filesystem::rename(temporary, state_file_, error);
  if (error) std::filesystem::remove(temporary, error);
}

}  // namespace platform
