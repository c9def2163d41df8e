#include "platform/devices/keyboard_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/machine.h"
#include "platform/core/port_bus.h"
#include "platform/devices/pic.h"

namespace platform {
namespace {

constexpr KeyStroke kA{'a', 0x1E, 0};
constexpr KeyStroke kB{'b', 0x30, 0};

struct Board {
  PicPair pic;
  PortBus ports;
  KeyboardController keyboard{ports, IrqLine(pic, 1)};

  bool Irq1() const { return pic.Master().Line(1); }
  bool Requested() const { return (pic.Master().Irr() & 0x02) != 0; }
  std::uint8_t Status() const { return ports.Read(0x64); }
};

TEST(KeyboardController, AnUnreadByteKeepsIrq1AssertedAndASecondKeyWaits) {
  Board b;
  EXPECT_FALSE(b.Irq1());
  EXPECT_EQ(b.Status() & KeyboardController::kOutputBufferFull, 0);

  b.keyboard.Type(kA);
  EXPECT_TRUE(b.Irq1());
  EXPECT_TRUE(b.Requested());
  EXPECT_EQ(b.Status() & KeyboardController::kOutputBufferFull, 1);
  EXPECT_EQ(b.pic.Acknowledge(), 0x09);  // the request goes into service...
  EXPECT_TRUE(b.Irq1()) << "...and the unread byte holds the line";

  b.keyboard.Type(kB);
  EXPECT_FALSE(b.Requested()) << "the second key waits in the controller: no new edge";
  EXPECT_TRUE(b.Irq1());

  EXPECT_EQ(b.ports.Read(0x60), kA.scan);
  EXPECT_TRUE(b.Irq1()) << "the waiting key moved into the output buffer";
  EXPECT_TRUE(b.Requested()) << "its edge is latched while IRQ 1 is still in service";
  // Without this EOI, IRQ 1 would stay in service and hold back the latched second request.
  b.pic.WritePort(0x20, 0x20);
  EXPECT_EQ(b.pic.Acknowledge(), 0x09);

  EXPECT_EQ(b.ports.Read(0x60), kB.scan);
  EXPECT_FALSE(b.Irq1()) << "read, and nothing waits: the line drops";
  EXPECT_EQ(b.Status() & KeyboardController::kOutputBufferFull, 0);
  EXPECT_EQ(b.ports.Read(0x60), kB.scan) << "the last byte stays readable";
  b.pic.WritePort(0x20, 0x20);
  EXPECT_FALSE(b.pic.HasInterrupt());
}

TEST(KeyboardController, TheBiosTakesTheWholeStrokeAsAReadOfPort60h) {
  Board b;
  b.keyboard.Type(kA);
  b.keyboard.Type(kB);
  EXPECT_EQ(b.keyboard.TakeStroke(), kA);
  EXPECT_TRUE(b.Irq1());
  EXPECT_TRUE(b.keyboard.HasStroke());
  EXPECT_EQ(b.keyboard.TakeStroke(), kB);
  EXPECT_FALSE(b.Irq1());
  EXPECT_EQ(b.keyboard.TakeStroke(), std::nullopt);
}

TEST(KeyboardController, AHandlerThatDoesNotReadPort60hGetsNoSecondInterrupt) {
  Machine m;
  m.Out(0x21, 0x00);
  int calls = 0;
  m.Vectors().Set(0x09, Vector("test.irq1", [&](Regs&) {
                    ++calls;
                    m.Out(0x20, 0x20);  // EOI, but the byte stays unread
                  }));
  m.Keyboard().Type(kA);
  m.Keyboard().Type(kB);
  m.Work(Microseconds(100));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(m.Pic().Master().Line(1));
  EXPECT_EQ(m.In(0x60), kA.scan);  // the read lets the second key in
  m.Work(Microseconds(100));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(m.In(0x60), kB.scan);
  m.Work(Microseconds(100));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(m.Pic().Master().Line(1));
}

}  // namespace
}  // namespace platform
