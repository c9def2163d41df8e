#include "platform/devices/pit.h"

#include <algorithm>

namespace platform {

namespace {

// 14 318 180 Hz / 12 per picosecond is 715 909 / 600 000 000 000, kept as a ratio so that tick
// numbers never drift however long the machine runs.
constexpr std::int64_t kTickNumerator = 715'909;
constexpr std::int64_t kTickDenominator = 600'000'000'000;

// value = quotient * divisor + remainder, with 0 <= remainder < divisor (divisor > 0).
struct FloorSplit {
  std::int64_t quotient;
  std::int64_t remainder;
};
constexpr FloorSplit SplitBy(std::int64_t value, std::int64_t divisor) {
  FloorSplit split{value / divisor, value % divisor};
  if (split.remainder < 0) {
    --split.quotient;
    split.remainder += divisor;
  }
  return split;
}

std::uint16_t ToBcd(std::uint32_t value) {
  std::uint16_t out = 0;
  for (int shift = 0; shift < 16; shift += 4) {
    out = static_cast<std::uint16_t>(out | (value % 10) << shift);
    value /= 10;
  }
  return out;
}

std::uint32_t FromBcd(std::uint16_t value) {
  std::uint32_t out = 0;
  for (int shift = 12; shift >= 0; shift -= 4) out = out * 10 + ((value >> shift) & 0xF);
  return out;
}

std::uint32_t Wrap(std::int64_t value, std::uint32_t modulus) {
  const std::int64_t m = modulus;
  return static_cast<std::uint32_t>(((value % m) + m) % m);
}

}  // namespace

// Both conversions run a few times at every timer tick: they split their argument by the
// divisor first, so that every product stays below 2^59 and no 128-bit division is needed.
[[gnu::hot]] std::int64_t PitTickAt(Time t) {
  // Floor of t * numerator / denominator: with t = a * denominator + b, that is
  // a * numerator + floor(b * numerator / denominator).
  const FloorSplit tSplit = SplitBy(t, kTickDenominator);
  return tSplit.quotient * kTickNumerator + tSplit.remainder * kTickNumerator / kTickDenominator;
}

[[gnu::hot]] Time PitTickTime(std::int64_t k) {
  // Ceiling of k * denominator / numerator: the first picosecond that belongs to tick k. With
  // k = a * numerator + b, that is a * denominator + ceil(b * denominator / numerator).
  const FloorSplit kSplit = SplitBy(k, kTickNumerator);
  return kSplit.quotient * kTickDenominator +
         (kSplit.remainder * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
}

namespace {

constexpr PitMode kMode0 = PitMode::kInterruptOnTerminalCount;
constexpr PitMode kMode1 = PitMode::kOneShot;
constexpr PitMode kMode2 = PitMode::kRateGenerator;
constexpr PitMode kMode3 = PitMode::kSquareWave;
constexpr PitMode kMode4 = PitMode::kSoftwareStrobe;
constexpr PitMode kMode5 = PitMode::kHardwareStrobe;

// Modes 0 and 4 count once from a software load and stop while the gate is low.
bool CountsOnceFromSoftwareLoad(PitMode mode) {
  return mode == kMode0 || mode == kMode4;
}
// Modes 2 and 3 divide the clock periodically and reload themselves.
bool IsPeriodic(PitMode mode) {
  return mode == kMode2 || mode == kMode3;
}

}  // namespace

Pit8254::Pit8254(Clock& clock, PortBus& ports, IrqLine irq0) : clock_(clock), irq0_(irq0) {
  ports.Map(0x40, 0x43, this);

  // The BIOS's setting, as if it had been running for a while. Counter 0: control 36h, count
  // 0 (65536), mode 3; the machine starts at the beginning of its low half, so IRQ 0's first
  // rising edge comes half a period after switch-on rather than at time 0.
  Counter& c0 = counters_[0];
  c0.programming = PitProgramming::Decode(0x36);
  c0.countWritten = true;
  c0.nullCount = false;
  StartAt(c0, 0, 65536, 32768);

  // Counter 1: control 54h (LSB only, mode 2), count 18: a refresh request every 15.09 us.
  Counter& c1 = counters_[1];
  c1.programming = PitProgramming::Decode(0x14);
  c1.countRegister = 18;
  c1.countWritten = true;
  c1.nullCount = false;
  StartAt(c1, 0, 18, 0);

  // Counter 2: left as the BIOS's power-on beep leaves it (control B6h, count 0533h) with its
  // gate low, so it stands still with OUT high and the speaker silent.
  Counter& c2 = counters_[2];
  c2.programming = PitProgramming::Decode(0x36);
  c2.countRegister = 0x0533;
  c2.countWritten = true;
  c2.nullCount = false;
  c2.gate = false;
  c2.reload = 0x0533;
  c2.heldCount = 0x0533;
  c2.heldOut = true;

  UpdateIrq0();
}

Pit8254::~Pit8254() {
  clock_.Cancel(irq0Event_);
}

[[gnu::hot]] std::int64_t Pit8254::Now() const {
  return PitTickAt(clock_.Now());
}

// ---- The counting law of each mode ----

[[gnu::hot]] Pit8254::Level Pit8254::RunLevel(PitMode mode, std::int64_t j, std::uint32_t n,
                                              std::uint32_t modulus) {
  const std::int64_t reload = n;
  switch (mode) {
    case kMode0:
    case kMode1:  // down from N; OUT rises at terminal count and stays; the count wraps on
      return {Wrap(reload - j, modulus), j >= reload};
    case kMode4:
    case kMode5:  // as mode 0, but OUT is high except for the one tick at terminal count
      return {Wrap(reload - j, modulus), j != reload};
    case kMode2: {  // N..1, OUT low during the tick at 1, reload N
      const std::int64_t r = j % reload;
      return {Wrap(reload - r, modulus), reload == 1 || r != reload - 1};
    }
    default: {  // mode 3: steps of 2 through two halves
      const std::int64_t r = j % reload;
      if (reload % 2 == 0) {
        const std::int64_t half = reload / 2;
        if (r < half) return {Wrap(reload - 2 * r, modulus), true};
        return {Wrap(reload - 2 * (r - half), modulus), false};
      }
      // Odd N: N-1 is loaded; the high half lasts one tick longer, (N+1)/2 against (N-1)/2.
      const std::int64_t high = (reload + 1) / 2;
      if (r < high) return {Wrap(reload - 1 - 2 * r, modulus), true};
      return {Wrap(reload - 1 - 2 * (r - high), modulus), false};
    }
  }
}

[[gnu::hot]] std::int64_t Pit8254::NextOutChange(PitMode mode, std::int64_t j, std::uint32_t n) {
  const std::int64_t reload = n;
  switch (mode) {
    case kMode0:
    case kMode1:
      return j < reload ? reload : -1;
    case kMode4:
    case kMode5:
      if (j < reload) return reload;
      return j == reload ? reload + 1 : -1;
    case kMode2: {
      if (reload == 1) return -1;
      const std::int64_t r = j % reload;
      const std::int64_t base = j - r;
      return r < reload - 1 ? base + reload - 1 : base + reload;
    }
    default: {
      if (reload == 1) return -1;
      const std::int64_t r = j % reload;
      const std::int64_t base = j - r;
      const std::int64_t high = (reload + 1) / 2;  // equals N/2 for even N
      return r < high ? base + high : base + reload;
    }
  }
}

std::int64_t Pit8254::RisingEdges(PitMode mode, std::int64_t j, std::uint32_t n) {
  const std::int64_t reload = n;
  switch (mode) {
    case kMode0:
    case kMode1:
      return j >= reload ? 1 : 0;
    case kMode4:
    case kMode5:
      return j >= reload + 1 ? 1 : 0;
    default:
      return reload >= 2 ? j / reload : 0;
  }
}

// ---- Running, stopping and loading the counting element ----

void Pit8254::StartAt(Counter& c, std::int64_t tick, std::uint32_t reload, std::int64_t phase) {
  if (c.running) c.edgesBefore += RisingEdges(c.Mode(), tick - c.origin + c.phase, c.reload);
  c.running = true;
  c.paused = false;
  c.origin = tick;
  c.phase = phase;
  c.reload = reload;
}

void Pit8254::Stop(Counter& c, std::int64_t tick) {
  if (!c.running) return;
  const std::int64_t j = tick - c.origin + c.phase;
  const Level level = RunLevel(c.Mode(), j, c.reload, c.Modulus());
  c.heldCount = level.count;
  c.heldOut = level.out;
  c.frozenPhase = j;
  c.edgesBefore += RisingEdges(c.Mode(), j, c.reload);
  c.running = false;
}

[[gnu::hot]] void Pit8254::Sync(Counter& c, std::int64_t tick) {
  if (c.loadTick < 0 || tick < c.loadTick) return;
  const std::int64_t at = c.loadTick;
  c.loadTick = -1;
  if (c.loadIsTransfer) c.nullCount = false;
  StartAt(c, at, c.loadReload, c.loadPhase);
  if (!c.gate && CountsOnceFromSoftwareLoad(c.Mode())) {
    // Loaded while the gate is low: the element holds the count but does not count.
    Stop(c, at);
    c.paused = true;
  }
}

[[gnu::hot]] Pit8254::Level Pit8254::Current(Counter& c, std::int64_t tick) {
  Sync(c, tick);
  if (!c.running) return {c.heldCount, c.heldOut};
  return RunLevel(c.Mode(), tick - c.origin + c.phase, c.reload, c.Modulus());
}

void Pit8254::ScheduleLoad(Counter& c, std::int64_t tick, std::uint32_t reload, std::int64_t phase,
                           bool isTransfer) {
  c.loadTick = tick;
  c.loadReload = reload;
  c.loadPhase = phase;
  c.loadIsTransfer = isTransfer;
}

std::uint32_t Pit8254::ReloadValue(const Counter& c) {
  const std::uint32_t n = c.Bcd() ? FromBcd(c.countRegister) : c.countRegister;
  return n == 0 ? c.Modulus() : n;  // 0 counts a full 65536 (10000 in BCD)
}

// ---- Ports ----

std::uint8_t Pit8254::ReadPort(std::uint16_t port) {
  const int index = port - 0x40;
  if (index == 3) return 0xFF;  // the control register is write-only
  return ReadCounter(index);
}

void Pit8254::WritePort(std::uint16_t port, std::uint8_t value) {
  const int index = port - 0x40;
  DropIrq0IfLowAt(Now());  // a write that raises OUT makes an edge only from a low line
  if (index == 3) {
    const PitControlWord word = PitControlWord::Decode(value);
    if (word.select == PitSelect::kReadBack) {
      ReadBack(PitReadBack::Decode(value));
    } else {
      WriteControl(word);
    }
  } else {
    WriteCount(index, value);
  }
  UpdateIrq0();
}

void Pit8254::WriteControl(PitControlWord word) {
  Counter& c = counters_[static_cast<int>(word.select)];
  if (word.programming.access == PitAccess::kLatchCount) {
    LatchCount(c);
    return;
  }
  // A control word resets the counter: counting stops until a count arrives, OUT takes the
  // mode's initial level, both byte toggles go back to the LSB and pending latches are lost.
  const std::int64_t tick = Now();
  Sync(c, tick);
  Stop(c, tick);
  c.programming = word.programming;
  c.heldOut = c.Mode() != kMode0;
  c.paused = false;
  c.reload = 0;
  c.loadTick = -1;
  c.countWritten = false;
  c.nullCount = true;
  c.writeMsbNext = false;
  c.readMsbNext = false;
  c.statusLatched = false;
  c.latchedBytes = 0;
}

void Pit8254::ReadBack(PitReadBack command) {
  for (int index = 0; index < 3; ++index) {
    if (!command.counters[index]) continue;
    Counter& c = counters_[index];
    if (command.latchCount) LatchCount(c);
    if (command.latchStatus && !c.statusLatched) {
      const Level level = Current(c, Now());
      c.status = PitStatus{level.out, c.nullCount, c.programming}.Encode();
      c.statusLatched = true;
    }
  }
}

void Pit8254::LatchCount(Counter& c) {
  if (c.latchedBytes > 0) return;  // a latch not yet read holds its value
  const Level level = Current(c, Now());
  c.latchedCount = c.Bcd() ? ToBcd(level.count) : static_cast<std::uint16_t>(level.count);
  c.latchedBytes = c.Access() == PitAccess::kLowThenHigh ? 2 : 1;
}

std::uint8_t Pit8254::ReadCounter(int index) {
  Counter& c = counters_[index];
  if (c.statusLatched) {
    c.statusLatched = false;
    return c.status;
  }
  std::uint16_t value;
  if (c.latchedBytes > 0) {
    value = c.latchedCount;
    --c.latchedBytes;
  } else {
    const Level level = Current(c, Now());
    value = c.Bcd() ? ToBcd(level.count) : static_cast<std::uint16_t>(level.count);
  }
  bool msb;
  switch (c.Access()) {
    case PitAccess::kHighByte:
      msb = true;
      break;
    case PitAccess::kLowThenHigh:
      msb = c.readMsbNext;
      c.readMsbNext = !c.readMsbNext;
      break;
    default:
      msb = false;
  }
  return static_cast<std::uint8_t>(msb ? value >> 8 : value);
}

void Pit8254::WriteCount(int index, std::uint8_t value) {
  Counter& c = counters_[index];
  const std::int64_t tick = Now();
  Sync(c, tick);
  const bool firstByte = c.Access() != PitAccess::kLowThenHigh || !c.writeMsbNext;
  if (c.Mode() == kMode0 && firstByte) {
    // Mode 0: the first byte of a new count stops counting and drops OUT at once.
    Stop(c, tick);
    c.heldOut = false;
    c.loadTick = -1;
  }
  switch (c.Access()) {
    case PitAccess::kLowByte:
      c.countRegister = value;
      break;
    case PitAccess::kHighByte:
      c.countRegister = static_cast<std::uint16_t>(value << 8);
      break;
    default:
      if (!c.writeMsbNext) {
        c.lowByteWritten = value;
        c.writeMsbNext = true;
        return;
      }
      c.countRegister = static_cast<std::uint16_t>(c.lowByteWritten | value << 8);
      c.writeMsbNext = false;
  }
  c.countWritten = true;
  ++c.countsWritten;
  c.nullCount = true;
  LoadCount(c, tick);
}

void Pit8254::LoadCount(Counter& c, std::int64_t tick) {
  const std::uint32_t n = ReloadValue(c);
  switch (c.Mode()) {
    case kMode0:
    case kMode4:
      // Moves into the element on the next tick, which does not count.
      ScheduleLoad(c, tick + 1, n, 0, true);
      return;
    case kMode1:
    case kMode5:
      return;  // waits in the count register for the next gate trigger
    default:
      break;
  }
  // Modes 2 and 3.
  if (!c.gate) return;  // the rising gate will load it
  if (c.loadTick >= 0) {
    c.loadReload = n;  // a transfer already due takes the newest count
    return;
  }
  if (!c.running) {
    ScheduleLoad(c, tick + 1, n, 0, true);
    return;
  }
  // Counting: mode 2 takes the new count at its next reload, mode 3 at the end of the half.
  const std::int64_t j = tick - c.origin + c.phase;
  const std::int64_t reload = c.reload;
  const std::int64_t r = j % reload;
  const std::int64_t base = j - r;
  if (c.Mode() == kMode2) {
    ScheduleLoad(c, tick + (base + reload - j), n, 0, true);
    return;
  }
  const std::int64_t high = (reload + 1) / 2;
  if (r < high) {
    // Ends the high half: the new count starts in its own low half.
    ScheduleLoad(c, tick + (base + high - j), n, (static_cast<std::int64_t>(n) + 1) / 2, true);
  } else {
    ScheduleLoad(c, tick + (base + reload - j), n, 0, true);
  }
}

void Pit8254::SetGate(int index, bool high) {
  Counter& c = counters_[index];
  if (c.gate == high) return;
  const std::int64_t tick = Now();
  if (index == 0) DropIrq0IfLowAt(tick);
  Sync(c, tick);
  c.gate = high;
  const PitMode mode = c.Mode();
  if (!high) {
    if (CountsOnceFromSoftwareLoad(mode)) {
      if (c.running) {
        Stop(c, tick);  // pauses; OUT keeps its level
        c.paused = true;
      }
    } else if (IsPeriodic(mode)) {
      Stop(c, tick);
      c.heldOut = true;  // OUT is forced high while the gate is low
      c.loadTick = -1;
    }
  } else if (CountsOnceFromSoftwareLoad(mode)) {
    if (c.paused) ScheduleLoad(c, tick + 1, c.reload, c.frozenPhase, false);
  } else if (c.countWritten) {
    // Modes 2 and 3 reload on the rising gate; modes 1 and 5 are triggered by it.
    ScheduleLoad(c, tick + 1, ReloadValue(c), 0, true);
  }
  if (index == 0) UpdateIrq0();
}

// ---- What the board sees ----

bool Pit8254::Out(int index) {
  return Current(counters_[index], Now()).out;
}

bool Pit8254::RefreshToggle() {
  Counter& c = counters_[1];
  const std::int64_t tick = Now();
  Sync(c, tick);
  std::int64_t edges = c.edgesBefore;
  if (c.running) edges += RisingEdges(c.Mode(), tick - c.origin + c.phase, c.reload);
  return edges & 1;
}

std::uint32_t Pit8254::ToneReload(int index) {
  Counter& c = counters_[index];
  Sync(c, Now());
  if (!c.gate || !IsPeriodic(c.Mode())) return 0;
  // A tone whose first reload is one tick away already counts as sounding.
  const std::uint32_t n = c.running ? c.reload : (c.loadTick >= 0 ? c.loadReload : 0);
  return n >= 2 ? n : 0;
}

bool Pit8254::ToneRunning(int index) {
  return ToneReload(index) != 0;
}

double Pit8254::ToneFrequency(int index) {
  const std::uint32_t n = ToneReload(index);
  return n ? kPitHz / n : 0.0;
}

[[gnu::hot]] void Pit8254::UpdateIrq0() {
  Counter& c = counters_[0];
  const std::int64_t tick = Now();
  const bool out = Current(c, tick).out;
  if (out != irq0Line_) {
    irq0Line_ = out;
    irq0_.Set(out);
  }
  clock_.Cancel(irq0Event_);
  irq0Event_ = 0;
  const std::int64_t next = NextIrq0EventTick(c, tick);
  if (next < 0) return;
  irq0Event_ = clock_.Schedule(PitTickTime(next), [this](Time) {
    // OUT's fall since the last event, if there was one, shows just before this tick.
    DropIrq0IfLowAt(Now() - 1);
    UpdateIrq0();
  });
}

[[gnu::hot]] void Pit8254::DropIrq0IfLowAt(std::int64_t tick) {
  if (irq0Line_ && !Current(counters_[0], tick).out) {
    irq0Line_ = false;
    irq0_.Set(false);
  }
}

[[gnu::hot]] std::int64_t Pit8254::NextIrq0EventTick(const Counter& c, std::int64_t tick) {
  std::int64_t next = -1;
  if (c.running) {
    const std::int64_t j = tick - c.origin + c.phase;
    std::int64_t change = NextOutChange(c.Mode(), j, c.reload);
    // A fall raises no request: it is no event, and shows in OUT's level when read.
    if (change >= 0 && !RunLevel(c.Mode(), change, c.reload, c.Modulus()).out) {
      change = NextOutChange(c.Mode(), change, c.reload);
    }
    if (change >= 0) next = tick + (change - j);
  }
  if (c.loadTick >= 0 && (next < 0 || c.loadTick < next)) next = c.loadTick;
  return next;
}

std::int64_t Pit8254::NextChangeTick(const Counter& c, std::int64_t tick) {
  std::int64_t next = -1;
  if (c.running) {
    const std::int64_t j = tick - c.origin + c.phase;
    const std::int64_t change = NextOutChange(c.Mode(), j, c.reload);
    if (change >= 0) next = tick + (change - j);
  }
  if (c.loadTick >= 0 && (next < 0 || c.loadTick < next)) next = c.loadTick;
  return next;
}

Time Pit8254::OutStableUntil(int index, Time now) {
  Counter& c = counters_[index];
  const std::int64_t tick = PitTickAt(now);
  Sync(c, tick);
  const std::int64_t next = NextChangeTick(c, tick);
  return next < 0 ? kNever : PitTickTime(next);
}

}  // namespace platform
