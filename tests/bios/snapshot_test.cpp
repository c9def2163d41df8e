#include <gtest/gtest.h>

#include "platform/pc/screen_snapshot.h"
#include "tests/bios/pc.h"

namespace platform {
namespace {

using testing::Pc;

TEST(ScreenSnapshot, ShowsTheActivePagesCellsAndCursor) {
  Pc pc;
  pc.SetCell(0, 0, 0x1F41);
  pc.SetCell(24, 79, 0x4E5A);
  pc.SetCell(0, 0, 0x2F42, 1);
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(7, 33));
  pc.Call(0x10, 0x0100, 0, 0x0107);

  ScreenSnapshot s = TakeScreenSnapshot(pc.machine);
  EXPECT_EQ(s.videoMode, 3);
  EXPECT_FALSE(s.monochrome);
  EXPECT_EQ(s.cells[0], 0x1F41);
  EXPECT_EQ(s.Character(24, 79), 'Z');
  EXPECT_EQ(s.Attribute(24, 79), 0x4E);
  EXPECT_TRUE(s.cursorVisible);
  EXPECT_EQ(s.cursorRow, 7);
  EXPECT_EQ(s.cursorColumn, 33);
  EXPECT_EQ(s.cursorStart, 1);
  EXPECT_EQ(s.cursorEnd, 7);

  pc.Call(0x10, 0x0501);
  s = TakeScreenSnapshot(pc.machine);
  EXPECT_EQ(s.cells[0], 0x2F42);
  EXPECT_EQ(s.cursorRow, 0) << "page 1's cursor";
}

TEST(ScreenSnapshot, HiddenAndParkedCursorsAreNotShown) {
  Pc pc;
  pc.Call(0x10, 0x0100, 0, 0x2000);
  EXPECT_FALSE(TakeScreenSnapshot(pc.machine).cursorVisible);
  pc.Call(0x10, 0x0100, 0, 0x0607);
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(25, 0));  // below the screen, a common way to hide it
  EXPECT_FALSE(TakeScreenSnapshot(pc.machine).cursorVisible);
  pc.Call(0x10, 0x0200, 0, 0, Regs::Join(24, 0));
  EXPECT_TRUE(TakeScreenSnapshot(pc.machine).cursorVisible);
}

TEST(ScreenSnapshot, ModeSevenShowsMonochromeMemory) {
  Pc pc;
  pc.Call(0x10, 0x0007);
  pc.SetCell(0, 0, 0x0F4D, 0, 0xB000);
  const ScreenSnapshot s = TakeScreenSnapshot(pc.machine);
  EXPECT_TRUE(s.monochrome);
  EXPECT_EQ(s.videoMode, 7);
  EXPECT_EQ(s.cells[0], 0x0F4D);
  EXPECT_EQ(s.cursorStart, 0x0B);
  EXPECT_EQ(s.cursorEnd, 0x0C);
}

TEST(ScreenSnapshot, ShowsThePointerAsDrawn) {
  Pc pc;
  pc.Call(0x33, 0x0000);
  pc.Call(0x33, 0x000A, 0, 0xFFFF, 0x7000);
  pc.Call(0x33, 0x0004, 0, 8 * 10, 8 * 20);
  pc.Call(0x33, 0x0001);
  const ScreenSnapshot s = TakeScreenSnapshot(pc.machine);
  EXPECT_TRUE(s.pointerVisible);
  EXPECT_EQ(s.pointerRow, 20);
  EXPECT_EQ(s.pointerColumn, 10);
  EXPECT_EQ(s.Attribute(20, 10), 0x77);
}

TEST(ScreenSnapshot, PaletteAndBlinkComeFromTheVga) {
  Pc pc;
  ScreenSnapshot s = TakeScreenSnapshot(pc.machine);
  EXPECT_TRUE(s.blinkEnabled);
  EXPECT_EQ(s.palette[0], (Rgb6{0, 0, 0}));
  EXPECT_EQ(s.palette[1], (Rgb6{0, 0, 42}));
  EXPECT_EQ(s.palette[6], (Rgb6{42, 21, 0})) << "brown, from DAC entry 14h";
  EXPECT_EQ(s.palette[14], (Rgb6{63, 63, 21}));
  EXPECT_EQ(s.palette[15], (Rgb6{63, 63, 63}));

  pc.machine.Out(0x3C8, 0x01);  // DAC entry 1, which colour 1 uses
  pc.machine.Out(0x3C9, 10);
  pc.machine.Out(0x3C9, 20);
  pc.machine.Out(0x3C9, 30);
  s = TakeScreenSnapshot(pc.machine);
  EXPECT_EQ(s.palette[1], (Rgb6{10, 20, 30}));
}

TEST(ScreenSnapshot, TakesNoTime) {
  Pc pc;
  const Time before = pc.machine.Now();
  TakeScreenSnapshot(pc.machine);
  EXPECT_EQ(pc.machine.Now(), before);
}

// ScreenShows must see every change that TakeScreenSnapshot sees, and nothing else; and no
// such change may leave the screen's version as it was.
TEST(ScreenSnapshot, ShowsAndVersionTellEveryChangeOfWhatIsOnShow) {
  struct Case {
    const char* what;
    void (*setup)(Pc&);
    void (*change)(Pc&);
  };
  const auto none = [](Pc&) {};
  // A page start far enough into the segment that the page wraps round it.
  const auto wrappedStart = [](Pc& pc) {
    pc.machine.Out(0x3D4, 0x0C);
    pc.machine.Out(0x3D5, 0x7F);
    pc.machine.Out(0x3D4, 0x0D);
    pc.machine.Out(0x3D5, 0x80);
  };
  const Case cases[] = {
      {"first cell", none, [](Pc& pc) { pc.SetCell(0, 0, 0x1F41); }},
      {"last cell's attribute", none, [](Pc& pc) { pc.SetCell(24, 79, 0x4E20); }},
      {"a cell on a wrapped page", wrappedStart,
       [](Pc& pc) { pc.machine.Memory().Write16(0xB800, 0x0010, 0x1F41); }},
      {"page", [](Pc& pc) { pc.SetCell(0, 0, 0x2F42, 1); }, [](Pc& pc) { pc.Call(0x10, 0x0501); }},
      {"cursor place", none, [](Pc& pc) { pc.Call(0x10, 0x0200, 0, 0, Regs::Join(7, 33)); }},
      {"cursor shape", none, [](Pc& pc) { pc.Call(0x10, 0x0100, 0, 0x0107); }},
      {"cursor hidden", none, [](Pc& pc) { pc.Call(0x10, 0x0100, 0, 0x2000); }},
      {"pointer shown", [](Pc& pc) { pc.Call(0x33, 0x0000); },
       [](Pc& pc) { pc.Call(0x33, 0x0001); }},
      {"pointer moved",
       [](Pc& pc) {
         pc.Call(0x33, 0x0000);
         pc.Call(0x33, 0x0001);
       },
       [](Pc& pc) { pc.Call(0x33, 0x0004, 0, 8 * 10, 8 * 20); }},
      {"palette", none,
       [](Pc& pc) {
         pc.machine.Out(0x3C8, 0x01);
         pc.machine.Out(0x3C9, 10);
         pc.machine.Out(0x3C9, 20);
         pc.machine.Out(0x3C9, 30);
       }},
      {"blink", none,
       [](Pc& pc) {
         pc.machine.In(0x3DA);         // the attribute controller's flip-flop to its index
         pc.machine.Out(0x3C0, 0x30);  // mode control, the palette left on show
         pc.machine.Out(0x3C0, 0x04);  // blink off
       }},
      {"video mode", none, [](Pc& pc) { pc.Call(0x10, 0x0007); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pc pc;
    c.setup(pc);
    const ScreenSnapshot before = TakeScreenSnapshot(pc.machine);
    EXPECT_TRUE(ScreenShows(pc.machine, before));
    const ScreenVersion version = ScreenVersionOf(pc.machine);
    c.change(pc);
    EXPECT_NE(ScreenVersionOf(pc.machine), version);
    const ScreenSnapshot after = TakeScreenSnapshot(pc.machine);
    ASSERT_NE(after, before) << "the change must be one that a snapshot sees";
    EXPECT_FALSE(ScreenShows(pc.machine, before));
    EXPECT_TRUE(ScreenShows(pc.machine, after));
  }
}

}  // namespace
}  // namespace platform
