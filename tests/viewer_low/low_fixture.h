// A headless machine with the viewer's modules built on it as the program builds them, and
// the small helpers the tests use to look at the screen and to type and click.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/input_events.h"
#include "platform/core/machine.h"
#include "platform/core/memory.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/vga.h"
#include "platform/headless/headless.h"
#include "platform/pc/screen_snapshot.h"
#include "viewer/app/viewer_modules.h"
#include "viewer/dialog/memv_more.h"
#include "viewer/input/convert.h"
#include "viewer/input/error.h"
#include "viewer/input/fonction.h"
#include "viewer/input/ticker.h"
#include "viewer/screen/grafik.h"
#include "viewer/screen/qvideo.h"
#include "viewer/screen/souris.h"
#include "viewer/state/page_view.h"

namespace viewer::testing {

inline platform::MachineSettings WithMouse(bool present) {
  platform::MachineSettings settings;
  settings.mousePresent = present;
  return settings;
}

// The headless machine the modules run on, with a frontend the test scripts.
struct TestMachine {
  explicit TestMachine(platform::MachineSettings settings) : machine(std::move(settings)) {
    machine.SetFrontend(&frontend);
    // A wait for input nobody scripted ends the test instead of hanging it.
    frontend.SetStallLimit(platform::Seconds(5));
  }
  ~TestMachine() { machine.SetFrontend(nullptr); }
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // The cell at 1-based (row, column) of colour text memory: character low, attribute high.
  std::uint16_t Cell(int row, int column) {
    return machine.Memory().Read16(0xB800,
                                   static_cast<std::uint16_t>(((row - 1) * 80 + column - 1) * 2));
  }
  std::uint8_t Char(int row, int column) { return static_cast<std::uint8_t>(Cell(row, column)); }
  std::uint8_t Attr(int row, int column) {
    return static_cast<std::uint8_t>(Cell(row, column) >> 8);
  }
  void PutCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    machine.Memory().Write16(0xB800, static_cast<std::uint16_t>(((row - 1) * 80 + column - 1) * 2),
                             static_cast<std::uint16_t>(attribute << 8 | character));
  }
  // Row `row` (1-based) as its 80 characters, CP437 bytes.
  std::string RowText(int row) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(Char(row, c));
    return text;
  }
  platform::ScreenSnapshot Snapshot() { return platform::TakeScreenSnapshot(machine); }

  // Input a user gives: at once (delivered at the program's next key or mouse poll), or at a
  // later emulated time.
  void TypeAt(platform::Time when, std::uint8_t character, std::uint8_t scan) {
    frontend.KeyAt(when, platform::KeyStroke{character, scan, 0});
  }
  void Type(std::uint8_t character, std::uint8_t scan) { TypeAt(machine.Now(), character, scan); }
  // 0-based cell coordinates, as mouse events carry them.
  void ClickAt(platform::Time when, int column0, int row0, std::uint8_t button) {
    using Kind = platform::MouseEvent::Kind;
    frontend.MouseAt(when, {Kind::kMove, column0, row0, 0, false});
    frontend.MouseAt(when, {Kind::kPress, column0, row0, button, false});
    frontend.MouseAt(when + platform::Milliseconds(80),
                     {Kind::kRelease, column0, row0, button, false});
  }

  platform::HeadlessFrontend frontend;
  platform::Machine machine;
};

// Every module of the viewer on a test machine, wired by ViewerModules as the program wires
// them. `display` replaces the page window where chapter loading draws (null: the page
// window itself).
struct LowModules : TestMachine, ViewerModules {
  explicit LowModules(platform::MachineSettings settings = {}, PageDisplay* display = nullptr)
      : TestMachine(std::move(settings)), ViewerModules(TestMachine::machine, display) {}
  using TestMachine::machine;

  // The mouse as the viewer's startup sets it up.
  void StartMouse() {
    screen.souris.MouseReset();
    ASSERT_TRUE(screen.souris.MousePresent);
    screen.souris.SetHorizontalLimits(0, 639);
    screen.souris.SetVerticalLimits(0, 199);
    screen.souris.SetTextPointer(0, 0xFFFF, 0x7000);
  }
};
// The screen layer's tests use the same wiring; only Qvideo, Grafik and SOURIS are called.
using ScreenModules = LowModules;

// Ends a wait that never returns (a wait on ticks that stopped coming) with a failure at
// emulated time `limit` from now, instead of hanging the test.
struct WaitTooLong : std::runtime_error {
  WaitTooLong() : std::runtime_error("the wait did not end in its emulated time limit") {}
};
inline void FailWaitsLongerThan(platform::Machine& machine, platform::Time limit) {
  machine.Clock().Schedule(machine.Now() + limit, [](platform::Time) { throw WaitTooLong(); });
}

// Records the driver functions (AX) that reach int 33h, passing them on.
class MouseCallSpy {
 public:
  explicit MouseCallSpy(platform::Machine& machine) {
    const platform::Vector driver = machine.Vectors().Get(0x33);
    machine.Vectors().Set(0x33,
                          platform::Vector("test.mouseSpy", [this, driver](platform::Regs& r) {
                            calls.push_back(r.ax);
                            driver(r);
                          }));
  }
  std::vector<std::uint16_t> calls;
};

}  // namespace viewer::testing
