// What DOS needs of the host beyond its files, and the PC's wiring gives it (the host layer,
// platform/host/, does the work): a host program run to its end, the job of a port that is
// plugged into a host device, command or spooler, and the append to a port's host file. DOS
// keeps its own rules around them (names, handles, error codes, the critical-error answer);
// how the processes run, and how their waits keep the machine alive, is the host layer's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/dos/dos.h"

namespace platform {

struct HostChildResult {
  // kNone when the program ran; otherwise why it could not start (as DOS names it).
  DosError error = DosError::kNone;
  // As DOS service 4Dh gives it: the kind in the high byte (0 ended, 1 stopped by Ctrl+Break
  // or by a signal), the exit code or signal number in the low byte.
  std::uint16_t termination = 0;
};

// One job on a port, from the first write after the port is opened to its close.
class PortJob {
 public:
  virtual ~PortJob() = default;
  // FALSE when the port is not ready; a key that gives the job up reports TRUE and stays in
  // the keyboard buffer.
  virtual bool Write(std::span<const std::uint8_t> data) = 0;
  // Hands the job over and ends it; FALSE when the destination refused it or did not end in
  // time (a failed job may be finished again).
  virtual bool Finish() = 0;
  // Gives the job up after a Finish that failed: nothing is handed over any more.
  virtual void Drop() = 0;
  // Sends what the job holds back for the host (a host program is about to run); what the
  // destination makes of it shows at the job's next write or at its end.
  virtual void Flush() = 0;
};

class HostServices {
 public:
  // Runs argv[0] (a host path) with the arguments that follow, its text already the host's,
  // and returns when it has ended.
  virtual HostChildResult RunProgram(const std::vector<std::string>& argv) = 0;
  // The job of a port whose connection is a device, a command or the spooler.
  virtual std::unique_ptr<PortJob> StartPortJob(const DeviceConnection& connection) = 0;
  // Appends `data` to the host file a port is plugged into; false when it cannot be written,
  // which the port reports as not ready. A key during a wait gives the rest up (true).
  virtual bool AppendToPortFile(const std::string& hostFile,
                                std::span<const std::uint8_t> data) = 0;

 protected:
  ~HostServices() = default;
};

}  // namespace platform
