#include "platform/host/machine_host.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/machine.h"
#include "platform/host/device_job.h"
#include "platform/host/host_child.h"
#include "platform/host/port_wait.h"

namespace platform {

HostChildResult MachineHost::RunProgram(const std::vector<std::string>& argv) {
  return RunHostChild(machine_, argv);
}

std::unique_ptr<PortJob> MachineHost::StartPortJob(const DeviceConnection& connection) {
  return std::make_unique<DeviceJob>(connection, machine_);
}

bool MachineHost::AppendToPortFile(const std::string& hostFile,
                                   std::span<const std::uint8_t> data) {
  const int fd = ::open(hostFile.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  PortWait wait(&machine_, machine_.Settings().deviceTimeout);
  const PortWait::Sent sent = wait.Send(fd, data, PortWait::ChannelOf(fd));
  ::close(fd);
  return sent == PortWait::Sent::kAll || sent == PortWait::Sent::kGivenUp;
}

}  // namespace platform
