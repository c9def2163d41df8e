// The terminal's named keys as BIOS pairs, in each of the forms a modifier gives them: the
// forms that differ from the key alone, and the BIOS's order when several are held.
#include "platform/terminal/bios_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::terminal {
namespace {

constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrlAlt{.alt = true, .ctrl = true};
constexpr Modifiers kShiftCtrl{.shift = true, .ctrl = true};

struct NamedCase {
  const char* name;
  KeyName key;
  Modifiers modifiers;
  std::uint8_t character, scan;
};

class NamedKeyStrokes : public testing::TestWithParam<NamedCase> {};

TEST_P(NamedKeyStrokes, GiveTheBiosPair) {
  const NamedCase& c = GetParam();
  const KeyStroke stroke = ToKeyStroke(Key{c.key, 0, c.modifiers});
  EXPECT_EQ(stroke.character, c.character);
  EXPECT_EQ(stroke.scan, c.scan);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedKeyStrokes,
    testing::Values(NamedCase{"Enter", KeyName::kEnter, kNone, 0x0D, 0x1C},
                    NamedCase{"ShiftEnter", KeyName::kEnter, kShift, 0x0D, 0x1C},
                    NamedCase{"CtrlEnterIsLineFeed", KeyName::kEnter, kCtrl, 0x0A, 0x1C},
                    NamedCase{"AltEnter", KeyName::kEnter, kAlt, 0x00, 0x1C},
                    NamedCase{"ShiftTab", KeyName::kTab, kShift, 0x00, 0x0F},
                    NamedCase{"CtrlTab", KeyName::kTab, kCtrl, 0x00, 0x94},
                    NamedCase{"AltTab", KeyName::kTab, kAlt, 0x00, 0xA5},
                    NamedCase{"ShiftBackspace", KeyName::kBackspace, kShift, 0x08, 0x0E},
                    NamedCase{"CtrlBackspaceIsDelete", KeyName::kBackspace, kCtrl, 0x7F, 0x0E},
                    NamedCase{"AltBackspace", KeyName::kBackspace, kAlt, 0x00, 0x0E},
                    NamedCase{"CtrlEsc", KeyName::kEscape, kCtrl, 0x1B, 0x01},
                    NamedCase{"AltEsc", KeyName::kEscape, kAlt, 0x00, 0x01},
                    NamedCase{"F1", KeyName::kF1, kNone, 0x00, 0x3B},
                    NamedCase{"ShiftF12", KeyName::kF12, kShift, 0x00, 0x88},
                    NamedCase{"AltWinsOverCtrlF5", KeyName::kF5, kCtrlAlt, 0x00, 0x6C},
                    NamedCase{"CtrlWinsOverShiftF5", KeyName::kF5, kShiftCtrl, 0x00, 0x62},
                    NamedCase{"ShiftHomeKeepsItsCode", KeyName::kHome, kShift, 0x00, 0x47},
                    NamedCase{"CtrlUp", KeyName::kUp, kCtrl, 0x00, 0x8D},
                    NamedCase{"AltPgDn", KeyName::kPageDown, kAlt, 0x00, 0xA1},
                    NamedCase{"CtrlIns", KeyName::kInsert, kCtrl, 0x00, 0x92},
                    NamedCase{"AltDel", KeyName::kDelete, kAlt, 0x00, 0xA3},
                    NamedCase{"AltWinsOverCtrlEnd", KeyName::kEnd, kCtrlAlt, 0x00, 0x9F}),
    [](const testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

TEST(NamedKeyStrokes, CarryTheShiftFlagsHeld) {
  const KeyStroke stroke = ToKeyStroke(Key{KeyName::kDown, 0, kShiftCtrl});
  EXPECT_EQ(stroke.shiftFlags, shift::kLeftShift | shift::kCtrl);
}

}  // namespace
}  // namespace platform::terminal
