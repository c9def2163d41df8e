// What a DOS name may reach on the host: regular files and directories, never a device, FIFO,
// socket or a file of the kernel's, and no host file at all for a name DOS cannot parse.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_host_files.h"
#include "platform/dos/dos_names.h"
#include "tests/dos/dos_test_support.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::DosTest;

// ---- the pure decisions ----

struct InvalidNameCase {
  std::string name;
  bool invalid;
};

class InvalidDosNames : public ::testing::TestWithParam<InvalidNameCase> {};

TEST_P(InvalidDosNames, AreThoseWithControlBytesOrTheCharactersDosRefuses) {
  EXPECT_EQ(IsInvalidDosName(GetParam().name), GetParam().invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidDosNames,
    ::testing::Values(InvalidNameCase{"A\x1B[2J.TXT", true}, InvalidNameCase{"A\aB.TXT", true},
                      InvalidNameCase{"A\tB.TXT", true}, InvalidNameCase{"A\nB", true},
                      InvalidNameCase{std::string("A\0B", 3), true},
                      InvalidNameCase{"C:\\D\x1F\\F.TXT", true}, InvalidNameCase{"A|B", true},
                      InvalidNameCase{"A?B", true}, InvalidNameCase{"*.*", true},
                      InvalidNameCase{"C:\\<\\F", true}, InvalidNameCase{"A>B", true},
                      InvalidNameCase{"\"A\"", true},
                      InvalidNameCase{"C:\\MY BOOKS\\A B.EXE", false},
                      InvalidNameCase{"A+B,C;D=E[F].TXT", false}, InvalidNameCase{"C:A.TXT", false},
                      InvalidNameCase{"PRN:", false}, InvalidNameCase{"\x82T\x82\xFF.TXT", false},
                      InvalidNameCase{"", false}),
    [](const auto& info) { return marqelot_test::RowName(info.index, info.param.name); });

struct TreeCase {
  const char* path;
  bool kernel;
};

class KernelTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(KernelTrees, AreDevProcAndSysAndWhatLiesInThem) {
  EXPECT_EQ(IsInKernelTree(GetParam().path), GetParam().kernel) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KernelTrees,
    ::testing::Values(TreeCase{"/dev", true}, TreeCase{"/dev/null", true},
                      TreeCase{"/proc/self/mem", true}, TreeCase{"/sys/kernel/x", true},
                      TreeCase{"/devices/null", false}, TreeCase{"/process", false},
                      TreeCase{"/system", false}, TreeCase{"/tmp/dev/null", false},
                      TreeCase{"dev/null", false}, TreeCase{"/", false}),
    [](const auto& info) { return marqelot_test::RowName(info.index, info.param.path); });

// ---- special files, through the DOS services ----

// Runs `work` in a child process that the alarm ends after a few seconds, and gives back the
// numbers it reported, or nothing when it did not finish: an open that waits for a FIFO's
// other end must fail the test, not hang the run.
std::optional<std::vector<int>> RunWithWatchdog(const std::function<std::vector<int>()>& work) {
  int report[2];
  if (::pipe(report) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(report[0]);
    ::alarm(5);
    const std::vector<int> results = work();
    const auto size = static_cast<ssize_t>(results.size() * sizeof(int));
    const bool sent = ::write(report[1], results.data(), static_cast<size_t>(size)) == size;
    ::_exit(sent ? 0 : 1);
  }
  ::close(report[1]);
  std::vector<int> results;
  int value = 0;
  while (::read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
    results.push_back(value);
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return results;
}

// What a directory holds: each name with its file type and, for a link, its target.
std::map<std::string, std::string> Listing(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const auto type = entry.symlink_status().type();
    std::string what = std::to_string(static_cast<int>(type));
    if (type == std::filesystem::file_type::symlink) {
      what += " -> " + std::filesystem::read_symlink(entry.path()).string();
    }
    entries[entry.path().filename().string()] = what;
  }
  return entries;
}

// A regular file of sysfs that no one may write, the first found in /sys/kernel; "" if none.
std::string ReadOnlySysfsFile() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/kernel", error)) {
    struct stat info {};
    const std::string name = entry.path().filename().string();
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & 0222) == 0 && !IsInvalidDosName(name)) {
      return "C:\\SYS\\KERNEL\\" + name;
    }
  }
  return "";
}

struct SpecialCase {
  const char* label;
  // The DOS name, "" when this host has no such file.
  std::function<std::string()> name;
};

void PrintTo(const SpecialCase& c, std::ostream* out) {
  *out << c.label;
}

// A temporary folder that holds a FIFO, a socket, and links to /dev/null, to the FIFO and into
// /proc.
class DosSpecialFiles : public DosTest, public ::testing::WithParamInterface<SpecialCase> {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir_ / "SOCKET").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    std::filesystem::create_symlink("/dev/null", dir_ / "TONULL");
    std::filesystem::create_symlink(dir_ / "PIPE", dir_ / "TOPIPE");
    std::filesystem::create_symlink("/proc/self/mem", dir_ / "TOMEM");
    std::filesystem::create_symlink("/proc/self", dir_ / "TOPROC");
  }
};

TEST_P(DosSpecialFiles, AreFilesThatAreNotThereForEveryServiceAndStayAsTheyWere) {
  const std::string name = GetParam().name();
  if (name.empty()) GTEST_SKIP() << "this host has no such file";
  const auto before = Listing(dir_);
  const MachineSettings settings = Settings();
  const auto results = RunWithWatchdog([&] {
    Machine m(settings);
    Dos& dos = m.Dos();
    bool ran = false;
    std::vector<int> errors;
    for (std::uint8_t access : {0, 1, 2}) {
      errors.push_back(static_cast<int>(dos.Open(name, access).error));
    }
    errors.push_back(static_cast<int>(dos.Create(name).error));
    errors.push_back(static_cast<int>(dos.Exec(name, "")));
    // A program registered under the file's name needs its file too.
    dos.RegisterProgram(HostPathFor(name, settings.currentDirectory).filename().string(),
                        [&ran](Machine&) { ran = true; });
    errors.push_back(static_cast<int>(dos.Exec(name, "")));
    errors.push_back(ran ? 1 : 0);
    return errors;
  });
  ASSERT_TRUE(results)
      << name
      << ": a service did not finish (it waited on the file) or its process ended abnormally";
  const int notFound = static_cast<int>(DosError::kFileNotFound);
  EXPECT_EQ(*results,
            (std::vector<int>{notFound, notFound, notFound, notFound, notFound, notFound, 0}))
      << name << ": open for reading, writing and both, create, exec, exec of a registered "
      << "program, whether the program ran";
  EXPECT_EQ(Listing(dir_), before) << name;
  EXPECT_EQ(std::filesystem::status(dir_ / "PIPE").type(), std::filesystem::file_type::fifo);
}

std::string IfExists(const char* host, const char* dosName) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(host, error)) ? dosName : "";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosSpecialFiles,
    ::testing::Values(
        SpecialCase{"DevNull", [] { return IfExists("/dev/null", "C:\\DEV\\NULL"); }},
        SpecialCase{"DevTty", [] { return IfExists("/dev/tty", "C:\\DEV\\TTY"); }},
        SpecialCase{"ProcEnviron",
                    [] { return IfExists("/proc/self/environ", "C:\\PROC\\SELF\\ENVIRON"); }},
        SpecialCase{"ProcMem", [] { return IfExists("/proc/self/mem", "C:\\PROC\\SELF\\MEM"); }},
        SpecialCase{"ProcStandardOutput",
                    [] { return IfExists("/proc/self/fd/1", "C:\\PROC\\SELF\\FD\\1"); }},
        SpecialCase{"SysfsFile", ReadOnlySysfsFile},
        SpecialCase{"DevDirectory", [] { return IfExists("/dev", "C:\\DEV"); }},
        SpecialCase{"Fifo", [] { return std::string("PIPE"); }},
        SpecialCase{"FifoAnyCase", [] { return std::string("c:pipe"); }},
        SpecialCase{"Socket", [] { return std::string("SOCKET"); }},
        SpecialCase{"LinkToDevNull", [] { return std::string("TONULL"); }},
        SpecialCase{"LinkToFifo", [] { return std::string("TOPIPE"); }},
        SpecialCase{"LinkToProcMem", [] { return std::string("TOMEM"); }},
        SpecialCase{"NewFileThroughALinkToProc", [] { return std::string("TOPROC\\NEW.TXT"); }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- names DOS cannot parse ----

class DosInvalidNames : public DosTest, public ::testing::WithParamInterface<char> {};

TEST_P(DosInvalidNames, AreRefusedWithoutLookingAtTheHost) {
  // A host file of that very name is there: the host may hold such names, DOS may not.
  const std::string name = std::string("A") + GetParam() + "B.TXT";
  WriteHostFile(name, "keep");
  const auto before = Listing(dir_);
  MachineSettings settings = Settings();
  Machine m(settings);
  Dos& dos = m.Dos();
  bool ran = false;
  dos.RegisterProgram(name, [&ran](Machine&) { ran = true; });
  EXPECT_EQ(dos.Open(name, 0).error, kInvalidNameError);
  EXPECT_EQ(dos.Open(name, 2).error, kInvalidNameError);
  EXPECT_EQ(dos.Create(name).error, kInvalidNameError);
  EXPECT_EQ(dos.Create(std::string("NEW") + GetParam() + ".TXT").error, kInvalidNameError);
  EXPECT_EQ(dos.Create(std::string("D") + GetParam() + "\\NEW.TXT").error, kInvalidNameError);
  EXPECT_EQ(dos.Exec(name, ""), kInvalidNameError);
  EXPECT_FALSE(ran);
  EXPECT_EQ(ReadHostFile(name), "keep");
  EXPECT_EQ(Listing(dir_), before) << "nothing created";
}

INSTANTIATE_TEST_SUITE_P(Table, DosInvalidNames,
                         ::testing::Values('\x1B', '\a', '\t', '|', '?', '*', '<', '>', '"'),
                         [](const auto& info) {
                           return "Byte" + std::to_string(static_cast<int>(info.param));
                         });

// ---- regular files stay as they were ----

struct RegularCase {
  const char* label;
  const char* dosName;
  const char* hostFile;  // the file the name reaches, in the temporary folder
  bool throughLink;      // the name is a link to the file
};

void PrintTo(const RegularCase& c, std::ostream* out) {
  *out << c.label;
}

class DosRegularFiles : public DosTest, public ::testing::WithParamInterface<RegularCase> {};

std::string ReadAll(Dos& dos, std::uint16_t handle) {
  std::string text;
  std::array<std::uint8_t, 64> chunk{};
  while (true) {
    const auto got = dos.Read(handle, chunk);
    if (!got.Ok() || got.value == 0) return text;
    text.append(chunk.begin(), chunk.begin() + got.value);
  }
}

TEST_P(DosRegularFiles, OpenAndCreateAsBefore) {
  const RegularCase& c = GetParam();
  WriteHostFile(c.hostFile, "old contents");
  if (c.throughLink) std::filesystem::create_symlink(dir_ / c.hostFile, dir_ / c.dosName);
  Machine m(Settings());
  Dos& dos = m.Dos();
  const auto opened = dos.Open(c.dosName, 2);
  ASSERT_TRUE(opened.Ok()) << static_cast<int>(opened.error);
  EXPECT_EQ(ReadAll(dos, opened.value), "old contents");
  EXPECT_EQ(dos.Write(opened.value, Bytes("|more")).value, 5) << "writes as it did";
  dos.Close(opened.value);
  EXPECT_EQ(ReadHostFile(c.hostFile), "old contents|more");

  const auto created = dos.Create(c.dosName);
  ASSERT_TRUE(created.Ok()) << static_cast<int>(created.error);
  EXPECT_EQ(dos.Write(created.value, Bytes("new")).value, 3);
  dos.Close(created.value);
  EXPECT_EQ(ReadHostFile(c.hostFile), "new") << "emptied, then written";
  if (c.throughLink) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / c.dosName));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosRegularFiles,
    ::testing::Values(RegularCase{"Plain", "DATA.TXT", "DATA.TXT", false},
                      RegularCase{"OtherCase", "data.txt", "Data.Txt", false},
                      RegularCase{"Link", "LINK.TXT", "TARGET.TXT", true},
                      RegularCase{"Blank", "MY FILE.TXT", "MY FILE.TXT", false},
                      RegularCase{"Plus", "A+B.TXT", "A+B.TXT", false},
                      RegularCase{"Punctuation", "A,B;C=[D].TXT", "A,B;C=[D].TXT", false},
                      RegularCase{"HighBytes", "\x82T\x82.TXT", "\x82T\x82.TXT", false},
                      RegularCase{"BlankInADirectory", "MY DIR\\A.TXT", "MY DIR/A.TXT", false}),
    [](const auto& info) { return std::string(info.param.label); });

class DosHostFiles : public DosTest {};

TEST_F(DosHostFiles, CreateMakesNewFilesWhoseNamesHoldBlanksAndPlus) {
  std::filesystem::create_directories(dir_ / "MY BOOKS+");
  Machine m(Settings());
  for (const char* name : {"NEW FILE.TXT", "A+B.TXT", "MY BOOKS+\\OUT.TXT"}) {
    const auto created = m.Dos().Create(name);
    ASSERT_TRUE(created.Ok()) << name;
    m.Dos().Write(created.value, Bytes("x"));
    m.Dos().Close(created.value);
  }
  EXPECT_EQ(ReadHostFile("NEW FILE.TXT"), "x");
  EXPECT_EQ(ReadHostFile("A+B.TXT"), "x");
  EXPECT_EQ(ReadHostFile("MY BOOKS+/OUT.TXT"), "x");
}

// A link that leads nowhere is not followed to create its target, which may be anywhere.
TEST_F(DosHostFiles, CreateThroughALinkThatLeadsNowhereCreatesNothing) {
  std::filesystem::create_directories(dir_ / "ELSEWHERE");
  std::filesystem::create_symlink(dir_ / "ELSEWHERE" / "TARGET.TXT", dir_ / "DANGLING");
  Machine m(Settings());
  EXPECT_EQ(m.Dos().Create("DANGLING").error, DosError::kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "ELSEWHERE"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "DANGLING"));
}

}  // namespace
}  // namespace platform
