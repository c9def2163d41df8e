#include <string>
#include <vector>

#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using namespace std::string_literals;

MachineSettings BookSettings(int dosVersion, std::vector<std::string> environment) {
  MachineSettings settings;
  settings.dosVersion = dosVersion;
  settings.environment = std::move(environment);
  settings.programPath = "C:\\BOOK\\MARQELOT.EXE";
  settings.commandTail = " /CGA";
  return settings;
}

std::uint16_t EnvironmentSegment(Machine& m) {
  return m.Memory().Read16(m.Dos().PspSegment(), 0x2C);
}

std::string BlockBytes(Machine& m, std::uint16_t segment, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes += static_cast<char>(m.Memory().Read8(Memory::Linear(segment, 0) + i));
  }
  return bytes;
}

// The program's own path as a program finds it: the double NUL within the size that the
// memory control block gives (plus two bytes), the word behind it, then the path.
std::string ProgramPathBehindEnvironment(Machine& m) {
  const std::uint16_t segment = EnvironmentSegment(m);
  const std::size_t size = m.Memory().Read16(static_cast<std::uint16_t>(segment - 1), 3) * 16u;
  const std::string block = BlockBytes(m, segment, size + 2);
  const std::size_t end = block.find("\0\0"s);
  if (end == std::string::npos) return "";
  const std::size_t start = end + 4;
  return block.substr(start, block.find('\0', start) - start);
}

// The block as DOS lays it, padded with zeros to whole paragraphs.
std::string Padded(std::string block) {
  // Rounds up and leaves whole paragraphs alone: the 28 bytes of the A=1 case become 32, and the
  // control block must then say 2.
  block.resize((block.size() + 15) / 16 * 16, '\0');
  return block;
}

struct LayoutCase {
  const char* name;
  int dosVersion;
  std::vector<std::string> environment;
  std::string expected;
};

class EnvironmentLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(EnvironmentLayout, IsTheBlockDosBuildsInAParagraphWithItsControlBlockBelow) {
  const LayoutCase& c = GetParam();
  Machine m(BookSettings(c.dosVersion, c.environment));
  const std::uint16_t segment = EnvironmentSegment(m);
  EXPECT_EQ(BlockBytes(m, segment, c.expected.size()), c.expected);
  const std::uint16_t mcb = segment - 1;
  EXPECT_EQ(m.Memory().Read8(mcb, 0), 'M');
  EXPECT_EQ(m.Memory().Read16(mcb, 1), m.Dos().PspSegment()) << "owned by the program";
  EXPECT_EQ(m.Memory().Read16(mcb, 3), c.expected.size() / 16);
}

// The s suffix is needed, because without it each string would end at its first NUL. With
// variables the list closes with two NULs, the end of the last string and an empty one; without
// any, a single NUL stands before the count word.
INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentLayout,
    ::testing::Values(
        LayoutCase{
            "Dos330",
            330,
            {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"},
            Padded("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0\0\x01\0C:\\BOOK\\MARQELOT.EXE\0"s)},
        LayoutCase{"Dos300", 300, {"A=1"}, Padded("A=1\0\0\x01\0C:\\BOOK\\MARQELOT.EXE\0"s)},
        LayoutCase{"Dos211NoCountNoPath",
                   211,
                   {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"},
                   Padded("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0\0"s)},
        LayoutCase{"NoVariablesIsOneNul", 622, {}, Padded("\0\x01\0C:\\BOOK\\MARQELOT.EXE\0"s)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(DosEnvironment, TheProgramFindsItsPathThroughTheControlBlockSizeFromDos3On) {
  Machine dos3(BookSettings(330, {"PATH=C:\\DOS"}));
  EXPECT_EQ(ProgramPathBehindEnvironment(dos3), "C:\\BOOK\\MARQELOT.EXE");
  Machine dos2(BookSettings(211, {"PATH=C:\\DOS"}));
  EXPECT_EQ(ProgramPathBehindEnvironment(dos2), "");
}

TEST(DosEnvironment, VariablesAreReadFromTheBlockInMemory) {
  Machine m(BookSettings(622, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;D:\\TOOLS", "X="}));
  Dos& dos = m.Dos();
  EXPECT_EQ(dos.GetEnvironment("PATH"), "C:\\DOS;D:\\TOOLS");
  EXPECT_EQ(dos.GetEnvironment("path"), "C:\\DOS;D:\\TOOLS");
  EXPECT_EQ(dos.GetEnvironment("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(dos.GetEnvironment("PAT"), "");
  EXPECT_EQ(dos.GetEnvironment("X"), "");
  EXPECT_EQ(dos.GetEnvironment("NONE"), "");
  EXPECT_EQ(dos.GetEnvironment("C:\\BOOK\\MARQELOT.EXE"), "") << "the path is no variable";
  m.PokeByte(EnvironmentSegment(m), 0, 'K');  // a program may change its own block
  EXPECT_EQ(dos.GetEnvironment("KOMSPEC"), "C:\\COMMAND.COM");
}

TEST(DosEnvironment, AVariableRunningPastTheBlockIsNotRead) {
  Machine m(BookSettings(211, {"PATH=C:\\DOS"}));
  const std::uint16_t segment = EnvironmentSegment(m);
  for (std::uint16_t i = 0; i < 16; ++i) m.PokeByte(segment, i, 'A');  // no NUL left
  EXPECT_EQ(m.Dos().GetEnvironment("PATH"), "");
}

TEST(DosPsp, HoldsTheCommandTailAtItsOffsetAndTheEnvironmentSegmentAt2Ch) {
  Machine m(BookSettings(622, {"A=1"}));
  const std::uint16_t psp = m.Dos().PspSegment();
  EXPECT_EQ(psp, 0x0800);
  EXPECT_EQ(m.Memory().Read8(psp, 0), 0xCD) << "INT 20h";
  EXPECT_EQ(m.Memory().Read8(psp, 1), 0x20);
  EXPECT_EQ(m.Memory().Read16(psp, 2), 0xA000);
  EXPECT_EQ(m.Memory().Read8(psp, 0x80), 5);
  EXPECT_EQ(BlockBytes(m, psp + 8, 7), "\x05 /CGA\r"s);
  EXPECT_EQ(m.Dos().CommandTail(), " /CGA");
  EXPECT_GT(EnvironmentSegment(m), psp);
}

TEST(DosPsp, ATailLongerThanThePspHoldsIsCut) {
  MachineSettings settings;
  settings.commandTail = std::string(200, 'x');
  Machine m(settings);
  EXPECT_EQ(m.Dos().CommandTail().size(), 126u);
  EXPECT_EQ(m.Memory().Read8(m.Dos().PspSegment(), 0x80), 126);
  EXPECT_EQ(m.Memory().Read8(m.Dos().PspSegment(), 0xFF), 0x0D);
}

}  // namespace
}  // namespace platform
