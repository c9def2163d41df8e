// The first megabyte of the PC's address space: the BIOS data area at 0040:0000, the DOS
// structures a program reads directly (PSP, environment, memory control blocks) and text
// memory at B800:0000 (B000:0000 on the monochrome adapter). Programs keep their own data in
// C++ objects; only what the PC puts at fixed addresses lives here.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "platform/core/bios_data_area.h"

namespace platform {

class Memory {
 public:
  static constexpr std::uint32_t kSize = 0x100000;

  // Zeroed by calloc: the host's fresh pages are zero already, so a megabyte the program
  // never touches costs no writes and no page faults at start.
  Memory() : bytes_(static_cast<std::uint8_t*>(std::calloc(kSize, 1))) {
    if (!bytes_) throw std::bad_alloc();
  }
  // Every byte back to 00h, as at switch-on. Only the pages written since are cleared: a
  // machine reset for every short run would otherwise clear a whole megabyte each time.
  void Clear() {
    for (std::uint32_t page = 0; page < kPages; ++page) {
      if (!written_[page]) continue;
      std::memset(bytes_.get() + page * kPageBytes, 0, kPageBytes);
      written_[page] = false;
    }
    ++displayWrites_;
  }
  // `bytes` bytes from `address` (all inside the megabyte) filled with the word `value`, low
  // byte first: the first word is written, then what is filled so far is copied behind it,
  // doubling each time, so a screen's worth is a few block copies.
  void FillWords(std::uint32_t address, std::uint32_t bytes, std::uint16_t value) {
    if (bytes < 2) return;
    ++displayWrites_;
    for (std::uint32_t page = address / kPageBytes; page <= (address + bytes - 1) / kPageBytes;
         ++page)
      written_[page] = true;
    std::uint8_t* const at = bytes_.get() + address;
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    for (std::uint32_t done = 2; done < bytes; done *= 2)
      std::memcpy(at + done, at, std::min(done, bytes - done));
  }

  // The words from segment:offset, low byte first, the offset wrapping round within the
  // segment as for single words.
  void WriteWords(std::uint16_t segment, std::uint16_t offset,
                  std::span<const std::uint16_t> words) {
    const std::uint32_t start = Linear(segment, offset);
    const std::size_t bytes = words.size() * 2;
    if (words.empty() || offset + bytes > 0x10000 || start + bytes > kSize) {
      for (std::size_t k = 0; k < words.size(); ++k)
        Write16(segment, static_cast<std::uint16_t>(offset + 2 * k), words[k]);
      return;
    }
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bytes_.get() + start, words.data(), bytes);
    } else {
      for (std::size_t k = 0; k < words.size(); ++k) {
        bytes_[start + 2 * k] = static_cast<std::uint8_t>(words[k]);
        bytes_[start + 2 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
      }
    }
    for (std::uint32_t page = start / kPageBytes; page <= (start + bytes - 1) / kPageBytes; ++page)
      written_[page] = true;
    if (AnyShownOnScreen(start, static_cast<std::uint32_t>(bytes))) ++displayWrites_;
  }

  static constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
    return (static_cast<std::uint32_t>(segment) << 4) + offset;
  }

  std::uint8_t Read8(std::uint32_t address) const { return bytes_[address % kSize]; }
  void Write8(std::uint32_t address, std::uint8_t value) {
    address %= kSize;
    if (ShownOnScreen(address)) ++displayWrites_;
    bytes_[address] = value;
    written_[address / kPageBytes] = true;
  }
  std::uint16_t Read16(std::uint32_t address) const {
    return static_cast<std::uint16_t>(Read8(address) | Read8(address + 1) << 8);
  }
  void Write16(std::uint32_t address, std::uint16_t value) {
    Write8(address, static_cast<std::uint8_t>(value));
    Write8(address + 1, static_cast<std::uint8_t>(value >> 8));
  }
  std::uint32_t Read32(std::uint32_t address) const {
    return Read16(address) | static_cast<std::uint32_t>(Read16(address + 2)) << 16;
  }
  void Write32(std::uint32_t address, std::uint32_t value) {
    Write16(address, static_cast<std::uint16_t>(value));
    Write16(address + 2, static_cast<std::uint16_t>(value >> 16));
  }

  std::uint8_t Read8(std::uint16_t segment, std::uint16_t offset) const {
    return Read8(Linear(segment, offset));
  }
  void Write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    Write8(Linear(segment, offset), value);
  }
  std::uint16_t Read16(std::uint16_t segment, std::uint16_t offset) const {
    return Read16(Linear(segment, offset));
  }
  void Write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    Write16(Linear(segment, offset), value);
  }

  // Direct view for devices that scan large areas (the frontends read text memory). Writes go
  // through the calls above, which note the pages they touch and what the screen shows.
  const std::uint8_t* Data(std::uint32_t address) const { return bytes_.get() + address; }

  // A count that grows with every write that may change what a frontend shows: adapter
  // memory and the BIOS's video variables (mode, cursor shape, CRTC address). A frontend that
  // finds it as at its last frame knows the memory it shows is unchanged without reading it.
  std::uint64_t DisplayWrites() const { return displayWrites_; }

 private:
  static constexpr bool ShownOnScreen(std::uint32_t address) {
    return address >= 0xA0000 || (address >= 0x449 && address < 0x467);
  }
  static constexpr bool AnyShownOnScreen(std::uint32_t address, std::uint32_t bytes) {
    return address + bytes > 0xA0000 || (address < 0x467 && address + bytes > 0x449);
  }

  static constexpr std::uint32_t kPageBytes = 4096;
  static constexpr std::uint32_t kPages = kSize / kPageBytes;

  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::array<bool, kPages> written_{};  // pages written since the last Clear (or switch-on)
  std::uint64_t displayWrites_ = 0;
};

}  // namespace platform
