// Character devices: the console, NUL, and the printer and serial ports, whose connections
// are machine settings. A port connected to nothing is not ready: a write to it raises the
// critical-error interrupt 24h and does what the handler answers. What a connection does on
// the host (a device file, a command, the spooler, a file appended to) is the HostServices'.
#include <algorithm>
#include <cctype>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {

// What the settings plug into a port, under any of its names ("PRN", "lpt1", "COM1:").
const DeviceConnection* ConnectionOf(const MachineSettings& settings, CharDevice device) {
  for (const auto& [name, connection] : settings.devices) {
    if (CharacterDeviceNamed(name) == device) return &connection;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<OpenFile> Dos::State::OpenDevice(CharDevice device, std::uint8_t access) {
  auto file = std::make_shared<OpenFile>();
  file->device = device;
  file->access = access;
  return file;
}

DosResult<std::uint16_t> Dos::State::DeviceRead(CharDevice device, std::span<std::uint8_t> buffer) {
  if (device == CharDevice::kCon) return ReadConsoleLine(buffer);
  // NUL, and ports that bring nothing in: the end of the file at once.
  return {0};
}

CriticalAnswer Dos::State::RaiseCriticalError(std::uint8_t flags, std::uint16_t errorCode) {
  // DOS before 3.00 knows no "fail" answer and sets none of the allowed-answer bits.
  const bool dos3 = machine.Settings().dosVersion >= 300;
  const std::uint8_t allowed =
      dos3 ? critical::kIgnoreAllowed | critical::kRetryAllowed | critical::kFailAllowed
           : critical::kIgnoreAllowed | critical::kRetryAllowed;
  Regs regs;
  regs.ax = Regs::Join(static_cast<std::uint8_t>(flags | (dos3 ? allowed : 0)), 0);
  regs.di = errorCode;
  machine.Int(0x24, regs);
  return ResolveCriticalAnswer(regs.Al(), allowed);
}

DosResult<std::uint16_t> Dos::State::DeviceWrite(OpenFile& file,
                                                 std::span<const std::uint8_t> data) {
  const CharDevice device = *file.device;
  const auto count = static_cast<std::uint16_t>(data.size());
  if (device == CharDevice::kCon) {
    if (breakCheck) CheckPendingCtrlC();
    ConsoleOut(data);
    return {count};
  }
  if (device == CharDevice::kNul) return {count};
  const DeviceConnection* connection = ConnectionOf(machine.Settings(), device);
  // A print job may block and time out: the reading place is written before it starts.
  if (connection) machine.WritePendingHostState();
  while (true) {
    if (connection && connection->kind != DeviceConnection::Kind::kFile) {
      if (!file.job) file.job = host.StartPortJob(*connection);
      if (file.job->Write(data)) {
        machine.Spend(cost::kDosTransferPerByte * count);
        return {count};
      }
    } else if (connection) {
      if (connection->hostFile.empty()) {
        capturedOutput[device].append(data.begin(), data.end());
        machine.Spend(cost::kDosTransferPerByte * count);
        return {count};
      }
      if (host.AppendToPortFile(connection->hostFile, data)) {
        machine.Spend(cost::kDosTransferPerByte * count);
        return {count};
      }
    }
    switch (
        RaiseCriticalError(critical::kCharacterDevice | critical::kWrite, critical::kNotReady)) {
      case CriticalAnswer::kIgnore:
        return {count};
      case CriticalAnswer::kRetry:
        continue;
      case CriticalAnswer::kAbort:
        EndProgram(0, 2);
      case CriticalAnswer::kFail:
        // A handle write reports no more than "access denied" to its caller.
        return {0, DosError::kAccessDenied};
    }
  }
}

DosError Dos::State::FinishDeviceJob(OpenFile& file) {
  if (!file.job) return DosError::kNone;
  DosError error = DosError::kNone;
  while (!file.job->Finish()) {
    const CriticalAnswer answer =
        RaiseCriticalError(critical::kCharacterDevice | critical::kWrite, critical::kNotReady);
    if (answer == CriticalAnswer::kRetry) continue;
    if (answer == CriticalAnswer::kAbort) {
      file.job->Drop();
      EndProgram(0, 2);
    }
    if (answer == CriticalAnswer::kFail) error = DosError::kAccessDenied;
    break;
  }
  file.job->Drop();
  file.job.reset();
  return error;
}

std::string Dos::DeviceOutput(std::string_view deviceName) const {
  const auto device = CharacterDeviceNamed(deviceName);
  if (!device) return "";
  const auto it = state_->capturedOutput.find(*device);
  return it == state_->capturedOutput.end() ? "" : it->second;
}

}  // namespace platform
