/*
 * Carries a job's bytes to the host in a way chosen by the connection's kind. Write passes them
 * straight on to a device file or a shell command's standard input, or only gathers them in
 * spooled_ for the spooler. Finish then closes the file, waits for the command's exit status, or
 * converts the gathered bytes to UTF-8 and runs the spooler program on them. For files and
 * commands, Finish sets fd_ and child_ back to -1, so a later Write opens the device or starts the
 * command again.
 */
#include "platform/dos/device_job.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/core/cp437.h"

extern char** environ;

namespace platform {

namespace {

// Starts `path` with `argv`, its standard input one end of a socket pair whose other end
// comes back in `input`; its standard output and error go to /dev/null. A socket rather than
// a pipe, so that writing to a program that has gone answers an error instead of a signal.
pid_t SpawnReadingFrom(const std::string& path, std::vector<std::string> args, int& input) {
  int pair[2];
  // Close-on-exec keeps the child from inheriting pair[1]: holding a copy of our end, it would
  // never see end of input after we close ours.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  ::shutdown(pair[0], SHUT_WR);  // the child's end only reads
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[0], STDIN_FILENO);
  // File actions run in the order they were added, so standard error copies a standard output that
  // already points to /dev/null.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[0]);
  if (failed != 0) {
    ::close(pair[1]);
    return -1;
  }
  input = pair[1];
  return pid;
}

// A short send resumes where it stopped: if 4 of 10 bytes went out, the next call sends 6 from
// offset 4. MSG_NOSIGNAL turns a reader that has gone into an error return; without it SIGPIPE
// would by default end this process.
bool SendAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The same loop with write, because send works only on sockets and this descriptor is a device
// file.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Closes our end and waits for the program: TRUE when it ended with status 0.
bool AwaitSuccess(int& fd, pid_t& pid) {
  // Closing comes before waiting: a program that reads to end of input would otherwise never exit,
  // and waitpid would block for good.
  if (fd >= 0) ::close(fd);
  fd = -1;
  int status = 0;
  pid_t got = -1;
  do {
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  pid = -1;
  return got >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    // An empty PATH entry means the current directory: "/bin::/usr/bin" tries /bin, then ".", then
    // /usr/bin. An unset PATH tries only ".".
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

DeviceJob::DeviceJob(DeviceConnection connection) : connection_(std::move(connection)) {}

DeviceJob::~DeviceJob() {
  Finish();
  if (fd_ >= 0) ::close(fd_);
}

bool DeviceJob::Write(std::span<const std::uint8_t> data) {
  using Kind = DeviceConnection::Kind;
  switch (connection_.kind) {
    case Kind::kDeviceFile:
      if (fd_ < 0) {
        // Without O_CREAT a missing device fails instead of leaving a plain file behind, and
        // O_NOCTTY keeps a serial line from becoming our controlling terminal.
        fd_ = ::open(connection_.host_file.c_str(), O_WRONLY | O_NOCTTY | O_APPEND | O_CLOEXEC);
      }
      return fd_ >= 0 && WriteAll(fd_, data);
    case Kind::kPipe:
      return SendToCommand(data);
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
  using Kind = DeviceConnection::Kind;
  switch (connection_.kind) {
    case Kind::kDeviceFile:
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      return true;
    case Kind::kPipe:
      return EndCommand();
    case Kind::kSpooler:
      return RunSpooler();
    case Kind::kFile:
      break;
  }
  return true;
}

bool DeviceJob::StartCommand() {
  child_ = SpawnReadingFrom("/bin/sh", {"sh", "-c", connection_.command}, fd_);
  return child_ > 0;
}

bool DeviceJob::SendToCommand(std::span<const std::uint8_t> data) {
  // Once a send has failed, later writes are refused until EndCommand clears the flag.
  if (broken_) return false;
  if (child_ < 0 && !StartCommand()) return false;
  if (!SendAll(fd_, data)) broken_ = true;
  return !broken_;
}

bool DeviceJob::EndCommand() {
  if (child_ < 0) {
    const bool ok = !broken_;
    broken_ = false;
    return ok;
  }
  // AwaitSuccess stands first so that the child is waited for even when broken_ is set.
  const bool ok = AwaitSuccess(fd_, child_) && !broken_;
  broken_ = false;
  return ok;
}

bool DeviceJob::RunSpooler() {
  if (spooled_.empty()) return true;
  const std::string program = FindHostProgram(connection_.command);
  if (program.empty()) return false;
  int input = -1;
  pid_t pid = SpawnReadingFrom(program, {connection_.command, "-s", "-t", "MARQELOT"}, input);
  if (pid < 0) return false;
  const std::string text = SpoolerText(spooled_);
  const bool sent =
      SendAll(input, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Here too the wait comes before the test of `sent`, so a failed send leaves no unreaped child.
  const bool ok = AwaitSuccess(input, pid) && sent;
  if (ok) spooled_.clear();
  return ok;
}

}  // namespace platform
