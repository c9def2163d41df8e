// The PC keyboard's vocabulary as the BIOS keyboard service gives it: scan codes (AH) and the
// characters (AL) that come with them, for the US layout. The terminal frontend builds its
// key strokes from these names, and the programs match the codes they read against them;
// nothing else spells a scan code as a number. `keys` holds the whole pairs (character,
// scan code, shift flags) of the keys the programs and their tests use.
#pragma once

#include <cstdint>

#include "platform/core/input_events.h"

namespace platform::scan {

// Keys of the main block, by the key's unshifted legend.
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kDigit1 = 0x02;  // "1" to "0", "-", "=" follow in row order
inline constexpr std::uint8_t kDigit2 = 0x03;
inline constexpr std::uint8_t kDigit6 = 0x07;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kQ = 0x10;  // the top letter row, Q to "]"
inline constexpr std::uint8_t kW = 0x11;
inline constexpr std::uint8_t kE = 0x12;
inline constexpr std::uint8_t kR = 0x13;
inline constexpr std::uint8_t kT = 0x14;
inline constexpr std::uint8_t kY = 0x15;
inline constexpr std::uint8_t kU = 0x16;
inline constexpr std::uint8_t kI = 0x17;
inline constexpr std::uint8_t kO = 0x18;
inline constexpr std::uint8_t kP = 0x19;
inline constexpr std::uint8_t kLeftBracket = 0x1A;
inline constexpr std::uint8_t kRightBracket = 0x1B;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kA = 0x1E;  // the middle row, A to "`"
inline constexpr std::uint8_t kS = 0x1F;
inline constexpr std::uint8_t kD = 0x20;
inline constexpr std::uint8_t kF = 0x21;
inline constexpr std::uint8_t kG = 0x22;
inline constexpr std::uint8_t kH = 0x23;
inline constexpr std::uint8_t kJ = 0x24;
inline constexpr std::uint8_t kK = 0x25;
inline constexpr std::uint8_t kL = 0x26;
inline constexpr std::uint8_t kApostrophe = 0x28;
inline constexpr std::uint8_t kBackslash = 0x2B;
inline constexpr std::uint8_t kZ = 0x2C;  // the bottom row, Z to "/"
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kC = 0x2E;
inline constexpr std::uint8_t kV = 0x2F;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kN = 0x31;
inline constexpr std::uint8_t kM = 0x32;
inline constexpr std::uint8_t kSpace = 0x39;

// The first key of each row of the main block, for tables built in row order.
inline constexpr std::uint8_t kDigitRow = kDigit1;
inline constexpr std::uint8_t kTopRow = kQ;
inline constexpr std::uint8_t kMiddleRow = kA;
inline constexpr std::uint8_t kBottomRow = kBackslash;

// Function keys: F1-F10 and their Shift, Ctrl and Alt forms are runs of ten codes each; F11
// and F12 have pairs of their own.
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kAltF11 = 0x8B;

// Fn (n from 1 to 12) alone and with each modifier.
constexpr std::uint8_t F(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11);
}
constexpr std::uint8_t ShiftF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kShiftF1 + n - 1 : kShiftF11 + n - 11);
}
constexpr std::uint8_t CtrlF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kCtrlF1 + n - 1 : kCtrlF11 + n - 11);
}
constexpr std::uint8_t AltF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kAltF1 + n - 1 : kAltF11 + n - 11);
}

// The grey cursor and editing keys: alone (also with Shift, which the flags tell), with Ctrl
// and with Alt.
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlIns = 0x92;
inline constexpr std::uint8_t kCtrlDel = 0x93;
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPgUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPgDn = 0xA1;
inline constexpr std::uint8_t kAltIns = 0xA2;
inline constexpr std::uint8_t kAltDel = 0xA3;

// Codes that only a modifier gives.
inline constexpr std::uint8_t kCtrlTab = 0x94;
inline constexpr std::uint8_t kAltTab = 0xA5;
inline constexpr std::uint8_t kAltDigit1 = 0x78;  // Alt with "1" to "0", "-", "=" in row order

// Characters (AL) the BIOS gives with some of these keys.
inline constexpr std::uint8_t kCharBackspace = 0x08;
inline constexpr std::uint8_t kCharTab = 0x09;
inline constexpr std::uint8_t kCharLineFeed = 0x0A;  // Ctrl+Enter
inline constexpr std::uint8_t kCharEnter = 0x0D;
inline constexpr std::uint8_t kCharEsc = 0x1B;
inline constexpr std::uint8_t kCharDelete = 0x7F;    // Ctrl+Backspace
inline constexpr std::uint8_t kCharExtended = 0x00;  // AL of a key that has no character

}  // namespace platform::scan

namespace platform::keys {

// Key strokes as the BIOS keyboard service gives them, with the shift flags the keyboard
// has while they are typed.
inline constexpr KeyStroke kEsc{scan::kCharEsc, scan::kEsc};
inline constexpr KeyStroke kBackspace{scan::kCharBackspace, scan::kBackspace};
inline constexpr KeyStroke kTab{scan::kCharTab, scan::kTab};
inline constexpr KeyStroke kShiftTab{scan::kCharExtended, scan::kTab, shift::kLeftShift};
inline constexpr KeyStroke kEnter{scan::kCharEnter, scan::kEnter};
inline constexpr KeyStroke kUp{scan::kCharExtended, scan::kUp};
inline constexpr KeyStroke kDown{scan::kCharExtended, scan::kDown};
inline constexpr KeyStroke kLeft{scan::kCharExtended, scan::kLeft};
inline constexpr KeyStroke kRight{scan::kCharExtended, scan::kRight};
inline constexpr KeyStroke kPgUp{scan::kCharExtended, scan::kPgUp};
inline constexpr KeyStroke kPgDn{scan::kCharExtended, scan::kPgDn};
inline constexpr KeyStroke kHome{scan::kCharExtended, scan::kHome};
inline constexpr KeyStroke kEnd{scan::kCharExtended, scan::kEnd};
inline constexpr KeyStroke kIns{scan::kCharExtended, scan::kIns};
inline constexpr KeyStroke kDel{scan::kCharExtended, scan::kDel};
inline constexpr KeyStroke kShiftUp{scan::kCharExtended, scan::kUp, shift::kLeftShift};
inline constexpr KeyStroke kShiftDown{scan::kCharExtended, scan::kDown, shift::kLeftShift};
inline constexpr KeyStroke kCtrlHome{scan::kCharExtended, scan::kCtrlHome, shift::kCtrl};
inline constexpr KeyStroke kCtrlEnd{scan::kCharExtended, scan::kCtrlEnd, shift::kCtrl};
inline constexpr KeyStroke kCtrlPgUp{scan::kCharExtended, scan::kCtrlPgUp, shift::kCtrl};
inline constexpr KeyStroke kCtrlPgDn{scan::kCharExtended, scan::kCtrlPgDn, shift::kCtrl};
inline constexpr KeyStroke kAltI{scan::kCharExtended, scan::kI, shift::kAlt};
inline constexpr KeyStroke kAltP{scan::kCharExtended, scan::kP, shift::kAlt};
inline constexpr KeyStroke kAltX{scan::kCharExtended, scan::kX, shift::kAlt};
inline constexpr KeyStroke kAltF1{scan::kCharExtended, scan::AltF(1), shift::kAlt};

// Fn alone (n from 1 to 12).
constexpr KeyStroke F(int n) {
  return KeyStroke{scan::kCharExtended, scan::F(n)};
}
inline constexpr KeyStroke kF1 = F(1);
inline constexpr KeyStroke kF2 = F(2);

}  // namespace platform::keys
