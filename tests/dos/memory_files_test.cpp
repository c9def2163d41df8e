// Files served from memory: read through the DOS file functions like host files, read-only,
// and found by the names DOS would find a host file by.
#include <array>
#include <string>
#include <vector>

#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using testing::DosTest;

// The text is twenty bytes long, and the seek tests count on it: "book" is the last four bytes,
// from position 16 on.
std::vector<std::uint8_t> Book() {
  const std::string text = "MZ and then the book";
  return {text.begin(), text.end()};
}

class DosMemoryFiles : public DosTest {};

TEST_F(DosMemoryFiles, ReadAndSeekAsAHostFileWouldWithoutTouchingTheDisk) {
  Machine m(Settings());
  Dos& dos = m.Dos();
  dos.ServeFromMemory("BOOK.EXE", Book());
  const auto opened = dos.Open("BOOK.EXE", 0);
  ASSERT_TRUE(opened.Ok());
  std::array<std::uint8_t, 8> eight{};
  ASSERT_EQ(dos.Read(opened.value, eight).value, 8);
  EXPECT_EQ(std::string(eight.begin(), eight.end()), "MZ and t");
  EXPECT_EQ(dos.Seek(opened.value, 0, 2).value, 20u);
  EXPECT_EQ(dos.Seek(opened.value, -4, 1).value, 16u);
  ASSERT_EQ(dos.Read(opened.value, eight).value, 4) << "a read at the end gives what is left";
  EXPECT_EQ(std::string(eight.begin(), eight.begin() + 4), "book");
  EXPECT_EQ(dos.Read(opened.value, eight).value, 0);
  EXPECT_EQ(dos.Seek(opened.value, -30, 2).value, 0xFFFFFFF6u);
  EXPECT_EQ(dos.Read(opened.value, eight).value, 0) << "a wrapped position is far past the end";
  EXPECT_EQ(dos.Close(opened.value), DosError::kNone);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(DosMemoryFiles, AreFoundWhateverTheDriveSlashesAndLetterCase) {
  Machine m(Settings());
  Dos& dos = m.Dos();
  dos.ServeFromMemory("C:\\Books\\Guide.exe", Book());
  for (const char* name : {"C:\\BOOKS\\GUIDE.EXE", "/books/guide.exe", "\\Books\\.\\GUIDE.exe"}) {
    const auto opened = dos.Open(name, 0);
    EXPECT_TRUE(opened.Ok()) << name;
    dos.Close(opened.value);
  }
  EXPECT_EQ(dos.Open("C:\\BOOKS\\OTHER.EXE", 0).error, DosError::kPathNotFound);
}

TEST_F(DosMemoryFiles, AreReadOnlyAndShadowAHostFileOfTheSameName) {
  WriteHostFile("BOOK.EXE", "the host's bytes");
  Machine m(Settings());
  Dos& dos = m.Dos();
  dos.ServeFromMemory("BOOK.EXE", Book());
  EXPECT_EQ(dos.Open("BOOK.EXE", 1).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Open("BOOK.EXE", 2).error, DosError::kAccessDenied);
  EXPECT_EQ(dos.Create("BOOK.EXE").error, DosError::kAccessDenied);
  const auto opened = dos.Open("BOOK.EXE", 0);
  ASSERT_TRUE(opened.Ok());
  const std::array<std::uint8_t, 2> two = {'x', 'y'};
  EXPECT_EQ(dos.Write(opened.value, two).error, DosError::kAccessDenied);
  std::array<std::uint8_t, 2> first{};
  ASSERT_EQ(dos.Read(opened.value, first).value, 2);
  EXPECT_EQ(std::string(first.begin(), first.end()), "MZ");
  EXPECT_EQ(ReadHostFile("BOOK.EXE"), "the host's bytes");
}

TEST_F(DosMemoryFiles, AHandleKeepsItsBytesWhenThePathIsServedAgainAndAResetForgetsThem) {
  Machine m(Settings());
  Dos& dos = m.Dos();
  dos.ServeFromMemory("BOOK.EXE", Book());
  const std::uint16_t oldHandle = dos.Open("BOOK.EXE", 0).value;
  dos.ServeFromMemory("BOOK.EXE", {'N', 'E', 'W'});
  std::array<std::uint8_t, 2> two{};
  ASSERT_EQ(dos.Read(oldHandle, two).value, 2);
  EXPECT_EQ(std::string(two.begin(), two.end()), "MZ");
  const std::uint16_t newHandle = dos.Open("BOOK.EXE", 0).value;
  ASSERT_EQ(dos.Read(newHandle, two).value, 2);
  EXPECT_EQ(std::string(two.begin(), two.end()), "NE");
  m.Reset();
  EXPECT_EQ(m.Dos().Open("BOOK.EXE", 0).error, DosError::kFileNotFound);
}

}  // namespace
}  // namespace platform
