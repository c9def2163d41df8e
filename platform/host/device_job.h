// One job on a printer or serial port that is plugged into the host: from the first write
// after the port is opened to its close. A device file is held open for the job; a command
// ("|command") runs for the job with the job's bytes on its standard input; the host's print
// spooler gets the whole job at its end, as one spool job, converted to UTF-8 because the
// spooler's text filter expects it. Output of the programs started goes nowhere, so that it
// never lands on the screen of the emulated PC.
//
// The bytes of a device file or a command are gathered in the job and go to the host a page
// (kPageBytes) or more at a time, and the rest at the close, before a host program starts
// (Flush), or from the terminal's handlers at a signal that ends the process (staged_state.h):
// a device that stalls or refuses is therefore seen at the write that fills a page, or at the
// close. A command reads from a pipe of the job's own, where what it has not read yet can be
// told byte by byte (port_wait.h): a send waits until the pipe would hold at most kBacklog
// bytes unread with it, so that a command that reads on, however slowly, is waited for, and
// one that reads nothing is not ready after the device timeout. A command that has held the
// job up for a while in all (a printer behind it) is slow: the job then gathers and leaves
// unread far less (kSlowSend, kSlowBacklog), so that what the program shows of its progress,
// and what a key stops, stays near what the command has really taken.
//
// Nothing of a job blocks the machine: every descriptor is non-blocking and every wait goes in
// slices passed on the machine (port_wait.h), so that the screen stays alive and a key gives
// the job up. A destination that takes nothing for the machine's device timeout is not ready,
// and the job is then broken. The command and the spooler each lead a process group of their
// own, kept in the process's table of child groups (child_groups.h): however the job ends, the
// group is ended with it, and a signal that ends the process ends it too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/dos/host_services.h"
#include "platform/host/port_wait.h"

namespace platform {

class Machine;

class DeviceJob final : public PortJob {
 public:
  // What is gathered before a host write is made.
  static constexpr std::size_t kPageBytes = 4096;
  // What a command's pipe may hold unread, a send included.
  static constexpr std::size_t kBacklog = kPageBytes + kPageBytes / 2;
  // For a slow command: what is gathered before a send, and what it may have unread.
  static constexpr std::size_t kSlowSend = 512;
  static constexpr std::size_t kSlowBacklog = 2 * kSlowSend;

  DeviceJob(DeviceConnection connection, Machine& machine);
  // A job nobody closed (its program ended with the port open, the machine is going) is
  // finished quietly: as Finish does, but unattended and within a short bound, after which
  // what still runs is ended.
  ~DeviceJob() override;
  DeviceJob(const DeviceJob&) = delete;
  DeviceJob& operator=(const DeviceJob&) = delete;

  // FALSE when the port is not ready: the device cannot be opened, the command cannot be
  // started or has stopped reading, the spooler is not on the host, the destination took
  // nothing for the device timeout, or the job is already given up or broken. A key that
  // comes while the destination takes nothing gives the job up: the write reports TRUE (the
  // bytes not sent are dropped) and leaves the key in the buffer for the program to see.
  bool Write(std::span<const std::uint8_t> data) override;
  // Hands the job over and ends it; FALSE when the command or the spooler refused it, did not
  // end within the device timeout, or the job was given up or broken before (reported once).
  // A key during the wait gives the end up as it does a write (TRUE, the key left in the
  // buffer). A spooler job that failed is kept, so that finishing again retries it.
  bool Finish() override;
  // Gives the job up after a Finish that failed: nothing is handed over any more.
  void Drop() override;
  // Sends what is gathered; a destination that refuses it or takes nothing is reported by the
  // job's next write or its end.
  void Flush() override;

 private:
  enum class State : std::uint8_t {
    kGoingOn,
    kGivenUp,  // by a key: nothing more is sent
    kBroken,   // timed out or refused: nothing more is sent
  };

  bool WriteToDevice(std::span<const std::uint8_t> data);
  bool WriteToCommand(std::span<const std::uint8_t> data);
  // Adds `data` to what is gathered, and sends it all once it reaches a page; what the
  // program's write reports. Refused by a device, `data` is not kept (the write is tried again
  // or ignored), and what came before it is sent with the next write.
  bool Gather(std::span<const std::uint8_t> data);
  // Sends what is gathered to the device or the command; what the send makes of the job
  // (Written). A refusal keeps what the device did not take.
  bool SendGathered();
  // Sends `data` to the device or the command, after waiting for a command to have read
  // enough of what it was sent before; `done` gets how many bytes went.
  PortWait::Sent SendBytes(std::span<const std::uint8_t> data, std::size_t& done);
  // At the close: sends what is gathered. FALSE when the job cannot finish normally; then
  // `outcome` is what Finish reports.
  bool SendRestAtClose(bool& outcome);
  // Lays what is gathered out for the signal handlers, or takes it back.
  void Stage();
  void Unstage();
  // Opens the device file; a FIFO with no reader yet is opened again at every slice.
  PortWait::Sent OpenDevice();
  bool FinishDevice();
  bool FinishCommand();
  bool RunSpooler();
  // What a write's outcome makes of the job, and what the write reports.
  bool Written(PortWait::Sent sent);
  // Ends the command's input and waits for it to end: kAll and its wait status, or why it
  // did not end (a key, nothing read nor ended for the time-out, a leader that is not ours
  // to wait for).
  PortWait::Sent AwaitEnd(int& status);
  // After the leader was reaped: ends what it left in its group; whether it ended with 0.
  bool EndedWell(int status);
  // Ends what the job still holds: the descriptor, and the process group of the command.
  void EndProcesses();
  void CloseDescriptor();

  DeviceConnection connection_;
  PortWait wait_;
  State state_ = State::kGoingOn;
  bool failureReported_ = false;
  int fd_ = -1;  // the device file, or our end of the command's standard input
  PortWait::Channel channel_ = PortWait::Channel::kOther;
  pid_t child_ = -1;  // the command (or the spooler) while it runs: its process group too
  std::vector<std::uint8_t> spooled_;
  // For the device or the command, not sent yet: kGatherCapacity bytes from the first write,
  // in a buffer that never moves, so that a signal handler may write them.
  static constexpr std::size_t kGatherCapacity = 2 * kPageBytes;
  std::unique_ptr<std::uint8_t[]> gathered_;
  std::size_t gatheredLength_ = 0;
  std::size_t sendAt_ = kPageBytes;  // gathered bytes that make a send
  std::size_t backlog_ = kBacklog;   // what a command may hold unread
};

// The full path of `program` on the host's PATH, or "" when it is not there (a name with a
// slash is taken as it is, when it can be run).
std::string FindHostProgram(const std::string& program);

// The job's bytes for a spooler that reads UTF-8: each code page 437 byte as its character,
// the control characters (00h-1Fh, 7Fh) as themselves, so line ends and form feeds stay.
std::string SpoolerText(std::span<const std::uint8_t> bytes);

}  // namespace platform
