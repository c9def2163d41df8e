// The register image that software interrupts take and give back, as on an 8086:
// general registers with their byte halves, the segment registers a service may need,
// and the carry and zero flags that services report in.
#pragma once

#include <cstdint>

namespace platform {

class Regs {
 public:
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t si = 0, di = 0, bp = 0;
  std::uint16_t ds = 0, es = 0;
  bool carry = false;
  bool zero = false;

  static constexpr std::uint8_t High(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
  static constexpr std::uint8_t Low(std::uint16_t r) { return static_cast<std::uint8_t>(r); }
  static constexpr std::uint16_t Join(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high << 8 | low);
  }

  std::uint8_t ah() const { return High(ax); }
  std::uint8_t al() const { return Low(ax); }
  std::uint8_t bh() const { return High(bx); }
  std::uint8_t bl() const { return Low(bx); }
  std::uint8_t ch() const { return High(cx); }
  std::uint8_t cl() const { return Low(cx); }
  std::uint8_t dh() const { return High(dx); }
  std::uint8_t dl() const { return Low(dx); }

  void set_ah(std::uint8_t v) { ax = Join(v, al()); }
  void set_al(std::uint8_t v) { ax = Join(ah(), v); }
  void set_bh(std::uint8_t v) { bx = Join(v, bl()); }
  void set_bl(std::uint8_t v) { bx = Join(bh(), v); }
  void set_ch(std::uint8_t v) { cx = Join(v, cl()); }
  void set_cl(std::uint8_t v) { cx = Join(ch(), v); }
  void set_dh(std::uint8_t v) { dx = Join(v, dl()); }
  void set_dl(std::uint8_t v) { dx = Join(dh(), v); }
};

}  // namespace platform
