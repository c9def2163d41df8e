#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using testing::DosTest;

// What a child program saw of DOS while it ran.
struct ChildView {
  std::uint16_t psp = 0;
  std::uint16_t parentField = 0;
  std::string tail;
  std::string pathVariable;
  std::string ownPath;
};

// The path behind the environment strings of the running program.
std::string OwnPath(Machine& m) {
  const std::uint16_t env = m.Memory().Read16(m.Dos().PspSegment(), 0x2C);
  std::uint32_t at = Memory::Linear(env, 0);
  while (m.Memory().Read8(at) != 0 || m.Memory().Read8(at + 1) != 0) ++at;
  at += 4;
  std::string path;
  while (const std::uint8_t c = m.Memory().Read8(at++)) path += static_cast<char>(c);
  return path;
}

class DosExec : public DosTest {
 protected:
  MachineSettings ExecSettings() const {
    MachineSettings settings = Settings();
    settings.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\BIN"};
    settings.programPath = "C:\\BOOK\\MARQELOT.EXE";
    return settings;
  }
};

TEST_F(DosExec, ARegisteredChildRunsWithItsOwnPspEnvironmentAndPathAndReportsItsStatus) {
  WriteHostFile("BIN/CHILD.EXE", "image");
  Machine m(ExecSettings());
  Dos& dos = m.Dos();
  ChildView seen;
  dos.RegisterProgram("CHILD.EXE", [&seen](Machine& child) {
    Dos& d = child.Dos();
    seen.psp = d.PspSegment();
    seen.parentField = child.Memory().Read16(seen.psp, 0x16);
    seen.tail = std::string(d.CommandTail());
    seen.pathVariable = d.GetEnvironment("PATH");
    seen.ownPath = OwnPath(child);
    d.Terminate(7);
  });
  const std::uint16_t parentPsp = dos.PspSegment();
  EXPECT_EQ(dos.Exec("BIN\\CHILD.EXE", " /C DIR"), DosError::kNone);
  EXPECT_NE(seen.psp, parentPsp);
  EXPECT_EQ(seen.parentField, parentPsp);
  EXPECT_EQ(seen.tail, " /C DIR");
  EXPECT_EQ(seen.pathVariable, "C:\\BIN");
  std::string dosName = "C:" + (dir_ / "BIN" / "CHILD.EXE").string();
  std::replace(dosName.begin(), dosName.end(), '/', '\\');
  EXPECT_EQ(seen.ownPath, dosName);
  EXPECT_EQ(dos.ChildStatus(), 0x0007);
  EXPECT_EQ(dos.ChildStatus(), 0x0000) << "cleared once read";
  EXPECT_EQ(dos.PspSegment(), parentPsp);
  EXPECT_EQ(OwnPath(m), "C:\\BOOK\\MARQELOT.EXE") << "the parent's block is untouched";
}

TEST_F(DosExec, TheChildFindsItsOwnFileByThePathDosGaveIt) {
  WriteHostFile("BIN/SELF.EXE", "MZ-self");
  Machine m(ExecSettings());
  std::string contents;
  m.Dos().RegisterProgram("self.exe", [&contents](Machine& child) {
    const auto h = child.Dos().Open(OwnPath(child), 0);
    ASSERT_TRUE(h.Ok());
    std::array<std::uint8_t, 16> buffer{};
    const auto got = child.Dos().Read(h.value, buffer);
    contents.assign(buffer.begin(), buffer.begin() + got.value);
  });
  EXPECT_EQ(m.Dos().Exec("c:bin\\Self.Exe", ""), DosError::kNone);
  EXPECT_EQ(contents, "MZ-self");
  EXPECT_EQ(m.Dos().ChildStatus(), 0x0000) << "an entry that returns ends with code 0";
}

TEST_F(DosExec, AChildRunsWithItsOwnPacingAndItsParentsComesBackHoweverItEnds) {
  WriteHostFile("BIN/TIMER.EXE", "image");
  WriteHostFile("BIN/VIEW.EXE", "image");
  MachineSettings settings = ExecSettings();
  settings.pacing = Pacing::kResponsive;
  Machine m(settings);
  std::vector<Pacing> seen;
  m.Dos().RegisterProgram(
      "TIMER.EXE", [&seen](Machine& child) { seen.push_back(child.Pacing()); }, kDefaultImageBytes,
      Pacing::kExact);
  m.Dos().RegisterProgram(
      "VIEW.EXE",
      [&seen](Machine& child) {
        seen.push_back(child.Pacing());
        child.Dos().Exec("BIN\\TIMER.EXE", "");
        seen.push_back(child.Pacing());
        child.Dos().Terminate(2);
      },
      kDefaultImageBytes, Pacing::kResponsive);
  EXPECT_EQ(m.Pacing(), Pacing::kResponsive);
  ASSERT_EQ(m.Dos().Exec("BIN\\TIMER.EXE", ""), DosError::kNone);
  EXPECT_EQ(m.Pacing(), Pacing::kResponsive);
  m.SetPacing(Pacing::kExact);
  ASSERT_EQ(m.Dos().Exec("BIN\\VIEW.EXE", ""), DosError::kNone);
  EXPECT_EQ(m.Pacing(), Pacing::kExact) << "back after a child that ended by Terminate";
  EXPECT_EQ(seen, (std::vector<Pacing>{Pacing::kExact, Pacing::kResponsive, Pacing::kExact,
                                       Pacing::kResponsive}));
}

struct ExecErrorCase {
  const char* name;
  const char* path;
  DosError expected;
};

class DosExecErrors : public DosExec, public ::testing::WithParamInterface<ExecErrorCase> {};

TEST_P(DosExecErrors, AreTheOnesDosGives) {
  WriteHostFile("BIN/README.TXT", "text");
  WriteHostFile("BIN/CHILD.EXE", "image");
  std::filesystem::create_directories(dir_ / "BIN" / "PROG.EXE");
  Machine m(ExecSettings());
  bool ran = false;
  for (const char* name : {"CHILD.EXE", "MISSING.EXE", "README.TXT", "PROG.EXE"}) {
    m.Dos().RegisterProgram(name, [&ran](Machine&) { ran = true; });
  }
  m.Dos().RegisterProgram("OTHER.EXE", [&ran](Machine&) { ran = true; });
  EXPECT_EQ(m.Dos().Exec(GetParam().path, ""), GetParam().expected);
  EXPECT_FALSE(ran);
  EXPECT_EQ(m.Dos().ChildStatus(), 0);
}

// A missing last part is "file not found", while a missing directory on the way to it is "path not
// found". A file standing where a directory is needed, as in CHILD.EXE\X, counts as the latter.
INSTANTIATE_TEST_SUITE_P(
    Table, DosExecErrors,
    ::testing::Values(
        ExecErrorCase{"MissingFile", "BIN\\MISSING.EXE", DosError::kFileNotFound},
        ExecErrorCase{"MissingDirectory", "NOBIN\\CHILD.EXE", DosError::kPathNotFound},
        ExecErrorCase{"EmptyName", "", DosError::kFileNotFound},
        ExecErrorCase{"ADirectory", "BIN\\PROG.EXE", DosError::kAccessDenied},
        ExecErrorCase{"RegisteredButNoFile", "BIN\\OTHER.EXE", DosError::kFileNotFound},
        ExecErrorCase{"ThroughAFile", "BIN\\CHILD.EXE\\X", DosError::kPathNotFound}),
    [](const ::testing::TestParamInfo<ExecErrorCase>& info) { return info.param.name; });

// A file that is neither registered nor executable on the host: a DOS image is of a format
// this PC cannot run, anything else may not be executed.
TEST_F(DosExec, AFileFoundThatIsNoProgramIsRefused) {
  WriteHostFile("BIN/DATA.EXE", "not ours");
  WriteHostFile("BIN/OTHER.EXE", "MZ and a DOS image");
  Machine m(ExecSettings());
  EXPECT_EQ(m.Dos().Exec("BIN\\DATA.EXE", ""), DosError::kAccessDenied);
  EXPECT_EQ(m.Dos().Exec("BIN\\OTHER.EXE", ""), DosError::kBadFormat);
}

TEST_F(DosExec, AChildThatDoesNotFitTheHeapIsNotLoaded) {
  WriteHostFile("BIG.EXE", "image");
  MachineSettings settings = ExecSettings();
  settings.heapLimit = 100 * 1024;
  Machine m(settings);
  Dos& dos = m.Dos();
  bool ran = false;
  dos.RegisterProgram(
      "BIG.EXE", [&ran](Machine&) { ran = true; }, 60 * 1024);
  auto held = dos.Heap().Allocate(50 * 1024);
  ASSERT_TRUE(held);
  EXPECT_EQ(dos.Exec("BIG.EXE", ""), DosError::kNotEnoughMemory);
  EXPECT_FALSE(ran);
  held.reset();
  EXPECT_EQ(dos.Exec("BIG.EXE", ""), DosError::kNone);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dos.Heap().Used(), 0u) << "the child's image is given back";
}

TEST_F(DosExec, AChildSharesItsParentsOpenFilesAndItsOwnCloseAtItsEnd) {
  WriteHostFile("CHILD.EXE", "image");
  WriteHostFile("LOG.TXT", "");
  Machine m(ExecSettings());
  Dos& dos = m.Dos();
  const std::uint16_t log = dos.Open("LOG.TXT", 2).value;
  dos.Write(log, Bytes("parent|"));
  std::uint16_t childHandle = 0;
  dos.RegisterProgram("CHILD.EXE", [&](Machine& child) {
    child.Dos().Write(log, Bytes("child|"));
    childHandle = child.Dos().Open("LOG.TXT", 0).value;
  });
  ASSERT_EQ(dos.Exec("CHILD.EXE", ""), DosError::kNone);
  EXPECT_EQ(childHandle, log + 1);
  dos.Write(log, Bytes("parent again"));
  EXPECT_EQ(ReadHostFile("LOG.TXT"), "parent|child|parent again");
  std::array<std::uint8_t, 1> byte{};
  EXPECT_EQ(dos.Read(childHandle, byte).error, DosError::kInvalidHandle);
}

TEST_F(DosExec, AChildAbortedOnACriticalErrorEndsWithKindTwoAndItsHandlerIsRemoved) {
  WriteHostFile("CHILD.EXE", "image");
  Machine m(ExecSettings());
  Dos& dos = m.Dos();
  const Vector parentHandler = dos.GetVector(0x24);
  bool afterAbort = false;
  dos.RegisterProgram("CHILD.EXE", [&afterAbort](Machine& child) {
    child.Dos().SetVector(0x24, Vector("child.int24", [](Regs& r) { r.SetAl(2); }));
    child.Dos().Write(4, testing::Bytes("to a printer that is not there"));
    afterAbort = true;
  });
  ASSERT_EQ(dos.Exec("CHILD.EXE", ""), DosError::kNone);
  EXPECT_FALSE(afterAbort);
  EXPECT_EQ(dos.ChildStatus(), 0x0200);
  EXPECT_TRUE(dos.GetVector(0x24) == parentHandler);
}

TEST_F(DosExec, AChildEndedByCtrlCHasKindOneAndTheMachineGetsItsInterruptFlagBack) {
  WriteHostFile("CHILD.EXE", "image");
  Machine m(ExecSettings());
  testing::FakeConsoleBios bios(m);
  m.Dos().RegisterProgram("CHILD.EXE", [](Machine& child) {
    child.Cli();
    child.Dos().ReadKeyChecked();
  });
  bios.Type("\x03");
  ASSERT_EQ(m.Dos().Exec("CHILD.EXE", ""), DosError::kNone);
  EXPECT_EQ(m.Dos().ChildStatus(), 0x0100);
  EXPECT_TRUE(m.InterruptsEnabled());
}

TEST_F(DosExec, NestedChildrenUnwindOnlyToTheirOwnExecAndGiveTheirMemoryBack) {
  WriteHostFile("OUTER.EXE", "image");
  WriteHostFile("INNER.EXE", "image");
  Machine m(ExecSettings());
  Dos& dos = m.Dos();
  std::vector<std::string> trace;
  std::uint16_t innerPspFirst = 0, innerPspSecond = 0;
  dos.RegisterProgram("INNER.EXE", [&](Machine& child) {
    (innerPspFirst ? innerPspSecond : innerPspFirst) = child.Dos().PspSegment();
    trace.push_back("inner");
    child.Dos().Terminate(2);
  });
  dos.RegisterProgram("OUTER.EXE", [&](Machine& child) {
    for (int i = 0; i < 2; ++i) {
      child.Dos().Exec("INNER.EXE", "");
      trace.push_back("outer got " + std::to_string(child.Dos().ChildStatus()));
    }
    child.Dos().Terminate(1);
  });
  ASSERT_EQ(dos.Exec("OUTER.EXE", ""), DosError::kNone);
  EXPECT_EQ(dos.ChildStatus(), 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner", "outer got 2", "inner", "outer got 2"}));
  EXPECT_EQ(innerPspFirst, innerPspSecond);
}

TEST_F(DosExec, ExitProceduresRunLastRegisteredFirstEachOnceAndOnlyTheEndingProgramsOwn) {
  WriteHostFile("CHILD.EXE", "image");
  Machine m(ExecSettings());
  Dos& dos = m.Dos();
  std::vector<std::string> trace;
  dos.AddExitProcedure([&] { trace.push_back("parent 1"); });
  dos.RegisterProgram("CHILD.EXE", [&trace](Machine& child) {
    Dos& d = child.Dos();
    d.AddExitProcedure([&] { trace.push_back("child 1"); });
    // One that ends the program itself, with another code: the rest still run, once.
    d.AddExitProcedure([&trace, &d] {
      trace.push_back("child 2");
      d.Terminate(9);
    });
    d.AddExitProcedure([&] { trace.push_back("child 3"); });
    d.Terminate(4);
  });
  ASSERT_EQ(dos.Exec("CHILD.EXE", ""), DosError::kNone);
  EXPECT_EQ(trace, (std::vector<std::string>{"child 3", "child 2", "child 1"}));
  EXPECT_EQ(dos.ChildStatus(), 9);
  dos.AddExitProcedure([&] { trace.push_back("parent 2"); });
  try {
    dos.Terminate(5);
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, 5);
    EXPECT_EQ(end.kind, 0);
  }
  EXPECT_EQ(trace,
            (std::vector<std::string>{"child 3", "child 2", "child 1", "parent 2", "parent 1"}));
}

TEST_F(DosExec, AProgramEndedByTerminateHandsItsCodeToTheHeadlessSession) {
  WriteHostFile("CHILD.EXE", "image");
  Machine m(ExecSettings());
  HeadlessFrontend frontend;
  m.Dos().RegisterProgram("CHILD.EXE", [](Machine& child) { child.Dos().Terminate(3); });
  HeadlessSession session(m, frontend, [](Machine& machine) {
    machine.Dos().Exec("CHILD.EXE", "");
    machine.Dos().Terminate(static_cast<std::uint8_t>(40 + machine.Dos().ChildStatus()));
  });
  session.RunToEnd();
  EXPECT_EQ(session.ExitCode(), 43);
}

}  // namespace
}  // namespace platform
