// The timer binary: the program on an emulated PC shown in the terminal. Its exit code is
// the program's (1). Like any console program, it leaves its last screen standing.
#include "platform/core/machine.h"
#include "platform/terminal/run_on_terminal.h"
#include "timer/timer.h"

int main() {
  platform::Machine machine;
  return platform::terminal::RunOnTerminal(machine, TimerMain,
                                           platform::terminal::AfterExit::kLeaveScreenText);
}
