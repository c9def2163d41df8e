// One job on a printer or serial port that is plugged into the host: from the first write
// after the port is opened to its close. A device file is held open for the job; a command
// ("|command") runs for the job with the job's bytes on its standard input; the host's print
// spooler gets the whole job at its end, as one spool job, converted to UTF-8 because the
// spooler's text filter expects it. Output of the programs started goes nowhere, so that it
// never lands on the screen of the emulated PC.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/settings.h"

namespace platform {

class DeviceJob {
 public:
  explicit DeviceJob(DeviceConnection connection);
  // A job nobody closed (its program ended with the port open) is finished quietly.
  ~DeviceJob();
  DeviceJob(const DeviceJob&) = delete;
  DeviceJob& operator=(const DeviceJob&) = delete;

  // FALSE when the port is not ready: the device cannot be opened, the command cannot be
  // started or has stopped reading, the spooler is not on the host.
  bool Write(std::span<const std::uint8_t> data);
  // Hands the job over and ends it; FALSE when the command or the spooler refused it. A
  // spooler job that failed is kept, so that finishing again retries it.
  bool Finish();
  // Gives the job up after a Finish that failed: nothing is handed over any more.
  void Drop() { spooled_.clear(); }

 private:
  bool StartCommand();
  bool SendToCommand(std::span<const std::uint8_t> data);
  bool EndCommand();
  bool RunSpooler();

  DeviceConnection connection_;
  int fd_ = -1;          // the device file, or our end of the command's standard input
  pid_t child_ = -1;     // the command while it runs
  bool broken_ = false;  // a write already failed: the rest of the job is not sent
  std::vector<std::uint8_t> spooled_;
};

// The full path of `program` on the host's PATH, or "" when it is not there (a name with a
// slash is taken as it is, when it can be run).
std::string FindHostProgram(const std::string& program);

// The job's bytes for a spooler that reads UTF-8: each code page 437 byte as its character,
// the control characters (00h-1Fh, 7Fh) as themselves, so line ends and form feeds stay.
std::string SpoolerText(std::span<const std::uint8_t> bytes);

}  // namespace platform
