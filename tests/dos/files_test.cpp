#include <array>
#include <functional>
#include <string>

#include "platform/core/costs.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::DosTest;

std::string ReadAll(Dos& dos, std::uint16_t handle) {
  std::string text;
  std::array<std::uint8_t, 7> chunk{};
  while (true) {
    const auto got = dos.Read(handle, chunk);
    EXPECT_TRUE(got.Ok());
    if (got.value == 0) return text;
    text.append(chunk.begin(), chunk.begin() + got.value);
  }
}

class DosFiles : public DosTest {};

TEST_F(DosFiles, OpenNeverCreatesAFile) {
  Machine m(Settings());
  const auto opened = m.Dos().Open("NEW.TXT", 2);
  EXPECT_EQ(opened.error, DosError::kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "NEW.TXT"));
}

TEST_F(DosFiles, CreateTruncatesAnExistingFileAndGivesTheFirstHandleAfterTheStandardOnes) {
  WriteHostFile("OUT.TXT", "old and longer contents");
  Machine m(Settings());
  Dos& dos = m.Dos();
  const auto created = dos.Create("OUT.TXT");
  ASSERT_TRUE(created.Ok());
  EXPECT_EQ(created.value, 5);
  EXPECT_EQ(dos.Write(created.value, Bytes("abc")).value, 3);
  EXPECT_EQ(dos.Seek(created.value, 0, 0).value, 0u);
  EXPECT_EQ(ReadAll(dos, created.value), "abc");
  EXPECT_EQ(dos.Close(created.value), DosError::kNone);
  EXPECT_EQ(ReadHostFile("OUT.TXT"), "abc");
}

TEST_F(DosFiles, ReadWriteAndSeekShareOnePosition) {
  WriteHostFile("DATA.BIN", "0123456789");
  Machine m(Settings());
  Dos& dos = m.Dos();
  const std::uint16_t h = dos.Open("DATA.BIN", 2).value;
  EXPECT_EQ(dos.Seek(h, 3, 0).value, 3u);
  std::array<std::uint8_t, 4> four{};
  ASSERT_EQ(dos.Read(h, four).value, 4);
  EXPECT_EQ(std::string(four.begin(), four.end()), "3456");
  EXPECT_EQ(dos.Seek(h, -2, 1).value, 5u);
  EXPECT_EQ(dos.Write(h, Bytes("xy")).value, 2);
  EXPECT_EQ(dos.Seek(h, 0, 2).value, 10u);
  EXPECT_EQ(dos.Read(h, four).value, 0) << "at the end a read finds nothing";
  EXPECT_EQ(dos.Seek(h, -1, 2).value, 9u);
  EXPECT_EQ(dos.Read(h, four).value, 1);
  dos.Close(h);
  EXPECT_EQ(ReadHostFile("DATA.BIN"), "01234xy789");
}

TEST_F(DosFiles, AWriteOfNoBytesCutsTheFileAtThePosition) {
  WriteHostFile("CUT.TXT", "keep|drop");
  Machine m(Settings());
  const std::uint16_t h = m.Dos().Open("CUT.TXT", 1).value;
  m.Dos().Seek(h, 4, 0);
  EXPECT_EQ(m.Dos().Write(h, {}).value, 0);
  m.Dos().Close(h);
  EXPECT_EQ(ReadHostFile("CUT.TXT"), "keep");
}

TEST_F(DosFiles, APositionBeforeTheStartWrapsAndReadsNothing) {
  WriteHostFile("A.TXT", "abc");
  Machine m(Settings());
  const std::uint16_t h = m.Dos().Open("A.TXT", 0).value;
  EXPECT_EQ(m.Dos().Seek(h, -1, 0).value, 0xFFFFFFFFu);
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(m.Dos().Read(h, buffer).value, 0);
}

TEST_F(DosFiles, DosPathsNameHostFilesWhateverTheirDriveSlashesAndLetterCase) {
  WriteHostFile("sub/Data.txt", "found");
  Machine m(Settings());
  Dos& dos = m.Dos();
  for (const std::string& name :
       {std::string("SUB\\DATA.TXT"), std::string("c:sub\\data.txt"), std::string("sub/Data.txt"),
        "C:" + (dir_ / "SUB" / "DATA.TXT").string()}) {
    const auto opened = dos.Open(name, 0);
    ASSERT_TRUE(opened.Ok()) << name;
    EXPECT_EQ(ReadAll(dos, opened.value), "found") << name;
    dos.Close(opened.value);
  }
}

TEST_F(DosFiles, CreateTakesAnExistingFileWhoseNameDiffersOnlyInLetterCase) {
  WriteHostFile("REPORT.TXT", "old");
  Machine m(Settings());
  const auto created = m.Dos().Create("report.txt");
  ASSERT_TRUE(created.Ok());
  m.Dos().Write(created.value, Bytes("new"));
  m.Dos().Close(created.value);
  EXPECT_EQ(ReadHostFile("REPORT.TXT"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "report.txt"));
}

TEST_F(DosFiles, WithoutAConfiguredDirectoryRelativeNamesStartInTheHostWorkingDirectory) {
  WriteHostFile("HERE.TXT", "here");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  MachineSettings settings = Settings();
  settings.currentDirectory.clear();
  Machine m(settings);
  const auto opened = m.Dos().Open("HERE.TXT", 0);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(ReadAll(m.Dos(), opened.value), "here");
}

TEST_F(DosFiles, AProgramHasTwentyHandlesOfWhichFiveAreTakenAtStart) {
  WriteHostFile("A.TXT", "a");
  Machine m(Settings());
  Dos& dos = m.Dos();
  for (std::uint16_t expected = 5; expected < 20; ++expected) {
    EXPECT_EQ(dos.Open("A.TXT", 0).value, expected);
  }
  EXPECT_EQ(dos.Open("A.TXT", 0).error, DosError::kTooManyOpenFiles);
  EXPECT_EQ(dos.Close(11), DosError::kNone);
  EXPECT_EQ(dos.Open("A.TXT", 0).value, 11) << "the lowest free handle is reused";
  EXPECT_EQ(dos.Close(4), DosError::kNone) << "standard handles close like others";
  EXPECT_EQ(dos.Open("A.TXT", 0).value, 4);
}

TEST_F(DosFiles, TheHandleTableInThePspFollowsOpensAndCloses) {
  WriteHostFile("A.TXT", "a");
  Machine m(Settings());
  const std::uint16_t psp = m.Dos().PspSegment();
  const auto table = [&](int handle) { return m.Memory().Read8(psp, 0x18 + handle); };
  // AUX, CON and PRN are system files 0, 1 and 2.
  EXPECT_EQ(table(0), 1);
  EXPECT_EQ(table(1), 1);
  EXPECT_EQ(table(2), 1);
  EXPECT_EQ(table(3), 0);
  EXPECT_EQ(table(4), 2);
  EXPECT_EQ(table(5), 0xFF);
  const std::uint16_t h = m.Dos().Open("A.TXT", 0).value;
  EXPECT_EQ(table(h), 3);
  m.Dos().Close(h);
  EXPECT_EQ(table(h), 0xFF);
}

TEST_F(DosFiles, EachServiceCostsOneDosCallAndItsBytes) {
  WriteHostFile("BIG.BIN", std::string(1000, 'x'));
  Machine m(Settings());
  const std::uint16_t h = m.Dos().Open("BIG.BIN", 0).value;
  std::array<std::uint8_t, 1000> buffer{};
  const Time before = m.Now();
  ASSERT_EQ(m.Dos().Read(h, buffer).value, 1000);
  EXPECT_EQ(m.Now() - before, cost::kDosService + 1000 * cost::kDosTransferPerByte);
}

struct ErrorCase {
  const char* name;
  std::function<DosError(Dos&)> call;
  DosError expected;
};

// DosTest is already a GoogleTest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DosFileErrors : public DosTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DosFileErrors, AreTheOnesDosGives) {
  WriteHostFile("EXISTS.TXT", "x");
  std::filesystem::create_directories(dir_ / "DIR");
  Machine m(Settings());
  EXPECT_EQ(GetParam().call(m.Dos()), GetParam().expected);
}

// Access 0 is read only and 1 write only. The error of the open itself is not passed on, so rows
// rely on EXISTS.TXT having been written by the test body.
std::uint16_t OpenExisting(Dos& dos, std::uint8_t access) {
  return dos.Open("EXISTS.TXT", access).value;
}

// A missing last part gives file not found, while a directory part that is missing, or is a file
// as in EXISTS.TXT\X, gives path not found. Each row runs on a new machine and directory, so no
// row sees another's handles or files.
INSTANTIATE_TEST_SUITE_P(
    Table, DosFileErrors,
    ::testing::Values(
        ErrorCase{"OpenMissingFile", [](Dos& d) { return d.Open("NONE.TXT", 0).error; },
                  DosError::kFileNotFound},
        ErrorCase{"OpenInMissingDirectory",
                  [](Dos& d) { return d.Open("NODIR\\EXISTS.TXT", 0).error; },
                  DosError::kPathNotFound},
        ErrorCase{"OpenThroughAFile", [](Dos& d) { return d.Open("EXISTS.TXT\\X", 0).error; },
                  DosError::kPathNotFound},
        ErrorCase{"OpenADirectory", [](Dos& d) { return d.Open("DIR", 0).error; },
                  DosError::kAccessDenied},
        ErrorCase{"OpenAnEmptyName", [](Dos& d) { return d.Open("", 0).error; },
                  DosError::kFileNotFound},
        ErrorCase{"OpenWithUnknownAccess", [](Dos& d) { return d.Open("EXISTS.TXT", 3).error; },
                  DosError::kInvalidAccess},
        ErrorCase{"CreateInMissingDirectory", [](Dos& d) { return d.Create("NODIR\\N.TXT").error; },
                  DosError::kPathNotFound},
        ErrorCase{"CreateOverADirectory", [](Dos& d) { return d.Create("DIR").error; },
                  DosError::kAccessDenied},
        ErrorCase{"WriteToReadOnlyHandle",
                  [](Dos& d) { return d.Write(OpenExisting(d, 0), testing::Bytes("y")).error; },
                  DosError::kAccessDenied},
        ErrorCase{"ReadFromWriteOnlyHandle",
                  [](Dos& d) {
                    std::array<std::uint8_t, 1> b{};
                    return d.Read(OpenExisting(d, 1), b).error;
                  },
                  DosError::kAccessDenied},
        ErrorCase{"ReadUnopenedHandle",
                  [](Dos& d) {
                    std::array<std::uint8_t, 1> b{};
                    // Handle 7 lies within the table but is free, while 20 in the next row is the
                    // first number past it; both give the same error.
                    return d.Read(7, b).error;
                  },
                  DosError::kInvalidHandle},
        ErrorCase{"WriteHandleBeyondTheTable",
                  [](Dos& d) { return d.Write(20, testing::Bytes("y")).error; },
                  DosError::kInvalidHandle},
        ErrorCase{"CloseTwice",
                  [](Dos& d) {
                    const std::uint16_t h = OpenExisting(d, 0);
                    d.Close(h);
                    // The first Close has freed the entry, so the second finds no open file behind
                    // the number.
                    return d.Close(h);
                  },
                  DosError::kInvalidHandle},
        ErrorCase{"SeekWithUnknownOrigin",
                  [](Dos& d) { return d.Seek(OpenExisting(d, 0), 0, 3).error; },
                  DosError::kInvalidFunction}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
}  // namespace platform
