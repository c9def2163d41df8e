// The viewer's key vocabulary: the (code, extended) pairs that Qvideo::ReadKeyCode delivers
// for the keys the viewer gives a meaning to. Ordinary keys arrive as their CP437 character
// with extended FALSE; function, cursor and editing keys and Alt combinations arrive as the
// BIOS scan code with extended TRUE.
#pragma once

#include <cstdint>

namespace viewer::key {

// Characters (extended FALSE).
inline constexpr std::uint16_t kCtrlC = 0x03;
inline constexpr std::uint16_t kBackspace = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kEnter = 0x0D;
inline constexpr std::uint16_t kEsc = 0x1B;

// Scan codes (extended TRUE).
inline constexpr std::uint16_t kShiftTab = 0x0F;

// Alt with a letter: the scan code of the letter's key, in keyboard row order.
inline constexpr std::uint16_t kAltQ = 0x10;
inline constexpr std::uint16_t kAltW = 0x11;
inline constexpr std::uint16_t kAltE = 0x12;
inline constexpr std::uint16_t kAltR = 0x13;
inline constexpr std::uint16_t kAltT = 0x14;
inline constexpr std::uint16_t kAltY = 0x15;
inline constexpr std::uint16_t kAltU = 0x16;
inline constexpr std::uint16_t kAltI = 0x17;
inline constexpr std::uint16_t kAltO = 0x18;
inline constexpr std::uint16_t kAltP = 0x19;
inline constexpr std::uint16_t kAltA = 0x1E;
inline constexpr std::uint16_t kAltS = 0x1F;
inline constexpr std::uint16_t kAltD = 0x20;
inline constexpr std::uint16_t kAltF = 0x21;
inline constexpr std::uint16_t kAltG = 0x22;
inline constexpr std::uint16_t kAltH = 0x23;
inline constexpr std::uint16_t kAltJ = 0x24;
inline constexpr std::uint16_t kAltK = 0x25;
inline constexpr std::uint16_t kAltL = 0x26;
inline constexpr std::uint16_t kAltApostrophe = 0x28;
inline constexpr std::uint16_t kAltX = 0x2D;
inline constexpr std::uint16_t kAltC = 0x2E;
inline constexpr std::uint16_t kAltV = 0x2F;
inline constexpr std::uint16_t kAltB = 0x30;
inline constexpr std::uint16_t kAltN = 0x31;
inline constexpr std::uint16_t kAltM = 0x32;

// The Alt combinations that end a line-editor field: Alt-Q to Alt-P, Alt-A to Alt-L, Alt-'
// and Alt-X to Alt-M (Alt-Z is not among them).
constexpr bool IsFieldEndingAlt(std::uint16_t scan) {
  return (scan >= kAltQ && scan <= kAltP) || (scan >= kAltA && scan <= kAltL) ||
         scan == kAltApostrophe || (scan >= kAltX && scan <= kAltM);
}

// Function keys F1-F10 and their Shift, Ctrl and Alt forms: each a run of ten scan codes.
inline constexpr std::uint16_t kF1 = 0x3B;
inline constexpr std::uint16_t kF2 = 0x3C;
inline constexpr std::uint16_t kF3 = 0x3D;
inline constexpr std::uint16_t kF4 = 0x3E;
inline constexpr std::uint16_t kF5 = 0x3F;
inline constexpr std::uint16_t kF6 = 0x40;
inline constexpr std::uint16_t kF7 = 0x41;
inline constexpr std::uint16_t kF8 = 0x42;
inline constexpr std::uint16_t kF9 = 0x43;
inline constexpr std::uint16_t kF10 = 0x44;
inline constexpr std::uint16_t kShiftF1 = 0x54;
inline constexpr std::uint16_t kShiftF10 = 0x5D;
inline constexpr std::uint16_t kCtrlF1 = 0x5E;
inline constexpr std::uint16_t kCtrlF10 = 0x67;
inline constexpr std::uint16_t kAltF1 = 0x68;
inline constexpr std::uint16_t kAltF10 = 0x71;

// Fn with its modifier: `n` from 1 to 10.
constexpr std::uint16_t F(int n) {
  return static_cast<std::uint16_t>(kF1 + n - 1);
}
constexpr std::uint16_t ShiftF(int n) {
  return static_cast<std::uint16_t>(kShiftF1 + n - 1);
}
constexpr std::uint16_t CtrlF(int n) {
  return static_cast<std::uint16_t>(kCtrlF1 + n - 1);
}
constexpr std::uint16_t AltF(int n) {
  return static_cast<std::uint16_t>(kAltF1 + n - 1);
}

// F11 and F12 in their four forms.
inline constexpr std::uint16_t kF11 = 0x85;
inline constexpr std::uint16_t kF12 = 0x86;
inline constexpr std::uint16_t kShiftF11 = 0x87;
inline constexpr std::uint16_t kShiftF12 = 0x88;
inline constexpr std::uint16_t kCtrlF11 = 0x89;
inline constexpr std::uint16_t kCtrlF12 = 0x8A;
inline constexpr std::uint16_t kAltF11 = 0x8B;
inline constexpr std::uint16_t kAltF12 = 0x8C;

// Cursor and editing keys.
inline constexpr std::uint16_t kHome = 0x47;
inline constexpr std::uint16_t kUp = 0x48;
inline constexpr std::uint16_t kPgUp = 0x49;
inline constexpr std::uint16_t kLeft = 0x4B;
inline constexpr std::uint16_t kRight = 0x4D;
inline constexpr std::uint16_t kEnd = 0x4F;
inline constexpr std::uint16_t kDown = 0x50;
inline constexpr std::uint16_t kPgDn = 0x51;
inline constexpr std::uint16_t kIns = 0x52;
inline constexpr std::uint16_t kDel = 0x53;
inline constexpr std::uint16_t kCtrlPgDn = 0x76;
inline constexpr std::uint16_t kCtrlHome = 0x77;
inline constexpr std::uint16_t kCtrlPgUp = 0x84;

}  // namespace viewer::key
