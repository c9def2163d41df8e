// The 8254 programmable interval timer at ports 40h-43h: three 16-bit down counters clocked at
// 14.31818 MHz / 12 = 1 193 181.67 Hz. Counter 0 drives IRQ 0, counter 1 paces DRAM refresh
// (read back through port 61h bit 4), counter 2 feeds the speaker and has its gate on port 61h
// bit 0.
//
// Nothing is clocked tick by tick. Each counter remembers the input tick at which its counting
// element was loaded and computes its count and OUT level from the ticks elapsed since, so
// reads are exact at any time and the only events scheduled are counter 0's rising OUT edges
// (and count transfers), which the 8259 needs to see.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/port_bus.h"
#include "platform/core/time.h"
#include "platform/devices/pic.h"

namespace platform {

// The PIT input clock: 14 318 180 Hz / 12. Tick k is the k-th rising edge of that clock since
// switch-on; these two conversions are exact inverses (PitTickAt(PitTickTime(k)) == k).
inline constexpr double kPitHz = 14'318'180.0 / 12.0;
std::int64_t PitTickAt(Time t);    // the last tick at or before t
Time PitTickTime(std::int64_t k);  // the time of tick k

// ---- The registers, typed. Only Decode and Encode know where the bits sit. ----

// Control word bits 7-6: the counter it programs, or 11b for the read-back command.
enum class PitSelect : std::uint8_t { kCounter0, kCounter1, kCounter2, kReadBack };
// Control word bits 5-4: how the counter's two bytes go over the 8-bit bus; 00b latches the
// count instead of programming the counter.
enum class PitAccess : std::uint8_t { kLatchCount, kLowByte, kHighByte, kLowThenHigh };
// Control word bits 3-1 (110b and 111b are modes 2 and 3 again).
enum class PitMode : std::uint8_t {
  kInterruptOnTerminalCount,  // 0
  kOneShot,                   // 1, hardware-retriggerable
  kRateGenerator,             // 2
  kSquareWave,                // 3
  kSoftwareStrobe,            // 4
  kHardwareStrobe,            // 5
};

// A counter's programming: bits 5-0 of the control word that set it.
struct PitProgramming {
  PitAccess access = PitAccess::kLatchCount;
  std::uint8_t modeBits = 0;  // bits 3-1 as written, which the status byte gives back
  bool bcd = false;           // bit 0: four decades instead of 16 binary bits

  PitMode Mode() const { return static_cast<PitMode>(modeBits >= 6 ? modeBits - 4 : modeBits); }
  static constexpr PitProgramming Decode(std::uint8_t bits) {
    return {static_cast<PitAccess>((bits >> 4) & 3), static_cast<std::uint8_t>((bits >> 1) & 7),
            (bits & 1) != 0};
  }
  constexpr std::uint8_t Encode() const {
    return static_cast<std::uint8_t>(static_cast<int>(access) << 4 | modeBits << 1 | (bcd ? 1 : 0));
  }
};

// A byte written to port 43h other than a read-back command.
struct PitControlWord {
  PitSelect select = PitSelect::kCounter0;
  PitProgramming programming;

  static constexpr PitControlWord Decode(std::uint8_t value) {
    return {static_cast<PitSelect>(value >> 6), PitProgramming::Decode(value)};
  }
  constexpr std::uint8_t Encode() const {
    return static_cast<std::uint8_t>(static_cast<int>(select) << 6 | programming.Encode());
  }
};

// The read-back command (select 11b): bit 5 clear latches the counts, bit 4 clear latches the
// status bytes, of the counters whose bits 1-3 are set.
struct PitReadBack {
  bool latchCount = false;
  bool latchStatus = false;
  std::array<bool, 3> counters{};

  static constexpr PitReadBack Decode(std::uint8_t value) {
    return {(value & 0x20) == 0,
            (value & 0x10) == 0,
            {(value & 0x02) != 0, (value & 0x04) != 0, (value & 0x08) != 0}};
  }
};

// The status byte a read-back latches: bit 7 OUT, bit 6 NULL COUNT (a count written but not
// yet in the counting element), bits 5-0 the programming.
struct PitStatus {
  bool out = false;
  bool nullCount = false;
  PitProgramming programming;

  constexpr std::uint8_t Encode() const {
    return static_cast<std::uint8_t>((out ? 0x80 : 0) | (nullCount ? 0x40 : 0) |
                                     programming.Encode());
  }
};

class Pit8254 : public PortDevice {
 public:
  // Maps ports 40h-43h on `ports`, keeps its time on `clock` and drives IRQ 0 through `irq0`.
  Pit8254(Clock& clock, PortBus& ports, IrqLine irq0);
  ~Pit8254() override;
  Pit8254(const Pit8254&) = delete;
  Pit8254& operator=(const Pit8254&) = delete;

  std::uint8_t ReadPort(std::uint16_t port) override;
  void WritePort(std::uint16_t port, std::uint8_t value) override;

  // GATE input of a counter; counters 0 and 1 are wired high on the PC.
  void SetGate(int counter, bool high);
  bool Gate(int counter) const { return counters_[counter].gate; }

  // What the rest of the board sees, without any bus cost.
  bool Out(int counter);
  // The first time after `now` at which a counter's OUT (and so the refresh toggle) may
  // change, with no port written in between; kNever when it holds its level.
  Time OutStableUntil(int counter, Time now);
  // The refresh request flip-flop that port 61h bit 4 shows: it toggles at every rising edge
  // of counter 1's OUT.
  bool RefreshToggle();
  // Counter 2 produces a square or pulse wave the speaker can sound: mode 2 or 3, loaded,
  // gate high. The frequency is then the input clock divided by its count.
  bool ToneRunning(int counter);
  double ToneFrequency(int counter);
  // Complete counts written to a counter since switch-on: a new count on counter 2 is a new
  // tone even when the speaker was already sounding.
  std::uint64_t CountsWritten(int counter) const { return counters_[counter].countsWritten; }

 private:
  struct Counter {
    // Programming: bits 5-0 of the last control word.
    PitProgramming programming;
    std::uint16_t countRegister = 0;
    std::uint8_t lowByteWritten = 0;
    bool writeMsbNext = false;
    bool readMsbNext = false;
    bool nullCount = true;
    bool gate = true;

    // The counting element. While running, at input tick t its phase is
    // j = t - origin + phase and count and OUT follow from (mode, j, reload).
    bool running = false;
    std::int64_t origin = 0;
    std::int64_t phase = 0;
    std::uint32_t reload = 0;  // 1..65536 (1..10000 in BCD); 0 = never loaded
    // While stopped: what the element holds and what OUT shows.
    std::uint32_t heldCount = 0;
    bool heldOut = false;
    // A count register transfer due at input tick `loadTick` (-1: none), starting at `phase`.
    std::int64_t loadTick = -1;
    std::uint32_t loadReload = 0;
    std::int64_t loadPhase = 0;
    bool loadIsTransfer = false;  // a count register transfer (clears NULL COUNT)
    // A complete count has been written since the control word.
    bool countWritten = false;
    std::uint64_t countsWritten = 0;
    // Modes 0 and 4 with the gate low: stopped at `frozenPhase`, to go on when it rises.
    bool paused = false;
    std::int64_t frozenPhase = 0;

    // Latches: the status byte, and the count (one or two bytes still to read).
    bool statusLatched = false;
    std::uint8_t status = 0;
    int latchedBytes = 0;
    std::uint16_t latchedCount = 0;

    // Rising edges of OUT seen before the current run began (for the refresh toggle).
    std::int64_t edgesBefore = 0;

    PitMode Mode() const { return programming.Mode(); }
    PitAccess Access() const { return programming.access; }
    bool Bcd() const { return programming.bcd; }
    std::uint32_t Modulus() const { return Bcd() ? 10000 : 65536; }
  };

  struct Level {
    std::uint32_t count;  // 0..modulus-1 as the element holds it
    bool out;
  };

  // Pure per-mode law: count and OUT at phase j of a run loaded with `reload`.
  static Level RunLevel(PitMode mode, std::int64_t j, std::uint32_t reload, std::uint32_t modulus);
  // The smallest phase above j at which OUT changes; -1 when it never changes again.
  static std::int64_t NextOutChange(PitMode mode, std::int64_t j, std::uint32_t reload);
  // Rising edges of OUT over phases 1..j of a run.
  static std::int64_t RisingEdges(PitMode mode, std::int64_t j, std::uint32_t reload);

  void WriteControl(PitControlWord word);
  void ReadBack(PitReadBack command);
  void WriteCount(int index, std::uint8_t value);
  // A complete count is in the count register: arranges its transfer as the mode wants.
  void LoadCount(Counter& c, std::int64_t tick);
  static std::uint32_t ReloadValue(const Counter& c);
  static void ScheduleLoad(Counter& c, std::int64_t tick, std::uint32_t reload, std::int64_t phase,
                           bool isTransfer);
  std::uint8_t ReadCounter(int index);
  void LatchCount(Counter& c);

  // Applies a due count register transfer, then gives the element's state at the current tick.
  static void Sync(Counter& c, std::int64_t tick);
  static Level Current(Counter& c, std::int64_t tick);
  // Freezes the element where it is (count and OUT held).
  static void Stop(Counter& c, std::int64_t tick);
  static void StartAt(Counter& c, std::int64_t tick, std::uint32_t reload, std::int64_t phase);
  // The input tick of the element's next OUT change or count transfer after `tick`; -1: none.
  static std::int64_t NextChangeTick(const Counter& c, std::int64_t tick);
  std::int64_t Now() const;

  // Counter 0's OUT is IRQ 0, which the 8259 takes on its rising edge: the line follows OUT
  // at every port write and event, and one event waits for OUT's next rise or count transfer.
  // Falls are no events; the line drops when a later write or event finds OUT low.
  void UpdateIrq0();
  void DropIrq0IfLowAt(std::int64_t tick);
  static std::int64_t NextIrq0EventTick(const Counter& c, std::int64_t tick);
  // Counter `index`'s tone divisor, 0 when it produces none.
  std::uint32_t ToneReload(int index);

  Clock& clock_;
  IrqLine irq0_;
  std::array<Counter, 3> counters_{};
  Clock::EventId irq0Event_ = 0;
  bool irq0Line_ = false;
};

}  // namespace platform
