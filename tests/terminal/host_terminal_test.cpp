// What the frontend asks of the host before it takes a terminal: the encoding the locale's
// name gives, and whether the terminal's terminfo description says it can place the cursor.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/terminal/host_locale.h"
#include "platform/terminal/terminal_capabilities.h"

namespace platform::terminal {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HostLocale, ReadsTheCodesetOfTheLocaleName) {
  struct Case {
    const char* name;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", true},
      {"fr_FR.UTF-8", true},
      {"en_US.utf8", true},
      {"de_DE.UTF-8@euro", true},
      {"UTF-8", true},
      {"xx_YY.Utf_8", true},
      {"C", false},
      {"POSIX", false},
      {"", false},
      {"fr_FR", false},
      {"fr_FR.ISO-8859-15", false},
      {"en_US.UTF-16", false},
      {"fr_FR@euro", false},
      {"utf8.fr", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleNameIsUtf8(c.name), c.utf8) << c.name;
}

TEST(HostLocale, IsTheInstalledLocaleTheVariablesSelect) {
  ScopedEnv ctype("LC_CTYPE", nullptr);
  {
    ScopedEnv all("LC_ALL", "C.UTF-8");
    ScopedEnv lang("LANG", "C");
    EXPECT_TRUE(HostLocaleIsUtf8());
  }
  {
    // LC_ALL wins over LANG, as the C library reads them.
    ScopedEnv lang("LANG", "C.UTF-8");
    ScopedEnv all("LC_ALL", "C");
    EXPECT_FALSE(HostLocaleIsUtf8());
  }
  {
    // An empty variable counts as unset.
    ScopedEnv all("LC_ALL", "");
    ScopedEnv inner("LC_CTYPE", "C.UTF-8");
    ScopedEnv lang("LANG", "C");
    EXPECT_TRUE(HostLocaleIsUtf8());
  }
  {
    // A locale named UTF-8 that is not installed is the C locale, as the C library has it.
    ScopedEnv all("LC_ALL", "xx_XX.UTF-8");
    EXPECT_FALSE(HostLocaleIsUtf8());
    EXPECT_TRUE(CodesetIsAscii(HostLocaleCodeset()));
  }
  {
    ScopedEnv all("LC_ALL", "C.UTF-8");
    EXPECT_FALSE(CodesetIsAscii(HostLocaleCodeset()));
  }
  {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", nullptr);
    EXPECT_FALSE(HostLocaleIsUtf8());
  }
}

TEST(HostLocale, TextKeepsItsUtf8OrLosesItsAccents) {
  const std::string text = "Échap « à » 80 × 25 ↑ é\xff!";
  EXPECT_EQ(TextForLocale(text, true), text);
  EXPECT_EQ(TextForLocale(text, false), "Echap \" a \" 80 x 25 ^ e?!");
  // A euro sign is one unknown character; a cut sequence, one per byte.
  EXPECT_EQ(TextForLocale("\xe2\x82\xac \xe2\x82", false), "? ??");
}

struct TermCase {
  const char* name;
  const char* term;            // nullptr: TERM unset
  const char* reasonContains;  // nullptr: usable
};

void PrintTo(const TermCase& c, std::ostream* os) {
  *os << c.name;
}

class TermTable : public testing::TestWithParam<TermCase> {};

TEST_P(TermTable, IsUsableWhenTerminfoCanPlaceTheCursor) {
  const TermCase& c = GetParam();
  const std::optional<std::string> reason = TerminalUnfitReason(c.term);
  if (c.reasonContains == nullptr) {
    EXPECT_FALSE(reason.has_value()) << *reason;
  } else {
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find(c.reasonContains), std::string::npos) << *reason;
    EXPECT_EQ(reason->find('\n'), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TermTable,
    testing::Values(TermCase{"Xterm", "xterm-256color", nullptr},
                    TermCase{"Tmux", "tmux-256color", nullptr},
                    TermCase{"LinuxConsole", "linux", nullptr},
                    TermCase{"Dumb", "dumb", "« dumb » ne sait pas placer le curseur"},
                    TermCase{"Unknown", "no-such-terminal", "« no-such-terminal » inconnu"},
                    TermCase{"Empty", "", "TERM n'est pas défini"},
                    TermCase{"Unset", nullptr, "TERM n'est pas défini"}),
    [](const testing::TestParamInfo<TermCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::terminal
