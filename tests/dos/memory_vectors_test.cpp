#include "platform/core/costs.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

TEST(DosHeap, GivesBlocksUpToItsLimitAndTakesThemBackWhenTheyGo) {
  MachineSettings settings;
  settings.heapLimit = 1000;
  Machine m(settings);
  Heap& heap = m.Dos().Heap();
  auto first = heap.Allocate(600);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 600u);
  EXPECT_EQ(heap.Available(), 400u);
  EXPECT_FALSE(heap.Allocate(401)) << "the limit would be passed";
  auto second = heap.Allocate(400);
  ASSERT_TRUE(second);
  EXPECT_EQ(heap.Available(), 0u);
  HeapBlock moved = std::move(*first);
  first.reset();
  EXPECT_EQ(heap.Used(), 1000u) << "a moved block is counted once";
  moved = HeapBlock();
  EXPECT_EQ(heap.Used(), 400u);
}

TEST(DosHeap, AChargeCountsAsBlocksWouldAndGoesBackWholeWhenItEnds) {
  MachineSettings settings;
  settings.heapLimit = 1000;
  Machine m(settings);
  Heap& heap = m.Dos().Heap();
  auto block = heap.Allocate(300);
  {
    HeapCharge charge(heap);
    EXPECT_TRUE(charge.Add(400));
    EXPECT_TRUE(charge.Add(300));
    EXPECT_FALSE(charge.Add(1)) << "the limit would be passed";
    EXPECT_EQ(charge.size(), 700u);
    EXPECT_EQ(heap.Used(), 1000u);
    HeapCharge moved = std::move(charge);
    EXPECT_EQ(heap.Used(), 1000u) << "a moved charge is counted once";
    EXPECT_FALSE(heap.Allocate(1));
  }
  EXPECT_EQ(heap.Used(), 300u);
}

TEST(DosHeap, ALimitLoweredBelowWhatIsUsedLeavesNothingAvailable) {
  Machine m;
  Heap& heap = m.Dos().Heap();
  auto block = heap.Allocate(5000);
  heap.SetLimit(1000);
  EXPECT_EQ(heap.Available(), 0u);
  EXPECT_FALSE(heap.Allocate(1));
}

TEST(DosVectors, SetAndGetWorkOnTheMachineVectorTableAtTheCostOfADosCall) {
  Machine m;
  Dos& dos = m.Dos();
  int calls = 0;
  const Vector hook("test.hook", [&calls](Regs&) { ++calls; });
  const Time before = m.Now();
  dos.SetVector(0x1C, hook);
  EXPECT_EQ(m.Now() - before, cost::kDosService);
  EXPECT_TRUE(m.Vectors().Get(0x1C) == hook);
  EXPECT_TRUE(dos.GetVector(0x1C) == hook);
  Regs regs;
  m.Int(0x1C, regs);
  EXPECT_EQ(calls, 1);
}

TEST(DosVersion, ComesFromTheMachineSettings) {
  MachineSettings settings;
  settings.dosVersion = 330;
  Machine m(settings);
  EXPECT_EQ(m.Dos().MajorVersion(), 3);
  EXPECT_EQ(m.Dos().MinorVersion(), 30);
}

}  // namespace
}  // namespace platform
