// The viewer's key vocabulary: the (code, extended) pairs that Qvideo::ReadKeyCode delivers
// for the keys the viewer gives a meaning to. Ordinary keys arrive as their CP437 character
// with extended FALSE; function, cursor and editing keys and Alt combinations arrive as the
// BIOS scan code with extended TRUE. Every scan code comes from the platform's keyboard
// vocabulary, so the terminal's key table and the viewer cannot disagree.
#pragma once

#include <cstdint>

#include "platform/bios/scan_codes.h"

namespace viewer::key {

namespace scan = platform::scan;

// Characters (extended FALSE).
inline constexpr std::uint16_t kCtrlB = 0x02;
inline constexpr std::uint16_t kCtrlC = 0x03;
inline constexpr std::uint16_t kCtrlF = 0x06;
inline constexpr std::uint16_t kCtrlG = 0x07;
inline constexpr std::uint16_t kCtrlR = 0x12;
inline constexpr std::uint16_t kBackspace = scan::kCharBackspace;
inline constexpr std::uint16_t kTab = scan::kCharTab;
inline constexpr std::uint16_t kEnter = scan::kCharEnter;
inline constexpr std::uint16_t kEsc = scan::kCharEsc;
inline constexpr std::uint16_t kSpace = ' ';

// Scan codes (extended TRUE).
inline constexpr std::uint16_t kShiftTab = scan::kTab;

// Alt with a letter: the scan code of the letter's key.
inline constexpr std::uint16_t kAltQ = scan::kQ;
inline constexpr std::uint16_t kAltW = scan::kW;
inline constexpr std::uint16_t kAltE = scan::kE;
inline constexpr std::uint16_t kAltR = scan::kR;
inline constexpr std::uint16_t kAltT = scan::kT;
inline constexpr std::uint16_t kAltY = scan::kY;
inline constexpr std::uint16_t kAltU = scan::kU;
inline constexpr std::uint16_t kAltI = scan::kI;
inline constexpr std::uint16_t kAltO = scan::kO;
inline constexpr std::uint16_t kAltP = scan::kP;
inline constexpr std::uint16_t kAltA = scan::kA;
inline constexpr std::uint16_t kAltS = scan::kS;
inline constexpr std::uint16_t kAltD = scan::kD;
inline constexpr std::uint16_t kAltF = scan::kF;
inline constexpr std::uint16_t kAltG = scan::kG;
inline constexpr std::uint16_t kAltH = scan::kH;
inline constexpr std::uint16_t kAltJ = scan::kJ;
inline constexpr std::uint16_t kAltK = scan::kK;
inline constexpr std::uint16_t kAltL = scan::kL;
inline constexpr std::uint16_t kAltApostrophe = scan::kApostrophe;
inline constexpr std::uint16_t kAltX = scan::kX;
inline constexpr std::uint16_t kAltC = scan::kC;
inline constexpr std::uint16_t kAltV = scan::kV;
inline constexpr std::uint16_t kAltB = scan::kB;
inline constexpr std::uint16_t kAltN = scan::kN;
inline constexpr std::uint16_t kAltM = scan::kM;

// The Alt combinations that end a line-editor field: Alt-Q to Alt-P, Alt-A to Alt-L, Alt-'
// and Alt-X to Alt-M (Alt-Z is not among them).
constexpr bool IsFieldEndingAlt(std::uint16_t code) {
  return (code >= kAltQ && code <= kAltP) || (code >= kAltA && code <= kAltL) ||
         code == kAltApostrophe || (code >= kAltX && code <= kAltM);
}

// Function keys F1-F12 and their Shift, Ctrl and Alt forms.
constexpr std::uint16_t F(int n) {
  return scan::F(n);
}
constexpr std::uint16_t ShiftF(int n) {
  return scan::ShiftF(n);
}
constexpr std::uint16_t CtrlF(int n) {
  return scan::CtrlF(n);
}
constexpr std::uint16_t AltF(int n) {
  return scan::AltF(n);
}
inline constexpr std::uint16_t kF1 = F(1);
inline constexpr std::uint16_t kF2 = F(2);
inline constexpr std::uint16_t kF3 = F(3);
inline constexpr std::uint16_t kF4 = F(4);
inline constexpr std::uint16_t kF5 = F(5);
inline constexpr std::uint16_t kF6 = F(6);
inline constexpr std::uint16_t kF7 = F(7);
inline constexpr std::uint16_t kF8 = F(8);
inline constexpr std::uint16_t kF9 = F(9);
inline constexpr std::uint16_t kF10 = F(10);
inline constexpr std::uint16_t kF11 = F(11);
inline constexpr std::uint16_t kF12 = F(12);
inline constexpr std::uint16_t kShiftF1 = ShiftF(1);
inline constexpr std::uint16_t kShiftF10 = ShiftF(10);
inline constexpr std::uint16_t kShiftF11 = ShiftF(11);
inline constexpr std::uint16_t kShiftF12 = ShiftF(12);
inline constexpr std::uint16_t kCtrlF1 = CtrlF(1);
inline constexpr std::uint16_t kCtrlF10 = CtrlF(10);
inline constexpr std::uint16_t kCtrlF11 = CtrlF(11);
inline constexpr std::uint16_t kCtrlF12 = CtrlF(12);
inline constexpr std::uint16_t kAltF1 = AltF(1);
inline constexpr std::uint16_t kAltF10 = AltF(10);
inline constexpr std::uint16_t kAltF11 = AltF(11);
inline constexpr std::uint16_t kAltF12 = AltF(12);

// Cursor and editing keys.
inline constexpr std::uint16_t kHome = scan::kHome;
inline constexpr std::uint16_t kUp = scan::kUp;
inline constexpr std::uint16_t kPgUp = scan::kPgUp;
inline constexpr std::uint16_t kLeft = scan::kLeft;
inline constexpr std::uint16_t kRight = scan::kRight;
inline constexpr std::uint16_t kEnd = scan::kEnd;
inline constexpr std::uint16_t kDown = scan::kDown;
inline constexpr std::uint16_t kPgDn = scan::kPgDn;
inline constexpr std::uint16_t kIns = scan::kIns;
inline constexpr std::uint16_t kDel = scan::kDel;
inline constexpr std::uint16_t kCtrlLeft = scan::kCtrlLeft;
inline constexpr std::uint16_t kCtrlRight = scan::kCtrlRight;
inline constexpr std::uint16_t kCtrlEnd = scan::kCtrlEnd;
inline constexpr std::uint16_t kCtrlPgDn = scan::kCtrlPgDn;
inline constexpr std::uint16_t kCtrlHome = scan::kCtrlHome;
inline constexpr std::uint16_t kCtrlPgUp = scan::kCtrlPgUp;

// The codes the page's mouse input gives for a click outside every button and link: the
// left button alone and the right button alone. They stand just past the scan codes, and
// the page reads them as its previous and next chapter keys, as Shift+Up and Shift+Down.
inline constexpr std::uint16_t kLeftClickElsewhere = 0xFE;
inline constexpr std::uint16_t kRightClickElsewhere = 0xFF;

}  // namespace viewer::key
