/*
 * Checks which paths name a character device, how an int 24h answer is narrowed to what is
 * allowed, and where bytes written to a port end up. A port listed in the settings without a host
 * path keeps its bytes for DeviceOutput, and one with a path appends to that file. A printer that
 * is not listed, or whose file cannot be written, is not ready, and the write goes to int 24h. The
 * answer in AL then makes the write count as done, run again, fail or end the program.
 */
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "tests/dos/dos_test_support.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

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
  // The empty entry counts as a plugged-in port without a host file; with no entry at all the
  // printer would be not ready.
  settings.devices["LPT1"] = {};
  Machine m(settings);
  Dos& dos = m.dos();
  const auto prn = dos.Create("PRN");
  ASSERT_TRUE(prn.ok());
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
  Dos& dos = m.dos();
  for (const char* name : {"COM2", "C:\\ANY\\com2:"}) {
    const auto h = dos.Open(name, 1);
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(dos.Write(h.value, Bytes("new|")).value, 4);
    dos.Close(h.value);
  }
  // Read while the machine still lives, so the bytes must have reached the host file by the time
  // Close returns.
  EXPECT_EQ(ReadHostFile("com2.out"), "old|new|new|");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ANY"));
}

TEST_F(DosDevices, ASettingMayNameThePortByAnyOfItsNames) {
  MachineSettings settings = Settings();
  settings.devices["prn"] = {};
  settings.devices["AUX:"] = {};
  Machine m(settings);
  // Handles 4 and 3 are open from the start on PRN and AUX, so the two settings must land on LPT1
  // and COM1.
  m.dos().Write(4, Bytes("to the printer"));
  m.dos().Write(3, Bytes("to the line"));
  EXPECT_EQ(m.dos().DeviceOutput("LPT1"), "to the printer");
  EXPECT_EQ(m.dos().DeviceOutput("COM1"), "to the line");
}

TEST_F(DosDevices, NulTakesEverythingAndGivesNothing) {
  Machine m(Settings());
  const std::uint16_t h = m.dos().Open("nul", 2).value;
  EXPECT_EQ(m.dos().Write(h, Bytes("gone")).value, 4);
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(m.dos().Read(h, buffer).value, 0);
}

// A printer nobody plugged in, and an int 24h handler that records its entries and gives
// the answers of a script (the last one repeated).
class NotReadyPrinter : public DosTest {
 protected:
  struct Entry {
    std::uint8_t ah;
    std::uint16_t di;
  };

  // Entry n gets answer n, and later ones the last: with {1, 1, 0} a fourth entry would get 0
  // again. The entry is recorded first, so the count is at least 1 when the index is taken;
  // answers must not be empty. A script should not end in retry, or a printer that stays not ready
  // would keep coming back here.
  void InstallHandler(Machine& m, std::vector<std::uint8_t> answers) {
    m.vectors().Set(0x24, Vector("test.int24", [this, answers](Regs& regs) {
                      entries.push_back({regs.ah(), regs.di});
                      regs.set_al(answers[std::min(entries.size(), answers.size()) - 1]);
                    }));
  }

  std::vector<Entry> entries;
};

TEST_F(NotReadyPrinter, IgnoreReturnsAsIfTheWriteWasDone) {
  Machine m(Settings());
  InstallHandler(m, {0});
  const auto written = m.dos().Write(4, Bytes("lost"));
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(written.value, 4);
  ASSERT_EQ(entries.size(), 1u);
  // A character device, a write, ignore, retry and fail allowed; "not ready".
  EXPECT_EQ(entries[0].ah, 0xB9);
  EXPECT_EQ(entries[0].di & 0xFF, 0x02);
  EXPECT_EQ(m.dos().DeviceOutput("PRN"), "");
}

TEST_F(NotReadyPrinter, RetryTriesTheWriteAgain) {
  Machine m(Settings());
  InstallHandler(m, {1, 1, 0});
  // Two retries and then ignore make three attempts, and the ignored one still reports its byte as
  // written.
  EXPECT_EQ(m.dos().Write(4, Bytes("x")).value, 1);
  EXPECT_EQ(entries.size(), 3u);
}

TEST_F(NotReadyPrinter, FailMakesTheWriteFail) {
  Machine m(Settings());
  InstallHandler(m, {3});
  // Opening the unplugged printer succeeds; that it is not ready comes up only at the write.
  const std::uint16_t h = m.dos().Open("LPT2", 1).value;
  const auto written = m.dos().Write(h, Bytes("x"));
  EXPECT_EQ(written.error, DosError::kAccessDenied);
  EXPECT_EQ(written.value, 0);
}

TEST_F(NotReadyPrinter, AbortEndsTheProgramWithKindTwo) {
  Machine m(Settings());
  InstallHandler(m, {2});
  try {
    m.dos().Write(4, Bytes("x"));
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.kind, 2);
  }
}

TEST_F(NotReadyPrinter, BelowDos3NoAnswerIsMarkedAllowedAndFailBecomesAbort) {
  MachineSettings settings = Settings();
  settings.dos_version = 211;
  Machine m(settings);
  InstallHandler(m, {3});
  EXPECT_THROW(m.dos().Write(4, Bytes("x")), ProgramExit);
  ASSERT_EQ(entries.size(), 1u);
  // This is B9h without the three allowed bits, 38h. Answer 3 is therefore refused, and as there
  // is no fail to fall back on it ends as abort.
  EXPECT_EQ(entries[0].ah, 0x81);
}

TEST_F(NotReadyPrinter, DosOwnHandlerFailsTheCall) {
  Machine m(Settings());
  EXPECT_EQ(m.dos().Write(4, Bytes("x")).error, DosError::kAccessDenied);
}

TEST_F(NotReadyPrinter, AHostFileThatCannotBeWrittenIsNotReadyEither) {
  MachineSettings settings = Settings();
  // The directory does not exist, so the file cannot be created. This must come out at the write
  // and not when the Machine is built.
  settings.devices["LPT1"] = {(dir_ / "no_such_dir" / "printer.out").string()};
  Machine m(settings);
  InstallHandler(m, {0});
  EXPECT_EQ(m.dos().Write(4, Bytes("x")).value, 1);
  EXPECT_EQ(entries.size(), 1u);
}

}  // namespace
}  // namespace platform
