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

  std::uint8_t Ah() const { return High(ax); }
  std::uint8_t Al() const { return Low(ax); }
  std::uint8_t Bh() const { return High(bx); }
  std::uint8_t Bl() const { return Low(bx); }
  std::uint8_t Ch() const { return High(cx); }
  std::uint8_t Cl() const { return Low(cx); }
  std::uint8_t Dh() const { return High(dx); }
  std::uint8_t Dl() const { return Low(dx); }

  void SetAh(std::uint8_t v) { ax = Join(v, Al()); }
  void SetAl(std::uint8_t v) { ax = Join(Ah(), v); }
  void SetBh(std::uint8_t v) { bx = Join(v, Bl()); }
  void SetBl(std::uint8_t v) { bx = Join(Bh(), v); }
  void SetCh(std::uint8_t v) { cx = Join(v, Cl()); }
  void SetCl(std::uint8_t v) { cx = Join(Ch(), v); }
  void SetDh(std::uint8_t v) { dx = Join(v, Dl()); }
  void SetDl(std::uint8_t v) { dx = Join(Dh(), v); }
};

}  // namespace platform
