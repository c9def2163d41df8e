#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/machine.h"
#include "platform/dos/dos.h"

namespace platform {
namespace {

// Reads keys through int 16h until "q"; ends with the number of other keys as its exit code.
void CountKeysUntilQ(Machine& machine, std::string& seen) {
  for (std::uint8_t count = 0;; ++count) {
    Regs regs;
    regs.ax = 0x0000;
    machine.Int(0x16, regs);
    if (regs.Al() == 'q') machine.Dos().Terminate(count);
    seen += static_cast<char>(regs.Al());
  }
}

KeyStroke Letter(char c) {
  return KeyStroke{static_cast<std::uint8_t>(c), 0x10, 0};
}

struct SessionFixture : ::testing::Test {
  Machine machine;
  HeadlessFrontend frontend;
  std::string seen;
  // Declared last because it refers to the members above; it is thus also destroyed first, while
  // they still exist.
  HeadlessSession session{machine, frontend, [this](Machine& m) { CountKeysUntilQ(m, seen); }};
};

TEST_F(SessionFixture, TestAndProgramTakeTurnsAtEachWaitForInput) {
  session.RunUntilWaiting();
  EXPECT_FALSE(session.Finished());
  EXPECT_EQ(seen, "");
  frontend.KeyAt(machine.Now(), Letter('a'));
  frontend.KeyAt(machine.Now() + Milliseconds(100), Letter('b'));
  // One call takes both keys: the program counts as waiting only once the key scripted 100 ms
  // ahead has been delivered too.
  session.RunUntilWaiting();
  EXPECT_EQ(seen, "ab");
  EXPECT_GE(machine.Now(), Milliseconds(100)) << "scripted times are kept";
  frontend.KeyAt(machine.Now(), Letter('q'));
  session.RunUntilWaiting();
  EXPECT_TRUE(session.Finished());
  EXPECT_EQ(session.ExitCode(), 2);
}

TEST_F(SessionFixture, RunToEndUsesWhatWasScriptedWhileTheProgramWaited) {
  session.RunUntilWaiting();
  frontend.KeyAt(machine.Now(), Letter('x'));
  frontend.KeyAt(machine.Now(), Letter('q'));
  session.RunToEnd();
  EXPECT_TRUE(session.Finished());
  EXPECT_EQ(session.ExitCode(), 1);
  EXPECT_EQ(seen, "x");
}

TEST_F(SessionFixture, RunToEndStopsAProgramThatWaitsForInputNobodyGives) {
  frontend.KeyAt(0, Letter('x'));
  // After 'x' no scripted key is left, so the wait could never end. The program is stopped without
  // reaching Terminate, hence no exit code.
  EXPECT_THROW(session.RunToEnd(), HeadlessStall);
  EXPECT_TRUE(session.Finished());
  EXPECT_FALSE(session.ExitCode().has_value());
  EXPECT_EQ(seen, "x");
}

TEST(HeadlessSession, EndsAProgramLeftWaitingWhenTheSessionGoes) {
  Machine machine;
  HeadlessFrontend frontend;
  std::string seen;
  {
    HeadlessSession session(machine, frontend, [&](Machine& m) { CountKeysUntilQ(m, seen); });
    session.RunUntilWaiting();
    EXPECT_FALSE(session.Finished());
  }  // must not hang or leave the program's thread running
  EXPECT_NE(&machine.Frontend(), &frontend) << "the machine no longer points at the frontend";
}

}  // namespace
}  // namespace platform
