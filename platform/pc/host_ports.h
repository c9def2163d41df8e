// How the emulated PC's printer and serial ports are wired to the host when a program runs
// on it for a person: the printers go to the host's print spooler, the serial ports to
// nothing, and an environment variable per port (MARQELOT_LPT1 ... MARQELOT_COM4) connects
// it elsewhere.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings.h"

namespace platform {

// What one value means: "|command" pipes each job into the command; a device file
// ("/dev/usb/lp0", "/dev/ttyS0") is written to; any other text names a host file that the
// output is appended to. `error` says why a value cannot be used ("" when it can).
struct PortConnectionValue {
  DeviceConnection connection;
  std::string error;
};
PortConnectionValue ParsePortConnection(std::string_view value);

// The ports' connections: LPT1-LPT3 to the spooler "lp" unless their variable says otherwise,
// COM1-COM4 only when their variable is set. `lookup` gives a variable's value or null.
// `errors` receives one line per variable whose value cannot be used.
struct HostPorts {
  std::map<std::string, DeviceConnection> devices;
  std::vector<std::string> errors;
};
HostPorts HostPortConnections(const std::function<const char*(const char*)>& lookup);

}  // namespace platform
