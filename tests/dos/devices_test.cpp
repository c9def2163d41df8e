#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/headless/headless.h"
#include "platform/host/device_job.h"
#include "tests/dos/dos_test_support.h"
#include "tests/support/param_names.h"
#include "tests/support/watchdog.h"

namespace platform {
namespace {

using marqelot_test::KillCommandOf;
using marqelot_test::PidFromFile;
using marqelot_test::Watchdog;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::Bytes;
using testing::DosTest;

// An empty device means that the path is to be taken as an ordinary file name.
struct NameCase {
  const char* path;
  std::optional<CharDevice> device;
};

class DeviceNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceNames, AreKnownInAnyDirectoryWithAnyExtensionOrColon) {
  EXPECT_EQ(CharacterDeviceNamed(GetParam().path), GetParam().device) << GetParam().path;
}

// Only the last part of the path counts, without its extension or colon: PRN\FILE is a file,
// C:\TMP\LPT2 a printer. The name must match as a whole, so PRNX and LPT are files, and the ports
// end at LPT3 and COM4.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNames,
    ::testing::Values(NameCase{"PRN", CharDevice::kLpt1}, NameCase{"prn", CharDevice::kLpt1},
                      NameCase{"LPT1:", CharDevice::kLpt1}, NameCase{"lpt2", CharDevice::kLpt2},
                      NameCase{"LPT3", CharDevice::kLpt3}, NameCase{"C:PRN", CharDevice::kLpt1},
                      NameCase{"C:\\TMP\\LPT2", CharDevice::kLpt2},
                      NameCase{"dir/com3", CharDevice::kCom3}, NameCase{"AUX", CharDevice::kCom1},
                      NameCase{"COM1", CharDevice::kCom1}, NameCase{"Com4:", CharDevice::kCom4},
                      NameCase{"NUL.TXT", CharDevice::kNul}, NameCase{"con", CharDevice::kCon},
                      NameCase{"COM5", std::nullopt}, NameCase{"LPT", std::nullopt},
                      NameCase{"LPT4", std::nullopt}, NameCase{"PRNX", std::nullopt},
                      NameCase{"PRINTER.TXT", std::nullopt}, NameCase{"PRN\\FILE", std::nullopt},
                      NameCase{"", std::nullopt}),
    [](const auto& info) {
      const auto& c = info.param;
      // GoogleTest wants unique names of letters, digits and underscores, which paths with colons
      // and slashes are not, so the helper gets the row index along with the text.
      return marqelot_test::RowName(info.index, std::string(c.path));
    });

struct AnswerCase {
  std::uint8_t answer;
  std::uint8_t allowed;
  CriticalAnswer taken;
};

class CriticalAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CriticalAnswers, DisallowedOnesAreConverted) {
  EXPECT_EQ(ResolveCriticalAnswer(GetParam().answer, GetParam().allowed), GetParam().taken);
}

constexpr std::uint8_t kAll =
    critical::kIgnoreAllowed | critical::kRetryAllowed | critical::kFailAllowed;
// A refused ignore or retry falls back to fail, and to abort when fail is refused as well: answer
// 0 becomes fail with retry and fail allowed, but abort with retry alone. Abort needs no flag, and
// an unknown answer such as 9 also aborts.
INSTANTIATE_TEST_SUITE_P(
    Table, CriticalAnswers,
    ::testing::Values(
        AnswerCase{0, kAll, CriticalAnswer::kIgnore}, AnswerCase{1, kAll, CriticalAnswer::kRetry},
        AnswerCase{2, kAll, CriticalAnswer::kAbort}, AnswerCase{3, kAll, CriticalAnswer::kFail},
        AnswerCase{0, critical::kRetryAllowed | critical::kFailAllowed, CriticalAnswer::kFail},
        AnswerCase{0, critical::kRetryAllowed, CriticalAnswer::kAbort},
        AnswerCase{1, critical::kIgnoreAllowed | critical::kFailAllowed, CriticalAnswer::kFail},
        AnswerCase{3, critical::kIgnoreAllowed | critical::kRetryAllowed, CriticalAnswer::kAbort},
        AnswerCase{9, kAll, CriticalAnswer::kAbort}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(info.index, "answer " + std::to_string(c.answer) + " allowed " +
                                                    marqelot_test::Hex(c.allowed));
    });

class DosDevices : public DosTest {};

TEST_F(DosDevices, APrinterWithoutHostFileKeepsItsOutputForTheTest) {
  MachineSettings settings = Settings();
  settings.devices["LPT1"] = {};
  Machine m(settings);
  Dos& dos = m.Dos();
  const auto prn = dos.Create("PRN");
  ASSERT_TRUE(prn.Ok());
  EXPECT_EQ(dos.Write(prn.value, Bytes("page\r\n\f")).value, 7);
  EXPECT_EQ(dos.Write(4, Bytes("std")).value, 3) << "handle 4 is PRN";
  EXPECT_EQ(dos.DeviceOutput("LPT1"), "page\r\n\fstd");
  EXPECT_EQ(dos.DeviceOutput("prn"), "page\r\n\fstd");
  EXPECT_EQ(dos.DeviceOutput("LPT2"), "");
  EXPECT_EQ(dos.Seek(prn.value, 0, 2).value, 0u) << "a device has no length";
}

TEST_F(DosDevices, APortPluggedIntoAHostFileAppendsToIt) {
  WriteHostFile("com2.out", "old|");
  MachineSettings settings = Settings();
  settings.devices["COM2"] = {(dir_ / "com2.out").string()};
  Machine m(settings);
  Dos& dos = m.Dos();
  for (const char* name : {"COM2", "C:\\ANY\\com2:"}) {
    const auto h = dos.Open(name, 1);
    ASSERT_TRUE(h.Ok());
    EXPECT_EQ(dos.Write(h.value, Bytes("new|")).value, 4);
    dos.Close(h.value);
  }
  EXPECT_EQ(ReadHostFile("com2.out"), "old|new|new|");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ANY"));
}

TEST_F(DosDevices, ASettingMayNameThePortByAnyOfItsNames) {
  MachineSettings settings = Settings();
  settings.devices["prn"] = {};
  settings.devices["AUX:"] = {};
  Machine m(settings);
  m.Dos().Write(4, Bytes("to the printer"));
  m.Dos().Write(3, Bytes("to the line"));
  EXPECT_EQ(m.Dos().DeviceOutput("LPT1"), "to the printer");
  EXPECT_EQ(m.Dos().DeviceOutput("COM1"), "to the line");
}

TEST_F(DosDevices, NulTakesEverythingAndGivesNothing) {
  Machine m(Settings());
  const std::uint16_t h = m.Dos().Open("nul", 2).value;
  EXPECT_EQ(m.Dos().Write(h, Bytes("gone")).value, 4);
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(m.Dos().Read(h, buffer).value, 0);
}

// A printer nobody plugged in, and an int 24h handler that records its entries and gives
// the answers of a script (the last one repeated).
class NotReadyPrinter : public DosTest {
 protected:
  struct Entry {
    std::uint8_t ah;
    std::uint16_t di;
  };

  void InstallHandler(Machine& m, std::vector<std::uint8_t> answers) {
    m.Vectors().Set(0x24, Vector("test.int24", [this, answers](Regs& regs) {
                      entries_.push_back({regs.Ah(), regs.di});
                      regs.SetAl(answers[std::min(entries_.size(), answers.size()) - 1]);
                    }));
  }

  std::vector<Entry> entries_;
};

TEST_F(NotReadyPrinter, IgnoreReturnsAsIfTheWriteWasDone) {
  Machine m(Settings());
  InstallHandler(m, {0});
  const auto written = m.Dos().Write(4, Bytes("lost"));
  EXPECT_TRUE(written.Ok());
  EXPECT_EQ(written.value, 4);
  ASSERT_EQ(entries_.size(), 1u);
  // A character device, a write, ignore, retry and fail allowed; "not ready".
  EXPECT_EQ(entries_[0].ah, 0xB9);
  EXPECT_EQ(entries_[0].di & 0xFF, 0x02);
  EXPECT_EQ(m.Dos().DeviceOutput("PRN"), "");
}

TEST_F(NotReadyPrinter, RetryTriesTheWriteAgain) {
  Machine m(Settings());
  InstallHandler(m, {1, 1, 0});
  EXPECT_EQ(m.Dos().Write(4, Bytes("x")).value, 1);
  EXPECT_EQ(entries_.size(), 3u);
}

TEST_F(NotReadyPrinter, FailMakesTheWriteFail) {
  Machine m(Settings());
  InstallHandler(m, {3});
  const std::uint16_t h = m.Dos().Open("LPT2", 1).value;
  const auto written = m.Dos().Write(h, Bytes("x"));
  EXPECT_EQ(written.error, DosError::kAccessDenied);
  EXPECT_EQ(written.value, 0);
}

TEST_F(NotReadyPrinter, AbortEndsTheProgramWithKindTwo) {
  Machine m(Settings());
  InstallHandler(m, {2});
  try {
    m.Dos().Write(4, Bytes("x"));
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.kind, 2);
  }
}

TEST_F(NotReadyPrinter, BelowDos3NoAnswerIsMarkedAllowedAndFailBecomesAbort) {
  MachineSettings settings = Settings();
  settings.dosVersion = 211;
  Machine m(settings);
  InstallHandler(m, {3});
  EXPECT_THROW(m.Dos().Write(4, Bytes("x")), ProgramExit);
  ASSERT_EQ(entries_.size(), 1u);
  EXPECT_EQ(entries_[0].ah, 0x81);
}

TEST_F(NotReadyPrinter, DosOwnHandlerFailsTheCall) {
  Machine m(Settings());
  EXPECT_EQ(m.Dos().Write(4, Bytes("x")).error, DosError::kAccessDenied);
}

TEST_F(NotReadyPrinter, AHostFileThatCannotBeWrittenIsNotReadyEither) {
  MachineSettings settings = Settings();
  settings.devices["LPT1"] = {(dir_ / "no_such_dir" / "printer.out").string()};
  Machine m(settings);
  InstallHandler(m, {0});
  EXPECT_EQ(m.Dos().Write(4, Bytes("x")).value, 1);
  EXPECT_EQ(entries_.size(), 1u);
}

// Ports plugged into host destinations that take nothing for a while: a command that never
// reads, a FIFO that nobody opens. The device timeout is short; int 24h counts its calls and
// answers "ignore", as the viewer's handler does. Each scenario that the fault blocked for
// good has a watchdog, which ends the blockage after 10 s (it kills the command, it reads the
// FIFO) so that the test fails instead of hanging.
class StalledPort : public DosTest {
 protected:
  static constexpr milliseconds kTimeout{200};
  static constexpr milliseconds kBlocked{10'000};

  MachineSettings PortSettings(DeviceConnection connection, milliseconds timeout = kTimeout) {
    MachineSettings settings = Settings();
    settings.devices["LPT1"] = std::move(connection);
    settings.deviceTimeout = timeout;
    return settings;
  }
  // A command that writes its pid into the pid file, then runs `rest`.
  DeviceConnection Command(const std::string& rest) const {
    return DeviceConnection::Pipe("echo $$ > '" + PidFile() + "'; " + rest);
  }
  std::string PidFile() const { return (dir_ / "pid").string(); }

  void CountCriticalErrors(Machine& m) {
    m.Vectors().Set(0x24, Vector("test.int24", [this](Regs& regs) {
                      ++criticalErrors_;
                      regs.SetAl(0);
                    }));
  }

  // Writes blocks of 60,000 bytes to `handle` until one raises the critical error or `stop`
  // holds after it, 64 blocks at most: how many were written, or -1 when neither came.
  int WriteUntil(Machine& m, std::uint16_t handle, const std::function<bool()>& stop = {}) {
    const std::string block(60'000, 'x');
    for (int i = 1; i <= 64; ++i) {
      m.Dos().Write(handle, Bytes(block));
      if (criticalErrors_ > 0 || (stop && stop())) return i;
    }
    return -1;
  }

  // The command's pid, once it has written it (a few seconds at most).
  pid_t AwaitPid() const {
    for (int i = 0; i < 500; ++i) {
      if (const pid_t pid = PidFromFile(PidFile()); pid > 0) return pid;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return -1;
  }

  int criticalErrors_ = 0;
};

// Nothing of the command is left: no process of its group, and no zombie of its leader.
void ExpectGone(pid_t pid, const std::string& name) {
  errno = 0;
  EXPECT_EQ(::kill(-pid, 0), -1) << name << ": its group still runs";
  EXPECT_EQ(errno, ESRCH) << name;
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1) << name << ": its leader still runs or is a zombie";
  EXPECT_EQ(errno, ESRCH) << name;
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << name << ": its leader was not reaped";
  EXPECT_EQ(errno, ECHILD) << name;
}

// A reader for the watchdog: opens the FIFO and drains it until the test is done.
std::function<void(const std::atomic<bool>&)> DrainFifo(std::string path) {
  return [path = std::move(path)](const std::atomic<bool>& done) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    char buffer[65536];
    while (!done) {
      if (fd < 0 || ::read(fd, buffer, sizeof buffer) <= 0) {
        std::this_thread::sleep_for(milliseconds(1));
      }
    }
    if (fd >= 0) ::close(fd);
  };
}

// A reader for the watchdog: drains the master side of a pseudo-terminal until the test is
// done.
std::function<void(const std::atomic<bool>&)> DrainTerminal(int master) {
  return [master](const std::atomic<bool>& done) {
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[65536];
    while (!done) {
      if (::read(master, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(milliseconds(1));
    }
  };
}

TEST_F(StalledPort, ADestinationThatTakesNothingIsNotReadyAndItsJobIsBroken) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A terminal line that nobody reads: a serial printer that holds its data back.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string line = ::ptsname(master);
  struct Case {
    const char* name;
    DeviceConnection connection;
    std::function<void(const std::atomic<bool>&)> unblock;
    bool command;
  };
  const Case cases[] = {
      {"a command that never reads", Command("exec sleep 300"), KillCommandOf(PidFile()), true},
      {"a command that reads nothing and runs on", Command("exec yes > /dev/null"),
       KillCommandOf(PidFile()), true},
      {"a FIFO that nobody opens", DeviceConnection::DeviceFile(fifo), DrainFifo(fifo), false},
      {"a terminal line that nobody reads", DeviceConnection::DeviceFile(line),
       DrainTerminal(master), false},
  };
  for (const Case& c : cases) {
    ::unlink(PidFile().c_str());
    criticalErrors_ = 0;
    Machine m(PortSettings(c.connection));
    CountCriticalErrors(m);
    Watchdog watchdog(kBlocked, c.unblock);
    const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
    const auto start = steady_clock::now();
    const int blocks = WriteUntil(m, h);
    const auto reported = steady_clock::now() - start;
    EXPECT_FALSE(watchdog.Fired()) << c.name << ": the write was blocked";
    if (blocks < 0) {
      ADD_FAILURE() << c.name << ": no write was found not ready";
      continue;
    }
    EXPECT_EQ(criticalErrors_, 1) << c.name;
    EXPECT_LT(reported, 10 * kTimeout) << c.name;

    EXPECT_EQ(m.Dos().Write(h, Bytes("encore")).value, 6) << c.name << ": ignored";
    EXPECT_EQ(criticalErrors_, 2) << c.name << ": a broken job takes nothing more";
    const auto closing = steady_clock::now();
    m.Dos().Close(h);
    EXPECT_EQ(criticalErrors_, 3) << c.name << ": its end reports the failure";
    EXPECT_LT(steady_clock::now() - closing, 5 * kTimeout) << c.name << ": its end waited";
    if (c.command) ExpectGone(PidFromFile(PidFile()), c.name);
  }
  ::close(master);
}

TEST_F(StalledPort, AKeyWhileAWriteWaitsGivesTheJobUpAndStaysInTheBuffer) {
  HeadlessFrontend frontend;
  // A time-out far away: only the key can end the wait.
  Machine m(PortSettings(Command("exec sleep 300"), std::chrono::seconds(20)));
  m.SetFrontend(&frontend);
  CountCriticalErrors(m);
  Watchdog watchdog(kBlocked, KillCommandOf(PidFile()));
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  frontend.KeyAt(m.Now() + Milliseconds(100), KeyStroke{'q', 0x10, 0});
  const auto keyWaits = [&m] {
    Regs check;
    check.SetAh(0x01);
    m.Int(0x16, check);
    return !check.zero && check.ax == 0x1071;
  };
  const std::string block(60'000, 'x');
  DosResult<std::uint16_t> written{0};
  for (int i = 0; i < 64 && !keyWaits(); ++i) written = m.Dos().Write(h, Bytes(block));
  EXPECT_FALSE(watchdog.Fired()) << "the write was blocked";
  ASSERT_TRUE(keyWaits()) << "the key is still in the buffer";
  EXPECT_EQ(written.value, block.size()) << "the write given up reports its bytes";
  EXPECT_EQ(criticalErrors_, 0);

  EXPECT_EQ(m.Dos().Write(h, Bytes("\f")).value, 1);
  EXPECT_EQ(criticalErrors_, 1) << "a job given up sends nothing more";
  const auto closing = steady_clock::now();
  m.Dos().Close(h);
  EXPECT_LT(steady_clock::now() - closing, std::chrono::seconds(2)) << "its end waited";
  ExpectGone(PidFromFile(PidFile()), "given up");
  m.SetFrontend(nullptr);
}

TEST_F(StalledPort, AFifoWithAReaderGetsEveryByteEvenWhenTheReaderComesLate) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string job =
      "D\x82"
      "but\r\n";
  for (int i = 0; i < 20'000; ++i) job += static_cast<char>('a' + i % 26);
  job += "\f\r\n";
  for (const int lateMs : {0, 100}) {
    criticalErrors_ = 0;
    Machine m(PortSettings(DeviceConnection::DeviceFile(fifo), std::chrono::seconds(5)));
    CountCriticalErrors(m);
    std::string received;
    // Reads until the writer has come and gone, 10 s at most.
    std::thread reader([&] {
      std::this_thread::sleep_for(milliseconds(lateMs));
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      bool writerSeen = false;
      char buffer[4096];
      for (int i = 0; fd >= 0 && i < 10'000; ++i) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, 1);
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
          received.append(buffer, static_cast<std::size_t>(got));
          writerSeen = true;
        } else if (got == 0 && writerSeen) {
          break;
        }
      }
      if (fd >= 0) ::close(fd);
    });
    const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
    for (std::size_t at = 0; at < job.size(); at += 1000) {
      m.Dos().Write(h, Bytes(std::string_view(job).substr(at, 1000)));
    }
    m.Dos().Close(h);
    reader.join();
    EXPECT_EQ(criticalErrors_, 0) << "reader " << lateMs << " ms late";
    EXPECT_EQ(received, job) << "reader " << lateMs << " ms late";
  }
}

// A job of short lines, written a line at a time with a pause after each, so that a reader
// that waits on a FIFO sees each host write on its own: through a device FIFO, read here, and
// through a command that copies its input to a FIFO as it reads it (each read of the command
// one write to the FIFO). One host write per line would give reads of some 25 bytes.
TEST_F(StalledPort, AJobOfShortLinesReachesItsReaderInPageSizedWritesAndWhole) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string job;
  for (int i = 1; i <= 400; ++i) job += "Ligne " + std::to_string(i) + " du travail\r\n";
  job += "\f";
  struct Case {
    const char* name;
    DeviceConnection connection;
  };
  const Case cases[] = {
      {"a device FIFO", DeviceConnection::DeviceFile(fifo)},
      {"a command", DeviceConnection::Pipe("exec cat > '" + fifo + "'")},
  };
  for (const Case& c : cases) {
    criticalErrors_ = 0;
    Machine m(PortSettings(c.connection, std::chrono::seconds(5)));
    CountCriticalErrors(m);
    std::string received;
    std::vector<std::size_t> reads;
    std::thread reader([&] {
      const int fd = ::open(fifo.c_str(), O_RDONLY);
      char buffer[65536];
      for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
        reads.push_back(static_cast<std::size_t>(got));
      }
      if (fd >= 0) ::close(fd);
    });
    const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
    for (std::size_t at = 0; at < job.size();) {
      const std::size_t lineEnd = job.find('\n', at);
      const std::size_t end = lineEnd == std::string::npos ? job.size() : lineEnd + 1;
      m.Dos().Write(h, Bytes(std::string_view(job).substr(at, end - at)));
      at = end;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    m.Dos().Close(h);
    reader.join();
    EXPECT_EQ(criticalErrors_, 0) << c.name;
    EXPECT_EQ(received, job) << c.name << ": the job ends whole, its last part sent at the close";
    ASSERT_FALSE(reads.empty()) << c.name;
    for (std::size_t i = 0; i + 1 < reads.size(); ++i) {
      EXPECT_GE(reads[i], DeviceJob::kPageBytes)
          << c.name << ": read " << i << " of " << reads.size();
    }
  }
}

// A device that refuses a page (a FIFO whose reader has gone) keeps it: the program's write
// is refused, and the retry, once a reader is back, sends the page with the line written again,
// and nothing twice.
TEST_F(StalledPort, ARefusedPageGoesWithTheRetryAndNoLineTwice) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Machine m(PortSettings(DeviceConnection::DeviceFile(fifo)));
  int back = -1;  // the reader that comes back
  m.Vectors().Set(0x24, Vector("test.int24", [&](Regs& regs) {
                    ++criticalErrors_;
                    if (back < 0) back = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                    regs.SetAl(1);  // retry
                  }));
  // A reader for the job's open, gone before the first page is sent.
  const int first = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(first, 0);
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  std::string job;
  for (int i = 1; i <= 300; ++i) {
    const std::string line = "Ligne " + std::to_string(i) + " du travail\r\n";
    EXPECT_EQ(m.Dos().Write(h, Bytes(line)).value, line.size());
    job += line;
    if (i == 1) ::close(first);
  }
  EXPECT_EQ(m.Dos().Close(h), DosError::kNone);
  EXPECT_EQ(criticalErrors_, 1) << "the refused page, once";
  ASSERT_GE(back, 0);
  std::string received;
  char buffer[65536];
  for (ssize_t got; (got = ::read(back, buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(back);
  EXPECT_EQ(received, job);
}

// A host program that a program starts with a port job open finds the job's lines written so
// far on the device: a page not yet filled is sent before it runs.
TEST_F(StalledPort, AHostProgramFindsTheLinesOfAJobStillOpenSent) {
  WriteHostFile("lpt1.out", "");
  WriteHostFile("PROG.SH", "#!/bin/sh\ncat '" + (dir_ / "lpt1.out").string() + "' > '" +
                               (dir_ / "vu").string() + "'\n");
  ASSERT_EQ(::chmod((dir_ / "PROG.SH").c_str(), 0755), 0);
  Machine m(PortSettings(DeviceConnection::DeviceFile((dir_ / "lpt1.out").string())));
  CountCriticalErrors(m);
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  m.Dos().Write(h, Bytes("Ligne 1\r\n"));
  m.Dos().Write(h, Bytes("Ligne 2\r\n"));
  EXPECT_EQ(ReadHostFile("lpt1.out"), "") << "less than a page is still gathered";
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  EXPECT_EQ(ReadHostFile("vu"), "Ligne 1\r\nLigne 2\r\n");
  m.Dos().Write(h, Bytes("\f"));
  m.Dos().Close(h);
  EXPECT_EQ(ReadHostFile("lpt1.out"), "Ligne 1\r\nLigne 2\r\n\f");
  EXPECT_EQ(criticalErrors_, 0);
}

TEST_F(StalledPort, AFifoWhoseReaderLeavesIsNotReadyAndSendsTheProcessNoSignal) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Machine m(PortSettings(DeviceConnection::DeviceFile(fifo)));
  CountCriticalErrors(m);
  // Reads the first bytes, then goes.
  std::thread reader([&fifo] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[16];
    [[maybe_unused]] const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
  });
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  m.Dos().Write(h, Bytes("Bonjour\r\n"));
  // The reader gets the first bytes with the first page, then goes.
  EXPECT_GT(WriteUntil(m, h), 0) << "no write was found not ready";
  reader.join();
  m.Dos().Close(h);
  EXPECT_GE(criticalErrors_, 1);
}

TEST_F(StalledPort, ACommandThatReadsSlowlyButSteadilyGetsTheWholeJob) {
  // Each line takes it some 5 ms: the job is longer than the time-out, and so is what it has
  // still to read when the port is closed.
  const std::string out = (dir_ / "out").string();
  Machine m(PortSettings(DeviceConnection::Pipe(
      "while read -r line; do sleep 0.005; echo \"$line\"; done > '" + out + "'")));
  CountCriticalErrors(m);
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  std::string job;
  for (int i = 1; i <= 150; ++i) {
    const std::string line = "Ligne " + std::to_string(i) + "\n";
    m.Dos().Write(h, Bytes(line));
    job += line;
  }
  m.Dos().Close(h);
  EXPECT_EQ(criticalErrors_, 0);
  EXPECT_EQ(ReadHostFile("out"), job);
}

TEST_F(StalledPort, ASlowReaderIsNeverFarBehindTheJob) {
  // A line every few milliseconds, each on its own line of the output as soon as it is read.
  const std::string out = (dir_ / "out").string();
  Machine m(PortSettings(
      DeviceConnection::Pipe("while read -r line; do sleep 0.002; echo \"$line\"; done > '" + out +
                             "'"),
      std::chrono::seconds(20)));
  CountCriticalErrors(m);
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  constexpr int kLines = 500;
  for (int i = 1; i <= kLines; ++i) {
    m.Dos().Write(h, Bytes("Ligne " + std::to_string(i) + " de la page\n"));
  }
  // Without a small buffer for a slow reader, some 270 such lines would be on their way.
  const std::string read = ReadHostFile("out");
  const auto linesRead = std::count(read.begin(), read.end(), '\n');
  EXPECT_GE(linesRead, kLines - 120) << "when the last line was sent";
  m.Dos().Close(h);
  EXPECT_EQ(criticalErrors_, 0);
  const std::string all = ReadHostFile("out");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), kLines);
}

TEST_F(StalledPort, ASpoolerThatDoesNotEndIsNotReadyAtTheCloseAndARetryRunsItAgain) {
  // A stand-in spooler that takes the job and never ends; each run adds its pid to a file.
  const std::string pids = (dir_ / "pids").string();
  WriteHostFile("lp", "#!/bin/sh\necho $$ >> '" + pids + "'\nexec sleep 300\n");
  ASSERT_EQ(::chmod((dir_ / "lp").c_str(), 0755), 0);
  Machine m(PortSettings(DeviceConnection::Spooler((dir_ / "lp").string())));
  std::vector<std::uint8_t> answers = {1, 0};  // retry, then ignore
  m.Vectors().Set(0x24, Vector("test.int24", [&](Regs& regs) {
                    regs.SetAl(answers[std::min<std::size_t>(criticalErrors_, 1)]);
                    ++criticalErrors_;
                  }));
  const auto allPids = [&pids] {
    std::vector<pid_t> found;
    std::ifstream in(pids);
    for (long pid = 0; in >> pid;) found.push_back(static_cast<pid_t>(pid));
    return found;
  };
  // Each run blocked for good is killed, until the test is done.
  const Watchdog watchdog(kBlocked, [&](const std::atomic<bool>& done) {
    while (!done) {
      for (const pid_t pid : allPids()) ::kill(pid, SIGKILL);
      std::this_thread::sleep_for(milliseconds(10));
    }
  });
  const std::uint16_t h = m.Dos().Open("LPT1", 1).value;
  EXPECT_EQ(m.Dos().Write(h, Bytes("Une page\r\n\f")).value, 11);
  const auto closing = steady_clock::now();
  m.Dos().Close(h);
  EXPECT_LT(steady_clock::now() - closing, 10 * kTimeout);
  EXPECT_FALSE(watchdog.Fired()) << "the job's end was blocked";
  EXPECT_EQ(criticalErrors_, 2) << "not ready at the close, and again after the retry";
  const std::vector<pid_t> runs = allPids();
  EXPECT_EQ(runs.size(), 2u) << "the retry hands the job over again";
  for (const pid_t pid : runs) ExpectGone(pid, "a spooler run");
}

TEST_F(StalledPort, AJobNobodyClosedEndsWithinABoundWhenTheMachineGoes) {
  // A reader that reads on, slowly, a backlog of seconds (fewer lines than the kernel holds
  // for it at first, sent at once): nobody is left to give it up.
  auto m = std::make_unique<Machine>(
      PortSettings(Command("while read -r line; do sleep 0.02; done"), std::chrono::seconds(20)));
  const std::uint16_t h = m->Dos().Open("LPT1", 1).value;
  for (int i = 1; i <= 200; ++i) {
    m->Dos().Write(h, Bytes("Ligne " + std::to_string(i) + "\n"));
    if (i == 1) {
      ASSERT_GT(AwaitPid(), 0);
    }
  }
  const auto going = steady_clock::now();
  m.reset();
  EXPECT_LT(steady_clock::now() - going, std::chrono::seconds(2));
  ExpectGone(PidFromFile(PidFile()), "the machine gone");
}

TEST_F(StalledPort, TheCommandsProcessGroupEndsWithItsJobHoweverTheJobEnds) {
  enum class End { kClose, kKey, kMachineGone };
  struct Case {
    const char* name;
    std::string rest;  // what the command runs after writing its pid
    bool fill;         // the job is more than the command takes
    End end;
    int criticalErrors;  // at the end of the job
    milliseconds timeout = kTimeout;
  };
  const Case cases[] = {
      {"finished, its leader leaving a process behind", "cat > /dev/null; sleep 300 &", false,
       End::kClose, 0},
      {"timed out at its end", "cat > /dev/null; exec sleep 300", false, End::kClose, 1},
      {"timed out in a write", "exec sleep 300", true, End::kClose, 2},
      // The write after the key, and the end.
      {"given up by a key", "exec sleep 300", true, End::kKey, 2, std::chrono::seconds(20)},
      {"never closed, the machine going", "exec sleep 300", false, End::kMachineGone, 0},
  };
  for (const Case& c : cases) {
    ::unlink(PidFile().c_str());
    criticalErrors_ = 0;
    HeadlessFrontend frontend;
    auto m = std::make_unique<Machine>(PortSettings(Command(c.rest), c.timeout));
    m->SetFrontend(&frontend);
    CountCriticalErrors(*m);
    Watchdog watchdog(kBlocked, KillCommandOf(PidFile()));
    const std::uint16_t h = m->Dos().Open("LPT1", 1).value;
    m->Dos().Write(h, Bytes("Une ligne\r\n"));
    const pid_t pid = AwaitPid();
    ASSERT_GT(pid, 0) << c.name << ": the command wrote no pid";
    EXPECT_EQ(::getpgid(pid), pid) << c.name << ": the command leads a group of its own";
    if (c.end == End::kKey) frontend.KeyAt(m->Now() + Milliseconds(50), KeyStroke{'q', 0x10, 0});
    if (c.fill) {
      EXPECT_GT(WriteUntil(*m, h), 0) << c.name;
    }
    if (c.end == End::kMachineGone) {
      m.reset();
    } else {
      m->Dos().Close(h);
      EXPECT_EQ(criticalErrors_, c.criticalErrors) << c.name;
      m->SetFrontend(nullptr);
    }
    EXPECT_FALSE(watchdog.Fired()) << c.name << ": the job was blocked";
    ExpectGone(pid, c.name);
  }
}
}  // namespace
}  // namespace platform
