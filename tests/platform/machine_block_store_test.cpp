// A block store (PokeWords) must leave the machine exactly as one PokeWord a word does:
// the same memory, the same time, events and pacing seen at the same moments with the same
// memory behind them, and the BIOS timer's interrupts served at the same words.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <span>
#include <vector>

#include "platform/core/costs.h"
#include "platform/core/frontend.h"
#include "platform/core/machine.h"
#include "tests/support/param_names.h"

namespace platform {
namespace {

constexpr std::uint16_t kSegment = 0xB800;

MachineSettings Fixed() {
  MachineSettings s;
  s.startTime = DateTime{1994, 1, 1, 12, 34, 56, 0};
  return s;
}

// What a run saw at each event, timer interrupt and pacing point: the time and the word then
// at `watched`.
struct Sighting {
  Time at;
  std::uint16_t word;
  friend bool operator==(const Sighting&, const Sighting&) = default;
};

void PrintTo(const Sighting& s, std::ostream* os) {
  *os << "{" << s.at << " ps, " << s.word << "}";
}

class PacingRecorder final : public Frontend {
 public:
  PacingRecorder(std::vector<Sighting>& seen, std::uint32_t watched)
      : seen_(seen), watched_(watched) {}
  void PollInput(Machine&) override {}
  Time Wait(Machine&, Time deadline, WaitReason) override { return deadline; }
  void Pace(Machine& m) override { seen_.push_back({m.Now(), m.Memory().Read16(watched_)}); }

 private:
  std::vector<Sighting>& seen_;
  std::uint32_t watched_;
};

struct StoreCase {
  const char* what;
  std::uint16_t offset;
  std::size_t words;
  // Events at these times after the start (each records what it sees), before the store.
  std::vector<Time> events;
  bool interruptsOff = false;  // the store runs between CLI and STI
  bool beforeATick = false;    // the store starts 0.9 ms before a BIOS timer tick
};

void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << c.what;
}

// The store's words: each one different, so that a word written twice or at the wrong place
// shows.
std::vector<std::uint16_t> Words(std::size_t n) {
  std::vector<std::uint16_t> words(n);
  std::iota(words.begin(), words.end(), std::uint16_t{0x4100});
  return words;
}

// The words a store leaves behind, one per offset: with the offset wrapping round, a later
// word stands where an earlier one was.
std::vector<std::uint16_t> Left(const StoreCase& c) {
  const std::vector<std::uint16_t> words = Words(c.words);
  std::map<std::uint16_t, std::uint16_t> at;
  for (std::size_t k = 0; k < words.size(); ++k)
    at[static_cast<std::uint16_t>(c.offset + 2 * k)] = words[k];
  std::vector<std::uint16_t> left;
  for (std::size_t k = 0; k < words.size(); ++k)
    left.push_back(at[static_cast<std::uint16_t>(c.offset + 2 * k)]);
  return left;
}

struct Outcome {
  std::vector<Sighting> seen;
  std::vector<std::uint16_t> memory;  // the words stored, read back
  Time end;
  std::uint32_t biosTicks;
};

Outcome Store(const StoreCase& c, bool block) {
  Machine m(Fixed());
  Outcome out;
  // The word in the middle of the store: half written when an event falls there.
  const std::uint32_t watched =
      Memory::Linear(kSegment, static_cast<std::uint16_t>(c.offset + c.words / 2 * 2));
  PacingRecorder recorder(out.seen, watched);
  m.SetFrontend(&recorder);
  const Time start = m.Now();
  for (const Time t : c.events) {
    m.Clock().Schedule(start + t, [&m, &out, watched](Time) {
      out.seen.push_back({m.Now(), m.Memory().Read16(watched)});
    });
  }
  // The BIOS timer's interrupt, seen on its way to the BIOS's handler.
  const Vector biosTick = m.Vectors().Get(0x08);
  m.Vectors().Set(0x08, Vector("test.tick", [&m, &out, watched, biosTick](Regs& regs) {
                    out.seen.push_back({m.Now(), m.Memory().Read16(watched)});
                    biosTick(regs);
                  }));
  const std::vector<std::uint16_t> words = Words(c.words);
  if (c.beforeATick) {
    // Just past one tick, then 54 ms on: the next comes 0.9 ms later (every 54.9 ms).
    const std::uint32_t ticks = m.Memory().Read32(0x46C);
    while (m.Memory().Read32(0x46C) == ticks) m.Work(Microseconds(10));
    m.Work(Milliseconds(54));
  }
  if (c.interruptsOff) m.Cli();
  if (block) {
    m.PokeWords(kSegment, c.offset, words);
  } else {
    for (std::size_t k = 0; k < words.size(); ++k)
      m.PokeWord(kSegment, static_cast<std::uint16_t>(c.offset + 2 * k), words[k]);
  }
  if (c.interruptsOff) m.Sti();
  for (std::size_t k = 0; k < words.size(); ++k)
    out.memory.push_back(m.PeekWord(kSegment, static_cast<std::uint16_t>(c.offset + 2 * k)));
  out.end = m.Now();
  out.biosTicks = m.Memory().Read32(0x46C);
  m.SetFrontend(nullptr);
  return out;
}

class BlockStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(BlockStore, IsOnePokeWordAWord) {
  const Outcome block = Store(GetParam(), true);
  const Outcome reference = Store(GetParam(), false);
  ASSERT_EQ(block.seen.size(), reference.seen.size());
  EXPECT_EQ(block.memory, Left(GetParam()));
  EXPECT_EQ(block.memory, reference.memory);
  EXPECT_EQ(block.seen, reference.seen);
  EXPECT_EQ(block.end, reference.end);
  EXPECT_EQ(block.biosTicks, reference.biosTicks);
}

constexpr Time kWord = cost::kMemoryAccess;

INSTANTIATE_TEST_SUITE_P(
    Stores, BlockStore,
    ::testing::Values(
        StoreCase{"a row that reaches nothing", 160, 80, {}},
        // Word k (from 1) of the store ends at k words' time: the events at 101 come due
        // with the 101st, the watched one, before it is stored.
        StoreCase{"events inside the store, two exactly at the watched word's end",
                  0,
                  200,
                  {40 * kWord + kWord / 2, 101 * kWord, 101 * kWord, 150 * kWord + 1}},
        StoreCase{"an event due before the store begins", 0, 20, {0}},
        // 1,000 words: four pacing points, the first after the calls made before the store.
        StoreCase{"across pacing points", 0, 1000, {}},
        StoreCase{"the offset wrapping round at the segment's end", 0xFFFA, 6, {}},
        // 20,000 words (2 ms) from 0.9 ms before a tick: it falls inside the store, and the
        // watched word, half way at 1 ms, is not stored yet when it is served.
        StoreCase{"a timer tick served in the middle", 0, 20000, {}, false, true},
        StoreCase{"a timer tick held off until STI", 0, 20000, {}, true, true}),
    marqelot_test::RowNamedBy<&StoreCase::what>());

}  // namespace
}  // namespace platform
