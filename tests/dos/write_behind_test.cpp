// Writes gathered for the host: what goes to the host file and when, what a refusal makes of
// the writes and the close that follow, and what a signal handler finds staged.
#include "platform/dos/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/staged_state.h"
#include "tests/dos/dos_test_support.h"
#include "tests/support/file_size_limit.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::DosTest;

// A host that records each write it is given, and refuses with `error` once `room` bytes
// have gone in (taking what still fits first, as a file system does).
struct RecordingHost {
  struct Call {
    std::size_t size;
    off_t at;
  };
  std::vector<Call> calls;
  std::string file;
  std::size_t room = SIZE_MAX;
  int error = ENOSPC;

  WriteBehind::HostWrite Writer() {
    return [this](int, const void* bytes, std::size_t size, off_t at) -> ssize_t {
      calls.push_back({size, at});
      if (file.size() >= room) {
        errno = error;
        return -1;
      }
      const std::size_t taken = std::min(size, room - file.size());
      file.resize(static_cast<std::size_t>(at));
      file.append(static_cast<const char*>(bytes), taken);
      return static_cast<ssize_t>(taken);
    };
  }
};

std::vector<std::uint8_t> Line(std::size_t size, char c) {
  return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(c));
}

TEST(WriteBehindSends, LinesInWritesOfTheWholeCapacity) {
  RecordingHost host;
  WriteBehind gathered(host.Writer());
  std::uint32_t at = 0;
  std::string expected;
  // 3,000 lines of 70 bytes: 210,000 bytes, three full sends and the rest at the flush.
  for (int i = 0; i < 3000; ++i) {
    const auto line = Line(70, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(gathered.Follows(3, at));
    ASSERT_EQ(gathered.Add(3, at, line), WriteBehind::Outcome::kWritten);
    at += 70;
    expected.append(line.begin(), line.end());
  }
  ASSERT_EQ(host.calls.size(), 3u);
  EXPECT_EQ(gathered.Flush(), WriteBehind::Outcome::kWritten);
  ASSERT_EQ(host.calls.size(), 4u);
  for (std::size_t i = 0; i + 1 < host.calls.size(); ++i) {
    // Each send holds the lines that fit whole.
    EXPECT_EQ(host.calls[i].size, WriteBehind::kCapacity / 70 * 70) << i;
  }
  EXPECT_EQ(host.file, expected);
  EXPECT_FALSE(gathered.Pending());
  EXPECT_EQ(gathered.Flush(), WriteBehind::Outcome::kWritten);
  EXPECT_EQ(host.calls.size(), 4u) << "nothing gathered, nothing sent";
}

TEST(WriteBehindSends, AWriteOfTheCapacityOrMoreAtOnceAfterWhatWasGathered) {
  RecordingHost host;
  WriteBehind gathered(host.Writer());
  ASSERT_EQ(gathered.Add(3, 0, Line(10, 'x')), WriteBehind::Outcome::kWritten);
  ASSERT_EQ(gathered.Add(3, 10, Line(WriteBehind::kCapacity, 'y')), WriteBehind::Outcome::kWritten);
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].size, 10u);
  EXPECT_EQ(host.calls[1].at, 10);
  EXPECT_FALSE(gathered.Pending());
}

TEST(WriteBehindSends, OnlyWhatFollowsInTheSameFileJoins) {
  WriteBehind gathered(
      [](int, const void*, std::size_t size, off_t) { return static_cast<ssize_t>(size); });
  EXPECT_TRUE(gathered.Follows(3, 500)) << "nothing gathered: anything may start";
  ASSERT_EQ(gathered.Add(3, 500, Line(20, 'x')), WriteBehind::Outcome::kWritten);
  EXPECT_TRUE(gathered.Follows(3, 520));
  EXPECT_FALSE(gathered.Follows(3, 519));
  EXPECT_FALSE(gathered.Follows(3, 521));
  EXPECT_FALSE(gathered.Follows(4, 520));
}

struct RefusalCase {
  const char* name;
  int error;
  WriteBehind::Outcome outcome;
};

class WriteBehindRefused : public ::testing::TestWithParam<RefusalCase> {};

// The host takes what fits, then refuses: the send reports it, the data of the write that
// sent is not taken, and what went in is the start of what was written.
TEST_P(WriteBehindRefused, TheSendReportsItAndTheHostHoldsAPrefix) {
  RecordingHost host;
  host.room = 100'000;
  host.error = GetParam().error;
  WriteBehind gathered(host.Writer());
  std::uint32_t at = 0;
  WriteBehind::Outcome outcome = WriteBehind::Outcome::kWritten;
  int lines = 0;
  while (outcome == WriteBehind::Outcome::kWritten && lines < 10'000) {
    outcome = gathered.Add(3, at, Line(50, 'z'));
    if (outcome == WriteBehind::Outcome::kWritten) at += 50;
    ++lines;
  }
  EXPECT_EQ(outcome, GetParam().outcome);
  // The second send went past the room: reported by the write that made it.
  EXPECT_EQ(lines, static_cast<int>(2 * (WriteBehind::kCapacity / 50)) + 1);
  EXPECT_EQ(host.file, std::string(100'000, 'z'));
  EXPECT_FALSE(gathered.Pending());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, WriteBehindRefused,
    ::testing::Values(RefusalCase{"DiskFull", ENOSPC, WriteBehind::Outcome::kDiskFull},
                      RefusalCase{"TooLarge", EFBIG, WriteBehind::Outcome::kFailed},
                      RefusalCase{"InputOutput", EIO, WriteBehind::Outcome::kFailed}),
    [](const auto& info) { return std::string(info.param.name); });

class WriteBehindStaged : public DosTest {};

// What a signal handler writes (WriteStagedOutput): the bytes gathered so far, where they go;
// once sent or dropped, nothing.
TEST_F(WriteBehindStaged, TheHandlerWritesWhatIsGatheredAndNothingOnceSent) {
  const std::string path = (dir_ / "STAGED.TXT").string();
  const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "head|", 5, 0), 5);
  {
    WriteBehind gathered;
    ASSERT_EQ(gathered.Add(fd, 5, Bytes("one|")), WriteBehind::Outcome::kWritten);
    ASSERT_EQ(gathered.Add(fd, 9, Bytes("two|")), WriteBehind::Outcome::kWritten);
    EXPECT_EQ(ReadHostFile("STAGED.TXT"), "head|");
    WriteStagedOutput();
    EXPECT_EQ(ReadHostFile("STAGED.TXT"), "head|one|two|");
    // Written once: a second signal writes nothing more.
    ASSERT_EQ(::ftruncate(fd, 5), 0);
    WriteStagedOutput();
    EXPECT_EQ(ReadHostFile("STAGED.TXT"), "head|");
    ASSERT_EQ(gathered.Add(fd, 13, Bytes("three|")), WriteBehind::Outcome::kWritten);
    ASSERT_EQ(gathered.Flush(), WriteBehind::Outcome::kWritten);
    ASSERT_EQ(::ftruncate(fd, 5), 0);
    WriteStagedOutput();
    EXPECT_EQ(ReadHostFile("STAGED.TXT"), "head|") << "sent: no longer staged";
    ASSERT_EQ(gathered.Add(fd, 5, Bytes("gone|")), WriteBehind::Outcome::kWritten);
  }
  WriteStagedOutput();
  EXPECT_EQ(ReadHostFile("STAGED.TXT"), "head|") << "its owner gone: no longer staged";
  ::close(fd);
}

class DosGatheredWrites : public DosTest {};

// Through DOS: a handle that gathers keeps its writes from the host until DOS is used for
// anything else, and a close sends them all.
TEST_F(DosGatheredWrites, ReachTheFileAtTheNextOtherServiceOrTheClose) {
  WriteHostFile("OTHER.TXT", "x");
  Machine m(Settings());
  Dos& dos = m.Dos();
  const std::uint16_t out = dos.Create("OUT.TXT").value;
  dos.GatherWrites(out);
  ASSERT_EQ(dos.Write(out, Bytes("ab")).value, 2);
  ASSERT_EQ(dos.Write(out, Bytes("cd")).value, 2);
  EXPECT_EQ(ReadHostFile("OUT.TXT"), "");
  const std::uint16_t other = dos.Open("OTHER.TXT", 0).value;  // another service: sent
  EXPECT_EQ(ReadHostFile("OUT.TXT"), "abcd");
  ASSERT_EQ(dos.Write(out, Bytes("ef")).value, 2);
  EXPECT_EQ(dos.Seek(out, 0, 1).value, 6u);  // a seek sends too
  EXPECT_EQ(ReadHostFile("OUT.TXT"), "abcdef");
  ASSERT_EQ(dos.Write(out, Bytes("gh")).value, 2);
  EXPECT_EQ(dos.Close(out), DosError::kNone);
  EXPECT_EQ(ReadHostFile("OUT.TXT"), "abcdefgh");
  dos.Close(other);
}

// A send that the host refuses is reported once: by the DOS write during which it went out,
// else by the close; the file keeps what the host took.
TEST_F(DosGatheredWrites, ARefusedSendFailsTheNextWriteOrTheClose) {
  Machine m(Settings());
  Dos& dos = m.Dos();
  const std::uint16_t out = dos.Create("OUT.TXT").value;
  dos.GatherWrites(out);
  const marqelot_test::FileSizeLimit limit(3000);
  const std::vector<std::uint8_t> line(100, 'l');
  for (int i = 0; i < 50; ++i) ASSERT_EQ(dos.Write(out, line).value, 100) << i;
  // Sent by another service: the program hears of it at its next write to the file.
  dos.Seek(out, 0, 1);
  EXPECT_EQ(dos.Write(out, line).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Write(out, line).value, 100) << "reported once";
  EXPECT_EQ(dos.Close(out), DosError::kAccessDenied) << "the last write found no room either";
  EXPECT_EQ(ReadHostFile("OUT.TXT"), std::string(3000, 'l'));
}

TEST_F(DosGatheredWrites, AHandleThatDoesNotAskWritesAsBefore) {
  Machine m(Settings());
  Dos& dos = m.Dos();
  const std::uint16_t out = dos.Create("OUT.TXT").value;
  ASSERT_EQ(dos.Write(out, Bytes("ab")).value, 2);
  EXPECT_EQ(ReadHostFile("OUT.TXT"), "ab");
  dos.Close(out);
}

}  // namespace
}  // namespace platform
