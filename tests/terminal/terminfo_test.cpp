// Reading compiled terminfo descriptions: the format's two number sizes and its padding, the
// marks of a missing or cancelled capability, damaged files, and where descriptions are
// looked for.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal/terminal_capabilities.h"

namespace platform::terminal {
namespace {

namespace fs = std::filesystem;

void PutShort(std::string& out, int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out += static_cast<char>(bits & 0xff);
  out += static_cast<char>(bits >> 8);
}

// A compiled description as tic lays it out: header, names, flags, the pad to an even byte,
// numbers (16 or 32 bits), string offsets, string table.
struct EntryShape {
  bool longNumbers = false;
  std::string names = "test|a test terminal";
  int flags = 2;
  int numbers = 3;
  std::vector<int> offsets;  // one per string capability; -1 missing, -2 cancelled
  std::string table;
};

std::string Compile(const EntryShape& shape) {
  std::string out;
  PutShort(out, shape.longNumbers ? 01036 : 0432);
  const std::string names = shape.names + '\0';
  PutShort(out, static_cast<int>(names.size()));
  PutShort(out, shape.flags);
  PutShort(out, shape.numbers);
  PutShort(out, static_cast<int>(shape.offsets.size()));
  PutShort(out, static_cast<int>(shape.table.size()));
  out += names;
  out.append(static_cast<std::size_t>(shape.flags), '\1');
  if (out.size() % 2 != 0) out += '\0';
  for (int i = 0; i < shape.numbers; ++i) {
    PutShort(out, 80);
    if (shape.longNumbers) PutShort(out, 0);
  }
  for (const int offset : shape.offsets) PutShort(out, offset);
  out += shape.table;
  return out;
}

// Eleven string capabilities, the last being cup with the given offset; the table (21 bytes)
// holds clear's text at 0 and cup's at 4.
EntryShape WithCup(int cupOffset) {
  EntryShape shape;
  shape.offsets.assign(kCursorAddress, -1);
  shape.offsets[5] = 0;  // clear
  shape.offsets.push_back(cupOffset);
  shape.table = std::string("\x1b[H") + '\0' + "\x1b[%i%p1%d;%p2%dH" + '\0';
  return shape;
}

TEST(TerminfoEntry, FindsWhatTheStringOffsetsSay) {
  struct Case {
    const char* name;
    EntryShape shape;
    StringCapability cup;
  };
  EntryShape longNumbers = WithCup(4);
  longNumbers.longNumbers = true;
  EntryShape oddNames = WithCup(4);  // names and flags of odd length: one byte of padding
  oddNames.names = "odd";
  oddNames.flags = 4;
  EntryShape oddLong = oddNames;
  oddLong.longNumbers = true;
  EntryShape fewStrings = WithCup(4);
  fewStrings.offsets.resize(6);
  EntryShape unterminated = WithCup(4);
  unterminated.table.pop_back();
  const Case cases[] = {
      {"present", WithCup(4), StringCapability::kPresent},
      {"32-bit numbers", longNumbers, StringCapability::kPresent},
      {"padded", oddNames, StringCapability::kPresent},
      {"padded, 32-bit numbers", oddLong, StringCapability::kPresent},
      {"missing", WithCup(-1), StringCapability::kAbsent},
      {"cancelled", WithCup(-2), StringCapability::kAbsent},
      {"fewer strings than cup's index", fewStrings, StringCapability::kAbsent},
      {"offset past the table", WithCup(21), StringCapability::kDamaged},
      {"text without its end", unterminated, StringCapability::kDamaged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindStringCapability(Compile(c.shape), kCursorAddress), c.cup) << c.name;
  }
}

TEST(TerminfoEntry, ADamagedFileIsNoDescription) {
  const std::string good = Compile(WithCup(4));
  std::string badMagic = good;
  badMagic[0] = 0x1b;
  std::string negativeCount = good;
  negativeCount[6] = '\xff';
  negativeCount[7] = '\xff';
  const std::string cases[] = {"", good.substr(0, 11), good.substr(0, good.size() - 1), badMagic,
                               negativeCount};
  for (const std::string& entry : cases) {
    EXPECT_EQ(FindStringCapability(entry, kCursorAddress), StringCapability::kDamaged)
        << entry.size() << " bytes";
  }
}

class TerminfoFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("marqelot-terminfo-" + std::to_string(::getpid()));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return (root_ / name).string();
  }
  void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << bytes;
  }

  fs::path root_;
};

TEST_F(TerminfoFiles, TheFirstDirectoryThatHoldsTheNameDecides) {
  const std::string first = Dir("first"), second = Dir("second");
  Put("second/v/vt-test", Compile(WithCup(4)));
  Put("first/v/vt-test", Compile(WithCup(-1)));
  EXPECT_EQ(*TerminalUnfitReason("vt-test", {first, second}),
            "le terminal « vt-test » ne sait pas placer le curseur");
  EXPECT_FALSE(TerminalUnfitReason("vt-test", {second, first}).has_value());
  // The layout that names the folder by the letter's code in hex.
  Put("hex/76/vt-test", Compile(WithCup(4)));
  EXPECT_FALSE(TerminalUnfitReason("vt-test", {Dir("hex")}).has_value());
  EXPECT_EQ(*TerminalUnfitReason("vt-other", {first, second, Dir("hex")}),
            "terminal « vt-other » inconnu de terminfo");
  Put("first/d/damaged", Compile(WithCup(4)).substr(0, 20));
  EXPECT_EQ(*TerminalUnfitReason("damaged", {first}), "terminal « damaged » inconnu de terminfo");
}

TEST_F(TerminfoFiles, NothingButASmallFileUnderTheDirectoryIsRead) {
  const std::string dir = Dir("db");
  Put("db/i/inside", Compile(WithCup(4)));
  Put("outside", Compile(WithCup(4)));
  // A name with a slash could reach any file ("db/./../outside" is there): it names no
  // terminal.
  EXPECT_FALSE(ReadTerminfoEntry("../outside", {dir}).has_value());
  EXPECT_TRUE(ReadTerminfoEntry("inside", {dir}).has_value());
  // A folder in the entry's place, and a file larger than any description.
  fs::create_directories(root_ / "db/f/folder");
  EXPECT_FALSE(ReadTerminfoEntry("folder", {dir}).has_value());
  Put("db/h/huge", std::string(32769, 'x'));
  EXPECT_FALSE(ReadTerminfoEntry("huge", {dir}).has_value());
  Put("db/e/exact", std::string(32768, 'x'));
  EXPECT_EQ(ReadTerminfoEntry("exact", {dir})->size(), 32768u);
}

TEST(TerminfoDirectories, FollowTheVariablesThenTheSystem) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                           "/usr/lib/terminfo"};
  auto withSystem = [&](std::vector<std::string> first) {
    first.insert(first.end(), system.begin(), system.end());
    return first;
  };
  EXPECT_EQ(TerminfoDirectories(nullptr, nullptr, nullptr), system);
  EXPECT_EQ(TerminfoDirectories("", "", ""), system);
  EXPECT_EQ(TerminfoDirectories("/t", "/home/u", nullptr), withSystem({"/t", "/home/u/.terminfo"}));
  // An empty member of TERMINFO_DIRS stands for the system's usual place.
  EXPECT_EQ(TerminfoDirectories(nullptr, nullptr, "/a::/b:"),
            withSystem({"/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"}));
}

}  // namespace
}  // namespace platform::terminal
