#include "platform/host/child_groups.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace platform {
namespace {

// Starts `script` under /bin/sh as the leader of a new process group.
pid_t StartGroup(const std::string& script) {
  PrepareChildGroups();  // as every start of a host program does, before the fork
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // either side may get there first
  return pid;
}

// Waits until the shell has started what it starts: the group then has more than its leader.
void LetItStart() {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// waitpid(pid, options) that gives up after ten seconds (returning 0) instead of hanging the
// test run when the change it waits for never comes.
pid_t WaitAtMostTenSeconds(pid_t pid, int* status, int options) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const pid_t got = waitpid(pid, status, options | WNOHANG);
    if (got != 0 || std::chrono::steady_clock::now() > limit) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ChildGroupsTest, EndingAGroupEndsEveryProcessInItAndReapsTheLeader) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"a leader with a child in the background", "sleep 300 & sleep 300"},
      {"a group that ignores SIGTERM gets SIGKILL", "trap '' TERM; sleep 300 & wait"},
      {"a stopped group still goes", "kill -STOP $$; sleep 300"},
  };
  for (const Case& c : cases) {
    const pid_t group = StartGroup(c.script);
    ASSERT_GT(group, 0);
    ASSERT_TRUE(KeepChildGroup(group));
    LetItStart();
    ASSERT_TRUE(ChildGroupAlive(group)) << c.name;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    EndChildGroup(group, false, &status);
    EXPECT_FALSE(ChildGroupAlive(group)) << c.name;
    EXPECT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
    errno = 0;
    EXPECT_EQ(waitpid(group, nullptr, WNOHANG), -1) << c.name << ": the leader is reaped";
    EXPECT_EQ(errno, ECHILD) << c.name;
  }
}

TEST(ChildGroupsTest, WhatALeaderLeftBehindIsEndedAfterTheLeaderWasReaped) {
  const std::string pidFile =
      (std::filesystem::temp_directory_path() / ("marqelot-groups-" + std::to_string(getpid())))
          .string();
  std::filesystem::remove(pidFile);
  const pid_t group =
      StartGroup("sleep 300 & echo $! > " + pidFile + ".new && mv " + pidFile + ".new " + pidFile);
  ASSERT_TRUE(KeepChildGroup(group));
  int status = 0;
  ASSERT_EQ(waitpid(group, &status, 0), group);
  pid_t left = 0;
  std::ifstream(pidFile) >> left;
  std::filesystem::remove(pidFile);
  ASSERT_GT(left, 0);
  ASSERT_EQ(kill(left, 0), 0) << "the background sleep is still there";
  EndChildGroup(group, true);
  EXPECT_FALSE(ChildGroupAlive(group));
  EXPECT_NE(kill(left, 0), 0);
}

TEST(ChildGroupsTest, EndAllEndsEveryGroupKeptAndOnlyThose) {
  const pid_t first = StartGroup("sleep 300");
  const pid_t second = StartGroup("trap '' TERM; sleep 300 & wait");
  const pid_t notKept = StartGroup("sleep 300");
  ASSERT_TRUE(KeepChildGroup(first));
  ASSERT_TRUE(KeepChildGroup(second));
  LetItStart();
  EndAllChildGroups();
  EXPECT_FALSE(ChildGroupAlive(first));
  EXPECT_FALSE(ChildGroupAlive(second));
  EXPECT_TRUE(ChildGroupAlive(notKept));
  EndChildGroup(notKept, false);
  EXPECT_FALSE(ChildGroupAlive(notKept));
  // Nothing is kept any more: another end touches nobody.
  EndAllChildGroups();
}

TEST(ChildGroupsTest, StopAndContinueReachTheGroupsKept) {
  const pid_t group = StartGroup("sleep 300");
  ASSERT_TRUE(KeepChildGroup(group));
  // Stopped once it runs its command, as the viewer's stop finds a running program; the waits
  // are bounded, so a stop or continue that is never reported fails the test, not the run.
  LetItStart();
  StopAllChildGroups();
  int status = 0;
  ASSERT_EQ(WaitAtMostTenSeconds(group, &status, WUNTRACED), group);
  EXPECT_TRUE(WIFSTOPPED(status));
  ContinueAllChildGroups();
  ASSERT_EQ(WaitAtMostTenSeconds(group, &status, WCONTINUED), group);
  EXPECT_TRUE(WIFCONTINUED(status));
  EndChildGroup(group, false);
  EXPECT_FALSE(ChildGroupAlive(group));
}

}  // namespace
}  // namespace platform
