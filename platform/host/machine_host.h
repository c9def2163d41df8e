// The host services of one machine: its host programs run on a pseudo-terminal drawn into its
// text screen, its ports' jobs and file appends wait in slices passed on it. The PC's wiring
// builds one for each machine and gives it to DOS.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/host_services.h"

namespace platform {

class Machine;

class MachineHost final : public HostServices {
 public:
  explicit MachineHost(Machine& machine) : machine_(machine) {}

  HostChildResult RunProgram(const std::vector<std::string>& argv) override;
  std::unique_ptr<PortJob> StartPortJob(const DeviceConnection& connection) override;
  // Opened without blocking and as no controlling terminal, so that a FIFO or a device put in
  // the file's place cannot hold the machine: one that takes nothing is waited for in slices,
  // up to the device timeout. Opened at each write, so that what the file held before stays
  // and each write lands at its end.
  bool AppendToPortFile(const std::string& hostFile, std::span<const std::uint8_t> data) override;

 private:
  Machine& machine_;
};

}  // namespace platform
