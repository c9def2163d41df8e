// Convert: little-endian words from an open file, short reads at its end.
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "tests/viewer_low/low_fixture.h"

namespace viewer::testing {
namespace {

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() /
        ("viewer_low_convert_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
    // The explicit length 5 keeps the zero byte at index 3, where a plain C string would end. The
    // temporary stream closes with this statement, so the bytes are on disk before a test opens
    // the file.
    std::ofstream(directory_ / "WORDS.DAT", std::ios::binary)
        << std::string("\x34\x12\xFF\x00\xAB", 5);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  platform::MachineSettings Settings() const {
    platform::MachineSettings settings;
    settings.currentDirectory = directory_.string();
    return settings;
  }

  std::filesystem::path directory_;
};

TEST_F(ConvertTest, ReadsWordsLowByteFirstAndZeroAtTheEnd) {
  platform::Machine machine(Settings());
  Convert convert(machine);
  const auto file = machine.Dos().Open("WORDS.DAT", 0);
  ASSERT_TRUE(file.Ok());
  std::uint16_t value = convert.ReadFileWord(file.value);
  EXPECT_EQ(value, 0x1234);
  value = convert.ReadFileWord(file.value);
  EXPECT_EQ(value, 0x00FF);
  // One byte before the end: that byte, in the low half.
  value = convert.ReadFileWord(file.value);
  EXPECT_EQ(value, 0x00AB);
  EXPECT_EQ(machine.Dos().Seek(file.value, 0, 1).value, 5u);
  value = convert.ReadFileWord(file.value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(machine.Dos().Seek(file.value, 0, 1).value, 5u);
  machine.Dos().Close(file.value);
}

}  // namespace
}  // namespace viewer::testing
