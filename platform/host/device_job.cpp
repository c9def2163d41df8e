#include "platform/host/device_job.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "codepage/cp437.h"
#include "platform/core/machine.h"
#include "platform/core/staged_state.h"
#include "platform/host/child_groups.h"

extern char** environ;

namespace platform {

namespace {

using Sent = PortWait::Sent;

// Starts `path` with `argv` as the leader of a process group of its own, kept in the
// process's table of child groups. Its standard input is the reading end of a pipe whose
// other, non-blocking, end comes back in `input`; its standard output and error go to
// /dev/null. A pipe, so that what the program has not read yet can be told byte by byte; a
// write to it once the program has gone fails with EPIPE, its SIGPIPE kept from the process
// (port_wait.h).
pid_t SpawnReadingFrom(const std::string& path, std::vector<std::string> args, int& input) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // No signal between the start and the keeping: a handler that ends the process must find
  // the group in the table.
  PrepareChildGroups();
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  // A full table leaves the group unkept: the job still ends it, only a signal would not.
  if (failed == 0) KeepChildGroup(pid);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[0]);
  if (failed != 0) {
    ::close(pipeEnds[1]);
    return -1;
  }
  input = pipeEnds[1];
  return pid;
}

// A descriptor that polls readable once `pid` has ended; -1 where the kernel has none. Through
// syscall(2): glibc 2.36 declares pidfd_open without C linkage, which C++ cannot link.
int PidDescriptor(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// A command that has held its job up for this long in all is a slow one (a printer behind
// it), not one that was only late to start or to read.
constexpr std::chrono::milliseconds kSlowReader{100};

// A second, reading, descriptor of the pipe whose writing end is `fd` (through /proc; -1 where
// there is none), never read from: what it tells of the bytes unread outlives our end.
int ReaderOfPipe(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::open(link.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool CanRun(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindHostProgram(const std::string& program) {
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) return CanRun(program) ? program : "";
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    if (dir.empty()) dir = ".";
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (CanRun(candidate)) return candidate.string();
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

std::string SpoolerText(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const std::uint8_t byte : bytes) {
    if (byte < 0x20 || byte == 0x7F) {
      text += static_cast<char>(byte);
    } else {
      cp437::AppendUtf8(text, cp437::ToUnicode(byte));
    }
  }
  return text;
}

DeviceJob::DeviceJob(DeviceConnection connection, Machine& machine)
    : connection_(std::move(connection)), wait_(&machine, machine.Settings().deviceTimeout) {}

DeviceJob::~DeviceJob() {
  // The machine may be going: no emulated time, no key, and as long as a group gets to end.
  wait_ = PortWait(nullptr, std::chrono::milliseconds(kChildGroupGraceMs));
  Finish();
  gatheredLength_ = 0;
  EndProcesses();
}

bool DeviceJob::Write(std::span<const std::uint8_t> data) {
  if (state_ != State::kGoingOn) return false;
  using Kind = DeviceConnection::Kind;
  switch (connection_.kind) {
    case Kind::kDeviceFile:
      return WriteToDevice(data);
    case Kind::kPipe:
      return WriteToCommand(data);
    case Kind::kSpooler:
      // Checked at every write, so that a job finds out at its first line.
      if (FindHostProgram(connection_.command).empty()) return false;
      spooled_.insert(spooled_.end(), data.begin(), data.end());
      return true;
    case Kind::kFile:
      break;
  }
  return false;
}

bool DeviceJob::Finish() {
  if (state_ != State::kGoingOn) {
    EndProcesses();
    if (failureReported_) return true;
    failureReported_ = true;
    return false;
  }
  using Kind = DeviceConnection::Kind;
  switch (connection_.kind) {
    case Kind::kDeviceFile:
      if (bool outcome = true; !SendRestAtClose(outcome)) return outcome;
      return FinishDevice();
    case Kind::kPipe:
      if (bool outcome = true; !SendRestAtClose(outcome)) return outcome;
      return FinishCommand();
    case Kind::kSpooler:
      return RunSpooler();
    case Kind::kFile:
      break;
  }
  return true;
}

void DeviceJob::Drop() {
  spooled_.clear();
  gatheredLength_ = 0;
  EndProcesses();
}

void DeviceJob::Flush() {
  if (state_ == State::kGoingOn) SendGathered();
}

bool DeviceJob::Written(Sent sent) {
  switch (sent) {
    case Sent::kAll:
      return true;
    case Sent::kGivenUp:
      state_ = State::kGivenUp;
      EndProcesses();
      return true;
    case Sent::kTimedOut:
      state_ = State::kBroken;
      EndProcesses();
      return false;
    case Sent::kFailed:
      // A command that has stopped reading takes nothing more; a device that refuses a write
      // (a full one, a printer out of paper) may take the next.
      if (connection_.kind == DeviceConnection::Kind::kPipe) {
        state_ = State::kBroken;
        EndProcesses();
      }
      break;
  }
  return false;
}

PortWait::Sent DeviceJob::OpenDevice() {
  wait_.Restart();
  for (;;) {
    fd_ = ::open(connection_.hostFile.c_str(),
                 O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
    if (fd_ >= 0) {
      channel_ = PortWait::ChannelOf(fd_);
      return Sent::kAll;
    }
    if (errno == EINTR) continue;
    // Opened without blocking, a FIFO with no reader refuses the writer: one may come.
    if (errno != ENXIO || !IsFifo(connection_.hostFile)) return Sent::kFailed;
    switch (wait_.Pass(-1, 0)) {
      case PortWait::Slice::kGoOn:
        continue;
      case PortWait::Slice::kKey:
        return Sent::kGivenUp;
      case PortWait::Slice::kTimedOut:
        return Sent::kTimedOut;
    }
  }
}

bool DeviceJob::WriteToDevice(std::span<const std::uint8_t> data) {
  if (fd_ < 0) {
    const Sent opened = OpenDevice();
    // A device that cannot be opened is not ready; the next write tries again.
    if (opened != Sent::kAll) return Written(opened);
  }
  return Gather(data);
}

bool DeviceJob::WriteToCommand(std::span<const std::uint8_t> data) {
  if (child_ < 0) {
    child_ = SpawnReadingFrom("/bin/sh", {"sh", "-c", connection_.command}, fd_);
    if (child_ < 0) return false;
    channel_ = PortWait::Channel::kFifo;
  }
  return Gather(data);
}

bool DeviceJob::Gather(std::span<const std::uint8_t> data) {
  if (gatheredLength_ + data.size() > kGatherCapacity) {
    // No room: what is gathered goes first.
    if (!SendGathered()) return false;
    if (state_ != State::kGoingOn) return true;  // given up by a key: these bytes go with it
  }
  if (data.size() > kGatherCapacity) {
    std::size_t done = 0;
    return Written(SendBytes(data, done));
  }
  if (!gathered_) gathered_ = std::make_unique<std::uint8_t[]>(kGatherCapacity);
  std::memcpy(gathered_.get() + gatheredLength_, data.data(), data.size());
  gatheredLength_ += data.size();
  if (gatheredLength_ < sendAt_) {
    Stage();
    return true;
  }
  if (SendGathered()) return true;
  // Refused by a device: what the device did not take of `data` is not kept.
  gatheredLength_ -= std::min(gatheredLength_, data.size());
  Stage();
  return false;
}

bool DeviceJob::SendGathered() {
  if (gatheredLength_ == 0) return true;
  // A handler must not write these bytes while they go, nor once they are gone.
  Unstage();
  std::size_t done = 0;
  const Sent sent = SendBytes(std::span(gathered_.get(), gatheredLength_), done);
  if (sent == Sent::kFailed && connection_.kind == DeviceConnection::Kind::kDeviceFile) {
    // Kept for the device's next write: it may take them then.
    std::memmove(gathered_.get(), gathered_.get() + done, gatheredLength_ - done);
    gatheredLength_ -= done;
    Stage();
    return false;
  }
  // Sent, or dropped with a job given up or broken.
  gatheredLength_ = 0;
  return Written(sent);
}

PortWait::Sent DeviceJob::SendBytes(std::span<const std::uint8_t> data, std::size_t& done) {
  done = 0;
  Sent sent = Sent::kAll;
  if (connection_.kind == DeviceConnection::Kind::kPipe) {
    // The command gets more once what it would then hold unread is within its backlog (or,
    // for more than that at once, once it has read everything).
    const std::size_t room = backlog_ > data.size() ? backlog_ - data.size() : 0;
    sent = wait_.AwaitReader(fd_, room);
  }
  if (sent == Sent::kAll) sent = wait_.Send(fd_, data, channel_, &done);
  if (connection_.kind == DeviceConnection::Kind::kPipe && wait_.HeldUp() >= kSlowReader) {
    sendAt_ = kSlowSend;
    backlog_ = kSlowBacklog;
  }
  return sent;
}

bool DeviceJob::SendRestAtClose(bool& outcome) {
  if (gatheredLength_ == 0) return true;
  const bool sent = SendGathered();
  if (state_ == State::kGoingOn) {
    if (sent) return true;
    // Refused by the device: kept, so that the close tried again sends it; a job dropped
    // drops it.
    outcome = false;
    return false;
  }
  // Given up by a key (TRUE, as a key during the close's wait) or broken (FALSE), and reported
  // here: the job's end is done.
  failureReported_ = true;
  outcome = state_ == State::kGivenUp;
  return false;
}

void DeviceJob::Stage() {
  if (gatheredLength_ == 0 || fd_ < 0) {
    Unstage();
    return;
  }
  StagePortOutput(reinterpret_cast<std::uintptr_t>(this), fd_, gathered_.get(), gatheredLength_);
}

void DeviceJob::Unstage() {
  UnstagePortOutput(reinterpret_cast<std::uintptr_t>(this));
}

bool DeviceJob::FinishDevice() {
  if (fd_ < 0) return true;
  bool drained = true;
  if (::isatty(fd_) == 1) {
    // A terminal line holds what it has not sent yet; wait for it as for a write, so that the
    // close does not (a port whose flow is stopped keeps close() waiting half a minute).
    wait_.Restart();
    int before = -1;
    for (;;) {
      int left = 0;
      if (::ioctl(fd_, TIOCOUTQ, &left) != 0 || left <= 0) break;
      if (before >= 0 && left < before) wait_.Restart();
      before = left;
      const PortWait::Slice slice = wait_.Pass(-1, 0);
      if (slice == PortWait::Slice::kGoOn) continue;
      drained = slice == PortWait::Slice::kKey;
      break;
    }
  }
  CloseDescriptor();
  return drained;
}

bool DeviceJob::FinishCommand() {
  if (child_ < 0) return true;
  int status = 0;
  const Sent ended = AwaitEnd(status);
  if (ended == Sent::kAll) return EndedWell(status);
  EndProcesses();
  return ended == Sent::kGivenUp;
}

bool DeviceJob::RunSpooler() {
  if (spooled_.empty()) return true;
  const std::string program = FindHostProgram(connection_.command);
  if (program.empty()) return false;
  child_ = SpawnReadingFrom(program, {connection_.command, "-s", "-t", "MARQELOT"}, fd_);
  if (child_ < 0) return false;
  const std::string text = SpoolerText(spooled_);
  Sent outcome = wait_.Send(fd_, BytesOf(text), PortWait::Channel::kFifo);
  int status = 0;
  if (outcome == Sent::kAll) outcome = AwaitEnd(status);
  bool ok = false;
  if (outcome == Sent::kAll) {
    ok = EndedWell(status);
  } else {
    EndProcesses();
    // Given up by a key: the job is dropped, as a job given up during a write is.
    ok = outcome == Sent::kGivenUp;
  }
  if (ok) spooled_.clear();
  return ok;
}

PortWait::Sent DeviceJob::AwaitEnd(int& status) {
  // The end of the command's input, behind what it has still to read: our end is closed, but
  // the pipe is held open for reading first, so that what the command has not read yet can
  // still be told: a slow reader that reads on is progress, and the time-out counts from its
  // last read (from the close, where /proc is missing).
  const int unreadWatch = ReaderOfPipe(fd_);
  CloseDescriptor();
  // Readable once the command has ended; without one the slices only pass time.
  const int ended = PidDescriptor(child_);
  wait_.Restart();
  std::size_t unread = PortWait::UnreadIn(unreadWatch);
  Sent outcome = Sent::kFailed;
  for (;;) {
    const pid_t got = ::waitpid(child_, &status, WNOHANG);
    if (got == child_) {
      outcome = Sent::kAll;
      break;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;  // not this process's to wait for any more
    if (const std::size_t left = PortWait::UnreadIn(unreadWatch); left < unread) {
      unread = left;
      wait_.Restart();
    }
    const PortWait::Slice slice = wait_.Pass(ended, POLLIN);
    if (slice == PortWait::Slice::kGoOn) continue;
    outcome = slice == PortWait::Slice::kKey ? Sent::kGivenUp : Sent::kTimedOut;
    break;
  }
  if (ended >= 0) ::close(ended);
  if (unreadWatch >= 0) ::close(unreadWatch);
  return outcome;
}

bool DeviceJob::EndedWell(int status) {
  // The leader is reaped; what it left running in its group goes now.
  EndChildGroup(std::exchange(child_, -1), true);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DeviceJob::EndProcesses() {
  CloseDescriptor();
  if (child_ > 0) EndChildGroup(child_, false);
  child_ = -1;
}

void DeviceJob::CloseDescriptor() {
  if (fd_ < 0) return;
  Unstage();
  // What a terminal line still holds is dropped, or a port whose flow is stopped would keep
  // close() waiting for it.
  if (::isatty(fd_) == 1) ::tcflush(fd_, TCOFLUSH);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
