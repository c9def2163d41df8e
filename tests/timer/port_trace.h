// A recorder put between the bus and a device: every access to the ports it covers is logged
// as text ("out 70 8A", "in 71") and passed on to the device that decoded them before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/core/port_bus.h"

namespace timer_test {

// One log that several traces write to, in the order of the accesses.
struct PortLog {
  std::vector<std::string> entries;
  // Called after an access is logged, before the device sees it.
  std::function<void(const std::string&)> onAccess;
};

class PortTrace : public platform::PortDevice {
 public:
  // Covers ports first..last, forwarding to `inner`.
  PortTrace(platform::Machine& machine, std::uint16_t first, std::uint16_t last,
            platform::PortDevice& inner, PortLog& log)
      : inner_(inner), log_(log) {
    machine.Ports().Map(first, last, this);
  }

  std::uint8_t ReadPort(std::uint16_t port) override {
    Record("in %02X", port, 0);
    return inner_.ReadPort(port);
  }
  void WritePort(std::uint16_t port, std::uint8_t value) override {
    Record("out %02X %02X", port, value);
    inner_.WritePort(port, value);
  }

 private:
  void Record(const char* format, unsigned port, unsigned value) {
    char text[32];
    std::snprintf(text, sizeof text, format, port, value);
    log_.entries.emplace_back(text);
    if (log_.onAccess) log_.onAccess(log_.entries.back());
  }

  platform::PortDevice& inner_;
  PortLog& log_;
};

}  // namespace timer_test
