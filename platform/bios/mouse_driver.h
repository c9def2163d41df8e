// The mouse driver behind int 33h, for the 80 x 25 text screen: a virtual screen of
// 640 x 200 units, 8 to a cell either way, and a software text pointer drawn into text memory.
//   00h reset (AX FFFFh and BX the buttons when a mouse is there), 01h/02h show and hide (a
//   counter: n hides need n shows, shown at 0), 03h buttons and position, 04h set position,
//   07h/08h horizontal and vertical limits, 0Ah the text pointer's masks.
// Without a mouse no driver is loaded: int 33h stays the empty vector, which returns AX
// unchanged (0 for the reset) and does nothing else.
//
// Input arrives as events in cells. A press stays reported by 03h until a 03h call has seen it,
// even when it was released before the program looked, so that no click is lost; a release
// releases every button, because terminals under tmux drop the second button's events.
#pragma once

#include <cstdint>

#include "platform/core/input_events.h"
#include "platform/core/regs.h"

namespace platform {

class Machine;

class MouseDriver {
 public:
  explicit MouseDriver(Machine& machine);
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  // A move, press or release by the user.
  void HandleEvent(const MouseEvent& event);

  // What the frontends show, read without time cost.
  bool PointerVisible() const { return present_ && showCounter_ == 0; }
  int PointerRow() const { return y_ / kUnitsPerCell; }
  int PointerColumn() const { return x_ / kUnitsPerCell; }

 private:
  static constexpr int kUnitsPerCell = 8;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;

  void Service(Regs& regs);
  void Reset(Regs& regs);
  void Show();
  void Hide();
  void ReadButtonsAndPosition(Regs& regs);
  void SetLimits(int& low, int& high, int a, int b, int size);
  void SetTextPointer(const Regs& regs);
  // Moves the pointer to (x, y) inside the limits and redraws it there if it is shown.
  void MoveTo(int x, int y);

  // The software pointer in text memory: draws it over the cell it stands on, keeping the
  // cell's word, and puts the word back.
  void DrawPointer();
  void ErasePointer();
  std::uint32_t PointerAddress();

  Machine& machine_;
  bool present_;
  int x_ = kWidth / 2, y_ = kHeight / 2;
  int minX_ = 0, maxX_ = kWidth - 1;
  int minY_ = 0, maxY_ = kHeight - 1;
  int showCounter_ = -1;
  std::uint8_t held_ = 0;     // buttons down now
  std::uint8_t latched_ = 0;  // buttons pressed since the last 03h
  bool eventArrived_ = false;
  bool eventShift_ = false;
  std::uint16_t screenMask_ = 0x77FF;
  std::uint16_t cursorMask_ = 0x7700;
  bool hardwarePointer_ = false;  // 0Ah kind 1: recorded; the software pointer then stays off
  bool drawn_ = false;
  std::uint32_t drawnAddress_ = 0;
  std::uint16_t savedWord_ = 0;
};

}  // namespace platform
