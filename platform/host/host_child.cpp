#include "platform/host/host_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "codepage/cp437.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/host/child_groups.h"

extern char** environ;

namespace platform {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr std::uint16_t kTextSegment = 0xB800;
constexpr std::uint8_t kBreakVector = 0x1B;
// Output silent for this long means the child waits for something, most often a key: only
// then does the emulated keyboard get polled (a poll that finds nothing lets the machine wait).
constexpr int kQuietMilliseconds = 40;
constexpr int kReadSlice = 10;     // milliseconds of one wait for the child's output
constexpr int kPollsPerTurn = 64;  // more than the machine's run of empty polls before a wait
// Turns of kReadSlice between SIGTERM and SIGKILL after Ctrl+Break: the grace of an ended group.
constexpr int kPatienceTurns = kChildGroupGraceMs / kReadSlice;

// The 16 colours of the PC text attribute, as RGB, in attribute order.
constexpr std::array<std::array<int, 3>, 16> kPcColours = {{{0, 0, 0},
                                                            {0, 0, 170},
                                                            {0, 170, 0},
                                                            {0, 170, 170},
                                                            {170, 0, 0},
                                                            {170, 0, 170},
                                                            {170, 85, 0},
                                                            {170, 170, 170},
                                                            {85, 85, 85},
                                                            {85, 85, 255},
                                                            {85, 255, 85},
                                                            {85, 255, 255},
                                                            {255, 85, 85},
                                                            {255, 85, 255},
                                                            {255, 255, 85},
                                                            {255, 255, 255}}};
// The terminal's eight colours (black, red, green, yellow, blue, magenta, cyan, white) as
// PC colour numbers.
constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint8_t NearestPcColour(int red, int green, int blue) {
  std::uint8_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < kPcColours.size(); ++i) {
    const int dr = red - kPcColours[i][0], dg = green - kPcColours[i][1],
              db = blue - kPcColours[i][2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

// The child's screen as libvterm keeps it; every change it reports is copied into the
// emulated text screen, and what it moves (a scroll) is moved there, so the cells the child
// never touched keep what the emulated screen had.
class ChildScreen {
 public:
  ChildScreen(Machine& machine, int master) : machine_(machine), master_(master) {
    vterm_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &ChildScreen::Answer, this);
    screen_ = vterm_obtain_screen(vterm_);
    // Reset before the callbacks are in: the reset's blank screen is not the child's output.
    vterm_screen_reset(screen_, 1);
    callbacks_.damage = &ChildScreen::Damage;
    callbacks_.moverect = &ChildScreen::MoveRect;
    callbacks_.movecursor = &ChildScreen::MoveCursor;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // The child starts where the cursor stands, as a DOS program's output would.
    const Memory& memory = machine_.Memory();
    cursor_.col = memory.Read8(Memory::Linear(bda::kSegment, bda::kCursorPositions));
    cursor_.row = memory.Read8(Memory::Linear(bda::kSegment, bda::kCursorPositions + 1));
    if (cursor_.row >= kRows) cursor_.row = kRows - 1;
    if (cursor_.col >= kColumns) cursor_.col = kColumns - 1;
    const std::string place =
        "\x1b[" + std::to_string(cursor_.row + 1) + ";" + std::to_string(cursor_.col + 1) + "H";
    vterm_input_write(vterm_, place.data(), place.size());
  }
  ~ChildScreen() { vterm_free(vterm_); }
  ChildScreen(const ChildScreen&) = delete;
  ChildScreen& operator=(const ChildScreen&) = delete;

  void Feed(const char* bytes, std::size_t length) {
    vterm_input_write(vterm_, bytes, length);
    vterm_screen_flush_damage(screen_);
  }

  // The BIOS cursor goes where the child left its own.
  void PlaceBiosCursor() {
    Regs regs;
    regs.SetAh(0x02);
    regs.SetBh(0);
    regs.SetDh(static_cast<std::uint8_t>(cursor_.row));
    regs.SetDl(static_cast<std::uint8_t>(cursor_.col));
    machine_.Int(0x10, regs);
  }

 private:
  static std::uint32_t CellAddress(int row, int column) {
    return Memory::Linear(kTextSegment, static_cast<std::uint16_t>((row * kColumns + column) * 2));
  }

  std::uint8_t Colour(const VTermColor& colour, bool foreground) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) && foreground) return 7;
    if (VTERM_COLOR_IS_DEFAULT_BG(&colour) && !foreground) return 0;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
      const std::uint8_t index = colour.indexed.idx;
      return static_cast<std::uint8_t>(kAnsiToPc[index % 8] + (index >= 8 ? 8 : 0));
    }
    VTermColor rgb = colour;
    vterm_screen_convert_color_to_rgb(screen_, &rgb);
    return NearestPcColour(rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue);
  }

  void DrawCell(int row, int column) {
    VTermScreenCell cell{};
    if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) == 0) return;
    std::uint8_t character = ' ';
    if (cell.chars[0] != 0 && cell.chars[0] != static_cast<std::uint32_t>(-1)) {
      character = cp437::FromUnicode(static_cast<char32_t>(cell.chars[0])).value_or('?');
    }
    std::uint8_t foreground = Colour(cell.fg, true);
    std::uint8_t background = Colour(cell.bg, false);
    if (cell.attrs.bold && foreground < 8) foreground = static_cast<std::uint8_t>(foreground + 8);
    if (cell.attrs.reverse) std::swap(foreground, background);
    // Bit 7 of the attribute is blinking: a bright background keeps its colour, not its
    // brightness.
    const auto attribute = static_cast<std::uint8_t>(((background & 7) << 4) | (foreground & 15));
    Memory& memory = machine_.Memory();
    memory.Write8(CellAddress(row, column), character);
    memory.Write8(CellAddress(row, column) + 1, attribute);
  }

  static int Damage(VTermRect rect, void* user) {
    auto* self = static_cast<ChildScreen*>(user);
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int column = rect.start_col; column < rect.end_col; ++column) {
        self->DrawCell(row, column);
      }
    }
    return 1;
  }

  static int MoveRect(VTermRect dest, VTermRect src, void* user) {
    auto* self = static_cast<ChildScreen*>(user);
    Memory& memory = self->machine_.Memory();
    const int rows = dest.end_row - dest.start_row;
    const int columns = dest.end_col - dest.start_col;
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(rows * columns * 2));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns * 2; ++c) {
        cells[static_cast<std::size_t>(r * columns * 2 + c)] = memory.Read8(
            CellAddress(src.start_row + r, src.start_col) + static_cast<std::uint32_t>(c));
      }
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns * 2; ++c) {
        memory.Write8(
            CellAddress(dest.start_row + r, dest.start_col) + static_cast<std::uint32_t>(c),
            cells[static_cast<std::size_t>(r * columns * 2 + c)]);
      }
    }
    return 1;
  }

  static int MoveCursor(VTermPos pos, VTermPos, int, void* user) {
    static_cast<ChildScreen*>(user)->cursor_ = pos;
    return 1;
  }

  // What the terminal answers to the child's questions (the cursor position) goes back to it.
  static void Answer(const char* bytes, std::size_t length, void* user) {
    const int master = static_cast<ChildScreen*>(user)->master_;
    while (length > 0) {
      const ssize_t written = write(master, bytes, length);
      if (written <= 0) return;
      bytes += written;
      length -= static_cast<std::size_t>(written);
    }
  }

  Machine& machine_;
  int master_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  VTermPos cursor_{0, 0};
};

// The bytes a terminal sends for a key from the BIOS (scan code high, character low).
std::string KeyBytes(std::uint16_t key) {
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  const auto scan = static_cast<std::uint8_t>(key >> 8);
  if (character != 0 && character != 0xE0) {
    if (character == 0x08) return "\x7f";  // the terminal's erase character
    std::string out;
    if (character < 0x80) {
      out += static_cast<char>(character);
    } else {
      cp437::AppendUtf8(out, cp437::ToUnicode(character));
    }
    return out;
  }
  switch (scan) {
    case 0x48:
      return "\x1b[A";
    case 0x50:
      return "\x1b[B";
    case 0x4D:
      return "\x1b[C";
    case 0x4B:
      return "\x1b[D";
    case 0x47:
      return "\x1b[H";
    case 0x4F:
      return "\x1b[F";
    case 0x49:
      return "\x1b[5~";
    case 0x51:
      return "\x1b[6~";
    case 0x52:
      return "\x1b[2~";
    case 0x53:
      return "\x1b[3~";
    default:
      return "";
  }
}

DosError ErrorForErrno(int error) {
  switch (error) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
      return DosError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return DosError::kAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return DosError::kNotEnoughMemory;
    case E2BIG:
      return DosError::kBadEnvironment;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    default:
      return DosError::kBadFormat;  // ENOEXEC, ELIBBAD and the like
  }
}

std::uint16_t TerminationOf(int status) {
  if (WIFSIGNALED(status)) {
    return static_cast<std::uint16_t>(0x0100 | (WTERMSIG(status) & 0xFF));
  }
  return static_cast<std::uint16_t>(WEXITSTATUS(status) & 0xFF);
}

// The host's environment for the child, with the terminal it really has.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("TERM=") || text.starts_with("COLUMNS=") || text.starts_with("LINES=")) {
      continue;
    }
    entries.emplace_back(text);
  }
  entries.emplace_back("TERM=xterm");
  entries.emplace_back("COLUMNS=80");
  entries.emplace_back("LINES=25");
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A child started on a pseudo-terminal of its own, or why it could not start.
struct ChildStart {
  DosError error = DosError::kNone;
  pid_t pid = -1;   // the leader of its own session and process group, kept as a child group
  int master = -1;  // our side of its terminal
};

// The child's side after the fork: its terminal becomes the controlling one and its standard
// streams, then the program runs; when it cannot, errno goes into `report`. Only
// async-signal-safe calls from here to exec.
[[noreturn]] void ExecOnTerminal(const std::string& slavePath, std::vector<char*>& arguments,
                                 std::vector<char*>& environment, int report) {
  const winsize size{kRows, kColumns, 0, 0};
  setsid();
  const int slave = open(slavePath.c_str(), O_RDWR);
  if (slave >= 0) {
    ioctl(slave, TIOCSCTTY, 0);
    ioctl(slave, TIOCSWINSZ, &size);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    execve(arguments[0], arguments.data(), environment.data());
  }
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

// Whether the program of the started `child` runs: kNone once exec has closed the `report`
// pipe, else the error it reported (the child is then reaped and forgotten).
DosError AwaitExec(pid_t child, int report) {
  int execError = 0;
  ssize_t got = 0;
  do {
    got = read(report, &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report);
  if (got != static_cast<ssize_t>(sizeof execError)) return DosError::kNone;
  int ignored = 0;
  waitpid(child, &ignored, 0);
  ForgetChildGroup(child);  // it started nothing
  return ErrorForErrno(execError);
}

// Opens a pseudo-terminal and starts argv[0] on it with the host's environment.
ChildStart StartChild(const std::vector<std::string>& argv) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    return {DosError::kTooManyOpenFiles};
  }
  const char* slaveName = ptsname(master);
  const std::string slavePath = slaveName != nullptr ? slaveName : "";
  // A pipe that exec closes: the child writes errno into it when the program cannot start.
  int report[2];
  if (slavePath.empty() || pipe2(report, O_CLOEXEC) != 0) {
    close(master);
    return {DosError::kTooManyOpenFiles};
  }
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> argumentPointers = Pointers(arguments);
  std::vector<char*> environmentPointers = Pointers(environment);

  PrepareChildGroups();  // before the fork: the child inherits where its orphans go
  const pid_t child = fork();
  if (child < 0) {
    close(master);
    close(report[0]);
    close(report[1]);
    return {DosError::kNotEnoughMemory};
  }
  if (child == 0) ExecOnTerminal(slavePath, argumentPointers, environmentPointers, report[1]);
  // The child leads a session and process group of its own: whatever it starts there ends
  // with it, here or when the process ends. Not kept (the table full), it is ended here all
  // the same.
  KeepChildGroup(child);
  close(report[1]);
  const DosError error = AwaitExec(child, report[0]);
  if (error != DosError::kNone) {
    close(master);
    return {error};
  }
  return {DosError::kNone, child, master};
}

// The run of a started child on the machine, in slices of kReadSlice: its output drawn on the
// emulated screen, the emulated keyboard's keys sent to it once it has gone quiet, Ctrl+Break
// (int 1Bh, hooked for the run) ending its group. Holds the child's terminal and gives the
// vector back at its end.
class ChildRun {
 public:
  ChildRun(Machine& machine, pid_t child, int master)
      : machine_(machine),
        child_(child),
        master_(master),
        savedBreak_(machine.Vectors().Get(kBreakVector)) {
    machine.Vectors().Set(kBreakVector,
                          Vector("dos.host_child.int1b", [this](Regs&) { breakSeen_ = true; }));
  }
  ~ChildRun() {
    close(master_);
    machine_.Vectors().Set(kBreakVector, savedBreak_);
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // Runs until the child has ended; its termination word as DOS service 4Dh gives it.
  std::uint16_t Run() {
    try {
      ChildScreen screen(machine_, master_);
      while (true) {
        quiet_ = ReadSlice(screen) ? 0 : quiet_ + kReadSlice;
        machine_.Spend(Milliseconds(kReadSlice));
        // The frontend shows what the child drew while it runs, not only when it waits.
        machine_.Frontend().Pace(machine_);
        if (Reaped()) break;
        if (breakSeen_) {
          EndOnBreak();
          continue;
        }
        if (quiet_ >= kQuietMilliseconds) PassKeys();
      }
      // The child has been reaped: what it left running in its group goes now.
      EndChildGroup(child_, true);
      DrawWhatIsLeft(screen);
      screen.PlaceBiosCursor();
    } catch (...) {
      // The program is being unwound (the machine is shut down): the child and its group go
      // with it.
      if (!ended_) EndChildGroup(child_, false, &status_);
      throw;
    }
    return breakSeen_ ? static_cast<std::uint16_t>(0x0100) : TerminationOf(status_);
  }

 private:
  // Waits up to a slice for the child's output and draws what came; whether anything did.
  bool ReadSlice(ChildScreen& screen) {
    if (hungUp_) {
      // Nothing more can come; a hung-up terminal is always "ready", so the slice is slept
      // rather than polled for, or the loop would spin and race emulated time ahead.
      poll(nullptr, 0, kReadSlice);
      return false;
    }
    pollfd output{master_, POLLIN, 0};
    const int ready = poll(&output, 1, kReadSlice);
    if (ready > 0 && (output.revents & POLLIN) != 0) {
      const ssize_t count = read(master_, buffer_.data(), buffer_.size());
      if (count > 0) {
        screen.Feed(buffer_.data(), static_cast<std::size_t>(count));
        return true;
      }
      // Linux reports the closed side as a read error.
      if (count < 0 && errno == EIO) hungUp_ = true;
    } else if (ready > 0 && (output.revents & (POLLHUP | POLLERR)) != 0) {
      hungUp_ = true;
    }
    return false;
  }

  // Whether the child has ended (it is then reaped, its status kept).
  bool Reaped() {
    ended_ = waitpid(child_, &status_, WNOHANG) == child_;
    return ended_;
  }

  // After Ctrl+Break: its whole group is asked to end first, and killed if it has not within
  // the grace; meanwhile the screen shows what it writes on its way out.
  void EndOnBreak() {
    if (stopping_ == 0) {
      kill(-child_, SIGTERM);
      kill(-child_, SIGCONT);  // a stopped process acts on SIGTERM only once it runs
    }
    if (++stopping_ == kPatienceTurns) kill(-child_, SIGKILL);
  }

  // Polls in a row, as a program waiting for a key makes them: a run that finds nothing lets
  // the machine wait for input (the frontend sleeps, or a test takes its turn). The first key
  // found goes to the child; so does a character typed that no PC key types, which a host
  // program takes as the terminal sent it.
  void PassKeys() {
    for (int pollCount = 0; pollCount < kPollsPerTurn; ++pollCount) {
      Regs check;
      check.SetAh(0x01);
      machine_.Int(0x16, check);
      if (const std::optional<char32_t> character = machine_.TakeUntypableCharacter()) {
        std::string bytes;
        cp437::AppendUtf8(bytes, *character);
        if (write(master_, bytes.data(), bytes.size()) < 0) {
          // The child has gone: its end is seen on the next turn.
        }
        return;
      }
      if (check.zero) continue;
      Regs key;
      key.SetAh(0x00);
      machine_.Int(0x16, key);
      const std::string bytes = KeyBytes(key.ax);
      if (!bytes.empty() && write(master_, bytes.data(), bytes.size()) < 0) {
        // The child has gone: its end is seen on the next turn.
      }
      return;
    }
  }

  // What the child wrote just before it ended.
  void DrawWhatIsLeft(ChildScreen& screen) {
    for (;;) {
      pollfd output{master_, POLLIN, 0};
      if (poll(&output, 1, 0) <= 0 || (output.revents & POLLIN) == 0) return;
      const ssize_t count = read(master_, buffer_.data(), buffer_.size());
      if (count <= 0) return;
      screen.Feed(buffer_.data(), static_cast<std::size_t>(count));
    }
  }

  Machine& machine_;
  const pid_t child_;
  const int master_;
  const Vector savedBreak_;
  bool breakSeen_ = false;
  bool hungUp_ = false;  // the child's side of the terminal is closed
  bool ended_ = false;   // the child has been reaped (and its group is ended right after)
  int status_ = 0;       // its wait status, once reaped
  int quiet_ = 0;        // milliseconds since its last output
  int stopping_ = 0;     // slices since Ctrl+Break asked its group to end
  std::array<char, 4096> buffer_{};
};

}  // namespace

HostChildResult RunHostChild(Machine& machine, const std::vector<std::string>& argv) {
  const ChildStart start = StartChild(argv);
  if (start.error != DosError::kNone) return {start.error};
  ChildRun run(machine, start.pid, start.master);
  return {DosError::kNone, run.Run()};
}

}  // namespace platform
