// Records everything a program writes to the console: DOS sends each character through the
// BIOS teletype (int 10h service 0Eh), so a hook on vector 10h sees the whole output, however
// far it has scrolled off the screen. The hook chains to the BIOS, which still draws.
#pragma once

#include <functional>
#include <string>

#include "codepage/cp437.h"
#include "platform/core/machine.h"
#include "platform/core/vectors.h"

namespace timer_test {

class ConsoleCapture {
 public:
  explicit ConsoleCapture(platform::Machine& machine) : bios_(machine.Vectors().Get(0x10)) {
    machine.Vectors().Set(0x10, platform::Vector("test.console", [this](platform::Regs& regs) {
                            if (regs.Ah() == 0x0E) {
                              bytes_ += static_cast<char>(regs.Al());
                              if (onCharacter) onCharacter();
                            }
                            bios_(regs);
                          }));
  }

  // The CP437 bytes as written.
  const std::string& Bytes() const { return bytes_; }
  // The output in UTF-8, line ends (CR LF) as "\n"; a lone CR stays "\r".
  std::string Text() const {
    std::string text;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const char c = bytes_[i];
      if (c == '\r' && i + 1 < bytes_.size() && bytes_[i + 1] == '\n') continue;
      if (c == '\n' || c == '\r') {
        text += c;
      } else {
        text += cp437::ToUtf8(std::string_view(&c, 1));
      }
    }
    return text;
  }
  void Clear() { bytes_.clear(); }
  // Called at each character written, while the program runs: a place to sample the machine.
  std::function<void()> onCharacter;

 private:
  platform::Vector bios_;
  std::string bytes_;
};

}  // namespace timer_test
