// What the DOS tests share: a scratch directory on the host that a machine's DOS works in,
// and stand-ins for the BIOS teletype and keyboard services, installed in the vector table,
// so that console paths can be watched and fed without the BIOS model.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/machine.h"
#include "platform/dos/dos.h"

namespace platform::testing {

// int 10h 0Eh appends to `screen`; int 16h 00h/01h take and look at `keys` (AX words). Keys
// in `later` come only when the program waits for one with the buffer empty.
class FakeConsoleBios {
 public:
  explicit FakeConsoleBios(Machine& machine) {
    machine.Vectors().Set(0x10, Vector("test.int10", [this](Regs& regs) {
                            if (regs.Ah() == 0x0E) screen += static_cast<char>(regs.Al());
                          }));
    machine.Vectors().Set(0x16, Vector("test.int16", [this](Regs& regs) { Keyboard(regs); }));
  }
  FakeConsoleBios(const FakeConsoleBios&) = delete;
  FakeConsoleBios& operator=(const FakeConsoleBios&) = delete;

  // Plain characters, each with a scan code of its own so that they are not extended keys.
  void Type(std::string_view text) {
    for (const char c : text) keys.push_back(Regs::Join(0x39, static_cast<std::uint8_t>(c)));
  }
  void TypeExtended(std::uint8_t scan) { keys.push_back(Regs::Join(scan, 0x00)); }
  void TypeLater(std::string_view text) {
    for (const char c : text) later.push_back(Regs::Join(0x39, static_cast<std::uint8_t>(c)));
  }

  std::deque<std::uint16_t> keys;
  std::deque<std::uint16_t> later;
  std::string screen;
  int reads = 0;

 private:
  void Keyboard(Regs& regs) {
    if (regs.Ah() == 0x01) {
      regs.zero = keys.empty();
      if (!keys.empty()) regs.ax = keys.front();
    } else if (regs.Ah() == 0x00) {
      if (keys.empty() && !later.empty()) {
        keys.push_back(later.front());
        later.pop_front();
      }
      // The real service would wait; a test that gets here has typed too little.
      if (keys.empty()) throw std::logic_error("keyboard read with no key typed");
      regs.ax = keys.front();
      keys.pop_front();
      ++reads;
    }
  }
};

// A fresh host directory per test, the current directory of the machines it builds.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dos_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }

  MachineSettings Settings() const {
    MachineSettings settings;
    settings.currentDirectory = dir_.string();
    settings.startTime = DateTime{};
    return settings;
  }

  void WriteHostFile(const std::filesystem::path& relative, std::string_view contents) const {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream out(dir_ / relative, std::ios::binary);
    out << contents;
  }
  std::string ReadHostFile(const std::filesystem::path& relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
};

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::testing
