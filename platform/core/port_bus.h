// The I/O port space. Each device answers the ports it decodes; a read of a port no device
// decodes gives FFh (the floating bus), a write to it goes nowhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/time.h"

namespace platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t ReadPort(std::uint16_t port) = 0;
  virtual void WritePort(std::uint16_t port, std::uint8_t value) = 0;
  // For a port whose value the device derives from the clock (a retrace or update-in-progress
  // bit, a counter's OUT): the earliest time after `now` at which a read may answer otherwise
  // than a read at `now`, if no port is written and no event runs in between (kNever: no time
  // changes it). A port whose reads have effects, or that the device cannot foresee, answers
  // `now`. The machine uses it to let a polling loop skip the reads that would see no change.
  virtual Time ReadStableUntil(std::uint16_t /*port*/, Time now) { return now; }
  // For such a port: the first time in [from, limit) at which a read may give `state` under
  // `mask`, if no port is written and no event runs in between; `limit` when none may. A
  // device that cannot foresee the port answers `from`. The machine uses it to let a loop that
  // waits for a state (Pc::InUntil) skip the reads that could not see it.
  virtual Time FirstReadGiving(std::uint16_t /*port*/, Time from, Time /*limit*/,
                               std::uint8_t /*mask*/, std::uint8_t /*state*/) {
    return from;
  }
};

class PortBus {
 public:
  // No port decoded by any device. Only the ports mapped so far are visited.
  void Clear() {
    for (const auto& [first, last] : mapped_)
      for (std::uint32_t p = first; p <= last; ++p) Slot(static_cast<std::uint16_t>(p)) = nullptr;
    mapped_.clear();
  }

  // `device` decodes ports first..last; a later mapping of the same port replaces it.
  void Map(std::uint16_t first, std::uint16_t last, PortDevice* device) {
    for (std::uint32_t p = first; p <= last; ++p) Slot(static_cast<std::uint16_t>(p)) = device;
    mapped_.emplace_back(first, last);
  }
  std::uint8_t Read(std::uint16_t port) const {
    PortDevice* device = DeviceAt(port);
    return device ? device->ReadPort(port) : 0xFF;
  }
  Time ReadStableUntil(std::uint16_t port, Time now) const {
    PortDevice* device = DeviceAt(port);
    return device ? device->ReadStableUntil(port, now) : kNever;  // the floating bus holds FFh
  }
  Time FirstReadGiving(std::uint16_t port, Time from, Time limit, std::uint8_t mask,
                       std::uint8_t state) const {
    if (PortDevice* device = DeviceAt(port))
      return device->FirstReadGiving(port, from, limit, mask, state);
    return (0xFF & mask) == state ? from : limit;
  }
  void Write(std::uint16_t port, std::uint8_t value) const {
    if (PortDevice* device = DeviceAt(port)) device->WritePort(port, value);
  }

 private:
  // The 64K ports in blocks of 256, a block made when a device first maps a port in it: the
  // PC's devices sit in a few blocks, and a flat table would be half a megabyte to clear and
  // fault in at every start.
  using Block = std::array<PortDevice*, 256>;

  PortDevice* DeviceAt(std::uint16_t port) const {
    const Block* block = blocks_[port >> 8].get();
    return block ? (*block)[port & 0xFF] : nullptr;
  }
  PortDevice*& Slot(std::uint16_t port) {
    std::unique_ptr<Block>& block = blocks_[port >> 8];
    if (!block) block = std::make_unique<Block>();  // value-initialised: no device
    return (*block)[port & 0xFF];
  }

  std::array<std::unique_ptr<Block>, 256> blocks_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> mapped_;  // first, last
};

}  // namespace platform
