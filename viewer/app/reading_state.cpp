#include "viewer/app/reading_state.h"

#include <algorithm>
#include <array>

namespace viewer {
namespace {

constexpr std::array<std::uint8_t, 5> kMagic = {'M', 'Q', 'R', 'S', 1};
constexpr std::size_t kNameBytes = 21;
constexpr std::size_t kEntryBytes = kNameBytes + 4 + 2 + 2 + 2;
constexpr std::size_t kMaxDepth = kHistorySlots - 1;

// 32-bit FNV-1a; the unsigned product wraps modulo 2^32.
std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

class Writer {
 public:
  void Bytes(std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  void U8(std::uint8_t v) { out.push_back(v); }
  // Low byte first whatever the host's byte order: 0x0102 goes out as 02 01.
  void U16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Entry(const HistoryEntry& e) {
    const std::string_view name = e.name.View();
    for (std::size_t i = 0; i < kNameBytes; ++i)
      out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    U32(e.topLineNumber);
    U16(e.linkColumn);
    U16(e.linkRow);
    U16(e.horizontalOffset);
  }
  std::vector<std::uint8_t> out;
};

// Reads without bounds checks, so the caller must first have matched the length to the fields.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) {}
  std::uint8_t U8() { return in_[at_++]; }
  std::uint16_t U16() {
    std::uint16_t v = 0;
    for (int i = 0; i < 2; ++i) v = static_cast<std::uint16_t>(v | in_[at_++] << (8 * i));
    return v;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{in_[at_++]} << (8 * i);
    return v;
  }
  HistoryEntry Entry() {
    HistoryEntry e;
    e.name.Assign(std::string_view(reinterpret_cast<const char*>(in_.data() + at_), kNameBytes));
    at_ += kNameBytes;
    e.topLineNumber = U32();
    e.linkColumn = U16();
    e.linkRow = U16();
    e.horizontalOffset = U16();
    return e;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeReadingState(const ReadingState& state) {
  Writer w;
  w.Bytes(kMagic);
  // With more entries than fit, the oldest are kept.
  const std::size_t depth = std::min(state.history.size(), kMaxDepth);
  w.U8(static_cast<std::uint8_t>(depth));
  for (std::size_t i = 0; i < depth; ++i) w.Entry(state.history[i]);
  w.Entry(state.page);
  w.U32(Checksum(w.out));
  return w.out;
}

std::optional<ReadingState> DecodeReadingState(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMagic.size() + 1 || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
    return std::nullopt;
  const std::size_t depth = bytes[kMagic.size()];
  // Depth 2 needs 5 + 1 + 3 * 31 + 4 = 103 bytes; the exact match keeps the reads below inside the
  // span.
  if (depth > kMaxDepth || bytes.size() != kMagic.size() + 1 + (depth + 1) * kEntryBytes + 4)
    return std::nullopt;
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 4);
  Reader checksum(bytes.last(4));
  if (checksum.U32() != Checksum(body)) return std::nullopt;
  Reader r(body.subspan(kMagic.size() + 1));
  ReadingState state;
  for (std::size_t i = 0; i < depth; ++i) state.history.push_back(r.Entry());
  state.page = r.Entry();
  // A page without a name gives no chapter to look up.
  if (state.page.name.Empty()) return std::nullopt;
  return state;
}

}  // namespace viewer
