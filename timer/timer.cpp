// TIMER: PC timing routines and the five-interrupt demonstration.
//
// The library turns counter 0 of the interval timer into a 48-bit time stamp (0.838 us per
// tick), removes its own cost from measurements, makes calibrated pauses, reports the
// counters' state and names the processor. The program prints its measurements and then lets
// the real-time clock's alarm, update and periodic interrupts, a frame-synchronised timer
// interrupt and the BIOS user tick run together for twenty seconds.
//
// Texts are code page 437 bytes: \x82 e-acute, \x83 a-circumflex, \x85 a-grave,
// \x88 e-circumflex, \x96 u-circumflex, \xE6 micro, \xF1 plus-minus, \xF8 degree. A literal
// is split where a hex escape would swallow the letter after it.
#include "timer/timer.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/core/bios_data_area.h"
#include "platform/core/costs.h"
#include "platform/core/pc.h"
#include "platform/dos/dos.h"

namespace timer {

namespace {

using platform::Regs;

// Length of one PIT tick in seconds.
constexpr double kPitTick = 8.381058807e-7;

// Ports.
constexpr std::uint16_t kPicMasterCommand = 0x20;
constexpr std::uint16_t kPicMasterMask = 0x21;
constexpr std::uint16_t kPicSlaveCommand = 0xA0;
constexpr std::uint16_t kPicSlaveMask = 0xA1;
constexpr std::uint16_t kPitCounter0 = 0x40;
constexpr std::uint16_t kPitCounter1 = 0x41;
constexpr std::uint16_t kPitCounter2 = 0x42;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kSystemControl = 0x61;
constexpr std::uint16_t kRtcIndex = 0x70;
constexpr std::uint16_t kRtcData = 0x71;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kVideoStatus = 0x3DA;

// 8259 commands.
constexpr std::uint8_t kReadIrr = 0x0A;  // OCW3: reads of port 20h give the request register
constexpr std::uint8_t kEndOfInterrupt = 0x20;

// 8254 control words.
constexpr std::uint8_t kCounter0RateGenerator = 0x34;
constexpr std::uint8_t kCounter0SquareWave = 0x36;
constexpr std::uint8_t kCounter0OneShot = 0x30;
constexpr std::uint8_t kLatchCounter0 = 0x00;
constexpr std::uint8_t kLatchCounter1 = 0x40;
constexpr std::uint8_t kReadBackStatusAll = 0xEE;
constexpr std::uint8_t kReadBackStatus0 = 0xE2;
constexpr std::uint8_t kCounter2SquareWave = 0xB6;

// Video status bits.
constexpr std::uint8_t kDisplayDisabled = 0x01;
constexpr std::uint8_t kVerticalRetrace = 0x08;

// Speaker: port 61h bit 0 gates counter 2, bit 1 lets its output through.
constexpr std::uint8_t kSpeakerBits = 0x03;

// RTC registers and bits.
constexpr std::uint8_t kNmiOff = 0x80;
constexpr std::uint8_t kRegisterA = 0x0A;
constexpr std::uint8_t kRegisterB = 0x0B;
constexpr std::uint8_t kRegisterC = 0x0C;
constexpr std::uint8_t kUpdateInProgress = 0x80;
constexpr std::uint8_t kSetBit = 0x80;
constexpr std::uint8_t kUpdateEnded = 0x10;
constexpr std::uint8_t kAlarm = 0x20;
constexpr std::uint8_t kPeriodic = 0x40;
constexpr std::uint8_t kInterruptEnables = 0x70;

// Interrupt vectors.
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kUserTickVector = 0x1C;
constexpr std::uint8_t kRtcVector = 0x70;

// Text cursor shapes as int 10h service 01h takes them.
constexpr std::uint16_t kNoCursor = 0x2000;
constexpr std::uint16_t kNormalCursor = 0x0607;

constexpr std::uint16_t kTextSegment = 0xB800;

int Bcd(std::uint8_t v) {
  return (v >> 4) * 10 + (v & 0x0F);
}

}  // namespace

std::uint8_t AlarmSecondsIn20(std::uint8_t seconds) {
  std::uint8_t s = static_cast<std::uint8_t>(seconds + 0x20);
  if (s >= 0x60) s = static_cast<std::uint8_t>(s + 0xA0);
  return s;
}

VblCalibration CalibrateVbl(double t) {
  return {static_cast<std::uint16_t>(static_cast<std::int32_t>(t / (16 * kPitTick) - 119)),
          static_cast<std::int32_t>(16 * t / kPitTick)};
}

TIMER::TIMER(platform::Pc& machine) : machine_(machine) {}

// ---------------------------------------------------------------------------------------------
// The C run time the program was written against.

void TIMER::Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The console stream is in text mode: each line feed goes out as CR LF.
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') out += '\r';
    out += *c;
  }
  machine_.Dos().WriteConsole(out);
}

int TIMER::Getch() {
  return machine_.Dos().ReadKeyNoEcho();
}

void TIMER::SetCursorShape(std::uint16_t shape) {
  Regs regs;
  regs.SetAh(0x01);
  regs.cx = shape;
  machine_.Int(0x10, regs);
}

platform::Vector TIMER::Getvect(std::uint8_t number) {
  return machine_.Dos().GetVector(number);
}

void TIMER::Setvect(std::uint8_t number, platform::Vector vector) {
  machine_.Dos().SetVector(number, std::move(vector));
}

// ---------------------------------------------------------------------------------------------
// Timer library.

void TIMER::EnterCritical() {
  machine_.Cli();
  ++CliCpt;
}

void TIMER::LeaveCritical() {
  if (--CliCpt <= 0) {
    CliCpt = 0;
    machine_.Sti();
  }
}

void TIMER::io_delay() {
  machine_.Work(platform::cost::kEmptyCall);
}

std::uint16_t TIMER::LitTimer0() {
  auto latchedCount = [this] {
    machine_.Out(kPitControl, kLatchCounter0);
    io_delay();
    const std::uint8_t low = machine_.In(kPitCounter0);
    io_delay();
    const std::uint8_t high = machine_.In(kPitCounter0);
    return static_cast<std::uint16_t>(high << 8 | low);
  };
  const std::uint16_t lsb1 = latchedCount();
  io_delay();
  const std::uint16_t lsb2 = latchedCount();
  // The counter runs down. A first reading above the second is the normal case; a first
  // reading near 0 means the counter reloaded between the two.
  if (lsb1 > lsb2 || lsb1 < 6) return static_cast<std::uint16_t>(65535 - lsb1);
  return static_cast<std::uint16_t>(65535 - lsb2 - 4);
}

void TIMER::TickPerso(Regs& regs) {
  ++Pcpt;
  OldTick(regs);
}

void TIMER::PTimer(CPT48B& cpt) {
  Critical([&] {
    cpt.lsb = LitTimer0();
    // A pending timer request with a small count: the period wrapped while interrupts were
    // off and TickPerso has not counted it yet.
    const bool pending = machine_.In(kPicMasterCommand) & 0x01;
    cpt.msb = pending && cpt.lsb < 0x8000 ? Pcpt + 1 : Pcpt;
  });
}

void TIMER::TimerDeb() {
  PTimer(TiDeb);
}

void TIMER::FloatWork(int operations) {
  machine_.Work(operations * platform::cost::kFloatOperation);
}

double TIMER::Elapsed(const CPT48B& a, const CPT48B& b) {
  // Formed in single precision as the original does, then scaled in double: two conversions,
  // a multiplication, an addition and the scaling.
  FloatWork(5);
  const float periods = static_cast<float>(static_cast<std::int32_t>(b.msb - a.msb)) * 65536.0f;
  const float ticks = static_cast<float>(static_cast<int>(b.lsb) - static_cast<int>(a.lsb));
  return static_cast<double>(periods + ticks) * kPitTick;
}

double TIMER::TimerFin(char mode) {
  PTimer(TiFin);
  const double t = Elapsed(TiDeb, TiFin);
  return mode != 0 ? t - TiOffsetTimer : t;
}

void TIMER::BusyLoop(std::int32_t n) {
  // The loop counter is a 16-bit signed integer compared with the low word of n.
  const auto passes = static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
  for (std::int16_t i = 0; i < passes; ++i) io_delay();
}

void TIMER::Pdelay(float delai) {
  // The arithmetic is the program's own work and takes its time: the calibration measures it
  // into PDelayOffset1 and PDelayOffset2.
  FloatWork(2);
  delai -= PDelayOffset1;
  if (static_cast<double>(delai) <= 0.001) {
    Critical([&] {
      FloatWork(3);
      BusyLoop(static_cast<std::int32_t>(static_cast<float>(PDelayFact) * delai));
    });
    return;
  }
  CPT48B deb, finStamp;
  PTimer(deb);
  FloatWork(1);
  const float fin = delai - 0.001f;
  double diff;
  do {
    PTimer(finStamp);
    diff = Elapsed(deb, finStamp);
    FloatWork(1);
  } while (diff < fin);
  Critical([&] {
    FloatWork(6);
    BusyLoop(static_cast<std::int32_t>(
        PDelayFact * (delai - diff - TiOffsetTimer - static_cast<double>(PDelayOffset2))));
  });
}

void TIMER::TimerInit() {
  machine_.Out(kPicMasterCommand, kReadIrr);
  machine_.Out(kPitControl, kCounter0RateGenerator);
  io_delay();
  machine_.Out(kPitCounter0, 0);
  machine_.Out(kPitCounter0, 0);
  CliCpt = 0;
  Pcpt = 0;
  Critical([&] {
    OldTick = Getvect(kUserTickVector);
    Setvect(kUserTickVector,
            platform::Vector("TIMER.TickPerso", [this](Regs& r) { TickPerso(r); }));
  });
  // Start at the beginning of a timer period: wait for its request, then let it be served.
  Critical([&] {
    machine_.Out(kPicMasterCommand, kReadIrr);
    while (!(machine_.In(kPicMasterCommand) & 0x01)) {
    }
  });
  io_delay();

  CPT48B cptdeb, cptfin;
  PTimer(cptdeb);
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) TimerDeb();
  }
  PTimer(cptfin);
  TiOffsetTimer = static_cast<float>(Elapsed(cptdeb, cptfin) / 100);

  PDelayFact = 1;
  PDelayOffset1 = 0;
  Critical([&] {
    TimerDeb();
    for (int i = 0; i < 100; ++i) Pdelay(0.0f);
    PDelayOffset1 = static_cast<float>(TimerFin(1) / 100);
  });

  static constexpr float kCalibrationPauses[10] = {0.0009f,  0.00085f, 0.0009f, 0.00095f,
                                                   0.0009f,  0.00085f, 0.0009f, 0.00095f,
                                                   0.00085f, 0.00095f};
  for (int pass = 0; pass < 10; ++pass) {
    double t = 0;
    Critical([&] {
      TimerDeb();
      for (float pause : kCalibrationPauses) Pdelay(pause);
      t = TimerFin(1);
    });
    PDelayFact = static_cast<std::int32_t>(PDelayFact / t * 0.0009 * 10);
  }

  double t = 0;
  Critical([&] {
    TimerDeb();
    for (int i = 0; i < 10; ++i) Pdelay(0.0011f);
    t = TimerFin(1);
  });
  PDelayOffset2 = static_cast<float>((t - 0.011) / 10);
}

void TIMER::TimerRestore() {
  machine_.Out(kPitControl, kCounter0SquareWave);
  io_delay();
  machine_.Out(kPitCounter0, 0);
  machine_.Out(kPitCounter0, 0);
  Critical([&] { Setvect(kUserTickVector, OldTick); });
}

std::uint8_t TIMER::ReadStatusCounter0() {
  machine_.Out(kPitControl, kReadBackStatus0);
  io_delay();
  return machine_.In(kPitCounter0);
}

void TIMER::ProgramCounter0(std::uint8_t control) {
  machine_.Out(kPitControl, control);
  io_delay();
  machine_.Out(kPitCounter0, 0);
  io_delay();
  machine_.Out(kPitCounter0, 0);
}

void TIMER::TimerAnalyseMode() {
  machine_.Out(kPitControl, kReadBackStatusAll);
  io_delay();
  static constexpr const char* kAccess[4] = {
      "une commande de latch\n", "le poids faible seulement\n", "le poids fort seulement\n",
      "le poids faible puis fort\n"};
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t status = machine_.In(static_cast<std::uint16_t>(kPitCounter0 + i));
    Printf("Etat du compteur n\xF8%d\n", i);
    Printf("********************\n");
    Printf(status & 0x01 ? "Le compteur est en mode BCD\n" : "Le compteur est en mode binaire\n");
    Printf("Le compteur est programm\x82 en mode %d\n", (status >> 1) & 7);
    Printf("Le dernier mode d'acc\x82s programm\x82 est ");
    Printf("%s", kAccess[(status >> 4) & 3]);
    Printf("\n");
  }

  int max = 0;
  for (int i = 0; i < 10000; ++i) {
    machine_.Out(kPitControl, kLatchCounter1);
    io_delay();
    const int value = machine_.In(kPitCounter1);
    if (value > max) max = value;
  }
  Printf(
      "la valeur maximale lue dans le compteur n\xF8"
      "1 est %d\n",
      max);

  // Ask counter 0 for BCD counting in its own mode and look whether the status follows.
  const std::uint8_t s0 = ReadStatusCounter0();
  io_delay();
  ProgramCounter0(static_cast<std::uint8_t>((s0 & 0x0F) | 0x31));
  machine_.Out(kPitControl, kReadBackStatus0);
  io_delay();
  const std::uint8_t s = machine_.In(kPitCounter0);
  Printf(s & 0x01 ? "Il est possible de " : "Il n'est pas possible de ");
  Printf(
      "changer le mode de fonctionnement du compteur n\xF8"
      "0\n");
  machine_.Out(kPitControl, static_cast<std::uint8_t>((s0 & 0x0F) | 0x30));
  machine_.Out(kPitCounter0, 0);
  machine_.Out(kPitCounter0, 0);
}

std::uint8_t TIMER::CpuId() {
  platform::Processor& cpu = machine_.Processor();
  constexpr std::uint32_t kHighNibble = 0xF000;

  // Bits 12-15 of FLAGS: always set on the 8086 and 8088, always clear on the 80286 in real
  // mode, writable from the 80386 on.
  std::uint32_t read = 0;
  Critical([&] {
    const std::uint32_t saved = cpu.ReadFlags();
    cpu.WriteFlags(saved & ~kHighNibble);
    read = cpu.ReadFlags();
    cpu.WriteFlags(saved);
  });
  if ((read & kHighNibble) == kHighNibble) return 0;
  Critical([&] {
    const std::uint32_t saved = cpu.ReadFlags();
    cpu.WriteFlags(saved | kHighNibble);
    read = cpu.ReadFlags();
    cpu.WriteFlags(saved);
  });
  if ((read & kHighNibble) == 0) return 2;

  // The alignment-check flag exists from the 80486 on, the identification flag from the
  // processors that have the identification instruction. (The original keeps the stack
  // pointer aligned to 4 bytes around these, so that setting AC cannot fault.)
  auto toggles = [&](std::uint32_t bit) {
    bool changed = false;
    Critical([&] {
      const std::uint32_t saved = cpu.ReadFlags();
      cpu.WriteFlags(saved ^ bit);
      changed = ((cpu.ReadFlags() ^ saved) & bit) != 0;
      cpu.WriteFlags(saved);
    });
    return changed;
  };
  if (!toggles(platform::Processor::kAlignmentCheck)) return 3;
  if (!toggles(platform::Processor::kIdFlag)) return 4;

  // Only reached when the identification flag toggles, so the instruction exists.
  const std::uint32_t family = (cpu.Cpuid(1).value.eax >> 8) & 0x0F;
  if (family == 4) return 4;
  if (family == 5) return 5;
  return 6;
}

double TIMER::LitTimerPentium() {
  // The Pentium's model-specific register 10h. (Where the processor refuses it, the original
  // takes the processor's fault; here the result is then 0.)
  const std::uint64_t tsc = machine_.Processor().ReadMsr(0x10).value;
  const auto w3 = static_cast<std::uint16_t>(tsc >> 48);
  const auto w2 = static_cast<std::uint16_t>(tsc >> 32);
  const auto w1 = static_cast<std::uint16_t>(tsc >> 16);
  const auto w0 = static_cast<std::uint16_t>(tsc);
  return ((w3 * 65536.0 + w2) * 65536.0 + w1) * 65536.0 + w0;
}

std::uint8_t TIMER::TesteTimerPentium() {
  // In real mode nothing stands between the program and the timer.
  if (!(machine_.Processor().Smsw().value & 0x0001)) return 0;
  const std::uint8_t s0 = ReadStatusCounter0();
  io_delay();
  ProgramCounter0(static_cast<std::uint8_t>((s0 & 0x0F) | 0x31));
  machine_.Out(kPitControl, kReadBackStatus0);
  io_delay();
  const std::uint8_t s = machine_.In(kPitCounter0);
  if (s & 0x01) {
    machine_.Out(kPitControl, static_cast<std::uint8_t>((s0 & 0x0F) | 0x30));
    machine_.Out(kPitCounter0, 0);
    machine_.Out(kPitCounter0, 0);
    return 0;
  }
  return 1;  // a memory manager keeps the change from reaching the timer
}

// ---------------------------------------------------------------------------------------------
// Real-time clock.

std::uint8_t TIMER::LitRTC(std::uint8_t registre) {
  if (registre > 0x3F) return 0;
  std::uint8_t value = 0;
  // One critical section from the update check to the read: an interrupt in between could
  // outlast the 244 us that a clear update-in-progress bit guarantees.
  Critical([&] {
    if (registre <= 9) {
      // Time and alarm bytes are stable only while no update is in progress.
      do {
        machine_.Out(kRtcIndex, kRegisterA | kNmiOff);
        io_delay();
      } while (machine_.In(kRtcData) & kUpdateInProgress);
    }
    machine_.Out(kRtcIndex, registre | kNmiOff);
    io_delay();
    value = machine_.In(kRtcData);
    machine_.Out(kRtcIndex, 0);
    io_delay();
  });
  return value;
}

void TIMER::EcritRTC(std::uint8_t registre, std::uint8_t val) {
  if (registre > 0x3F) return;
  Critical([&] {
    if (registre <= 9) {
      // Halt the updates while a time or alarm byte changes.
      machine_.Out(kRtcIndex, kRegisterB | kNmiOff);
      io_delay();
      const std::uint8_t b = machine_.In(kRtcData);
      machine_.Out(kRtcData, b | kSetBit);
      machine_.Out(kRtcIndex, registre | kNmiOff);
      io_delay();
      machine_.Out(kRtcData, val);
      machine_.Out(kRtcIndex, kRegisterB | kNmiOff);
      io_delay();
      machine_.Out(kRtcData, b);
    } else {
      machine_.Out(kRtcIndex, registre | kNmiOff);
      io_delay();
      machine_.Out(kRtcData, val);
    }
    machine_.Out(kRtcIndex, 0);
    io_delay();
  });
}

std::uint32_t TIMER::BiosTicks() {
  Regs regs;
  regs.SetAh(0x00);
  machine_.Int(0x1A, regs);
  return static_cast<std::uint32_t>(regs.cx) << 16 | regs.dx;
}

bool TIMER::ClockService(std::uint8_t function, std::uint32_t t0, Regs& regs) {
  do {
    regs = Regs{};
    regs.SetAh(function);
    machine_.Int(0x1A, regs);
    if (BiosTicks() != t0) return false;
  } while (regs.carry);
  return true;
}

int TIMER::remise_a_l_heure() {
  // Start right after a timer tick, so that the whole reading fits in one tick period.
  Critical([&] {
    machine_.Out(kPicMasterCommand, kReadIrr);
    while (!(machine_.In(kPicMasterCommand) & 0x01)) {
    }
    TimerDeb();
  });
  io_delay();
  const std::uint32_t t0 = BiosTicks();

  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  Regs regs;
  for (;;) {
    if (!ClockService(0x04, t0, regs)) return 1;
    day = Bcd(regs.Dl());
    month = Bcd(regs.Dh());
    year = Bcd(regs.Cl()) + (regs.Ch() == 0x20 ? 2000 : 1900);
    if (!ClockService(0x02, t0, regs)) return 1;
    hour = Bcd(regs.Ch());
    minute = Bcd(regs.Cl());
    second = Bcd(regs.Dh());
    // Midnight between the date and the time: read both again.
    if (!ClockService(0x04, t0, regs)) return 1;
    if (Bcd(regs.Dl()) == day) break;
  }
  machine_.Dos().SetDate(year, month, day);
  machine_.Dos().SetTime(hour, minute, second, 50);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The demonstration's interrupt handlers.

void TIMER::fct_vbl() {
  CoulFond = (CoulFond + 1) & 0x3F;
  machine_.Out(kDacWriteIndex, 0);
  machine_.Out(kDacData, 0);
  machine_.Out(kDacData, 0);
  machine_.Out(kDacData, static_cast<std::uint8_t>(CoulFond));
}

void TIMER::ItVbl(Regs& regs) {
  WaitStatusBit(kVerticalRetrace, true);
  // One shot: the next interrupt comes one frame later, just before the next retrace.
  machine_.Out(kPitControl, kCounter0OneShot);
  machine_.Out(kPitCounter0, static_cast<std::uint8_t>(DureeVbl));
  machine_.Out(kPitCounter0, static_cast<std::uint8_t>(DureeVbl >> 8));
  fct_vbl();
  // The BIOS handler runs on average once per 65536 ticks, which keeps the BIOS clock and the
  // user tick at their usual rate; it ends the interrupt itself.
  AccVBL += IncVBL;
  if (AccVBL >= 0x1000000) {
    AccVBL -= 0x1000000;
    OldTick(regs);
    return;
  }
  machine_.Out(kPicMasterCommand, kEndOfInterrupt);
}

void TIMER::ItUserTick(Regs& regs) {
  if (CptSound > 0) {
    --CptSound;
  } else {
    machine_.Out(kSystemControl, machine_.In(kSystemControl) & ~kSpeakerBits);
  }
  OldUserTick(regs);
}

void TIMER::ItUF() {
  ++DureeDemo;
  CptSound = 3;
  machine_.Out(kPitControl, kCounter2SquareWave);
  machine_.Out(kPitCounter2, 0x00);  // 0600h: about 777 Hz
  machine_.Out(kPitCounter2, 0x06);
  machine_.Out(kSystemControl, machine_.In(kSystemControl) | kSpeakerBits);
}

void TIMER::ItAF() {
  DemoFlag = 1;
}

void TIMER::ItPF() {
  // x -> 5x + 1 modulo 4096 visits every value, so the X characters land in scattered order.
  do {
    pos = (pos * 5 + 1) & 0x0FFF;
  } while (pos > 4000);
  machine_.PokeByte(kTextSegment, pos & 0xFFFE, 'X');
}

void TIMER::ItRTC(Regs&) {
  std::uint8_t src = LitRTC(kRegisterC);
  do {
    if (src & kUpdateEnded) ItUF();
    if (src & kAlarm) ItAF();
    if (src & kPeriodic) ItPF();
    src = LitRTC(kRegisterC) & kInterruptEnables;
  } while (src != 0);
  machine_.Out(kPicSlaveCommand, kEndOfInterrupt);
  machine_.Out(kPicMasterCommand, kEndOfInterrupt);
}

// ---------------------------------------------------------------------------------------------
// The program.

void TIMER::WaitStatusBit(std::uint8_t bit, bool set) {
  while (((machine_.In(kVideoStatus) & bit) != 0) != set) {
  }
}

void TIMER::WaitVerticalRetrace() {
  WaitStatusBit(kVerticalRetrace, true);
  WaitStatusBit(kVerticalRetrace, false);
}

void TIMER::WaitLine() {
  WaitStatusBit(kDisplayDisabled, true);
  WaitStatusBit(kDisplayDisabled, false);
}

int TIMER::main() {
  Printf("\n\n");
  Printf("Petit exemple de l'utilisation des routines timer\n");
  Printf("%s\n\n", std::string(50, '*').c_str());

  TimerAnalyseMode();
  Getch();

  TimerInit();
  MeasureTimerInterrupt();
  MeasureFrameRate();
  MeasureLineRate();
  MeasurePause();
  MeasurePrintf();
  TimerRestore();

  ReportProcessor();
  Getch();

  AnnounceDemo();
  Getch();

  StartDemo();
  RunDemo();
  EndDemo();

  Printf("\nEt c'est fini ....\n");
  return 1;
}

void TIMER::MeasureTimerInterrupt() {
  // With only IRQ 0 allowed, wait for a timer request with interrupts off, take the start
  // stamp, and let the interrupt run.
  const std::uint8_t mask = machine_.In(kPicMasterMask);
  machine_.Out(kPicMasterMask, 0xFE);
  Critical([&] {
    machine_.Out(kPicMasterCommand, kReadIrr);
    while (!(machine_.In(kPicMasterCommand) & 0x01)) {
    }
    TimerDeb();
  });
  io_delay();
  const double t = TimerFin(0);
  machine_.Out(kPicMasterMask, mask);
  Printf(
      "\nDur\x82"
      "e de l'it timer (IRQ0) : %ld\xE6"
      "s\n",
      static_cast<long>(t * 1e6));
}

void TIMER::MeasureFrameRate() {
  // Over 16 frames; the frame's length also sets the one-shot count of the demonstration's
  // retrace interrupt.
  double t = 0;
  WaitVerticalRetrace();
  TimerDeb();
  for (int i = 0; i < 15; ++i) {
    WaitVerticalRetrace();
    io_delay();
  }
  Critical([&] {
    WaitVerticalRetrace();
    t = TimerFin(0);
  });
  Printf(
      "Fr\x82quence image de la carte vid\x82o : %.3f \xF1"
      "0.001Hz\n",
      16 / t);
  const VblCalibration vbl = CalibrateVbl(t);
  DureeVbl = vbl.dureeVbl;
  IncVBL = vbl.incVbl;
}

void TIMER::MeasureLineRate() {
  // Over 10 lines, starting at the first line of a frame.
  double t = 0;
  WaitVerticalRetrace();
  Critical([&] {
    WaitLine();
    TimerDeb();
    for (int i = 0; i < 10; ++i) {
      WaitLine();
      io_delay();
    }
    t = TimerFin(0);
  });
  Printf("Fr\x82quence ligne de la carte vid\x82o : %.1f kHz\n", 0.01 / t);
}

void TIMER::MeasurePause() {
  double t = 0;
  Critical([&] {
    TimerDeb();
    Pdelay(0.0005f);
    t = TimerFin(1);
  });
  Printf(
      "On a demand\x82 une pause de 500\xE6"
      "s, on a mesur\x82 : %ld\xE6"
      "s\n",
      static_cast<long>(t * 1e6));
}

void TIMER::MeasurePrintf() {
  TimerDeb();
  Printf("L'affichage de ce texte a pris ");
  const double t = TimerFin(1);
  Printf(
      "%ld\xE6"
      "s\n",
      static_cast<long>(t * 1e6));
}

void TIMER::ReportProcessor() {
  static constexpr const char* kProcessors[7] = {
      "Ce programme est execut\x82 sur un 8086\n",
      nullptr,
      "Ce programme est execut\x82 sur un 80286\n",
      "Ce programme est execut\x82 sur un 80386\n",
      "Ce programme est execut\x82 sur un 80486\n",
      "Ce programme est execut\x82 sur un Pentium\n",
      "Ce programme est execut\x82 sur un processeur inconnu\n"};
  const std::uint8_t proc = CpuId();
  Printf("\n");
  Printf("%s", kProcessors[proc]);
  if (proc != 5) {
    Printf("On ne pourra pas utiliser le timer du Pentium (bien s\x96r !!)\n");
  } else if (TesteTimerPentium() == 0) {
    Printf("On peut utiliser le timer du Pentium\n");
  } else {
    Printf("l'environnement ne permet pas d'utiliser le timer du Pentium\n");
  }
}

void TIMER::AnnounceDemo() {
  Printf("\nVous allez voir les 5 sources d'interruptions travailler en m\x88me temps\n");
  Printf(
      "1- Alarme RTC : fixe la dur\x82"
      "e de la nano-d\x82mo \x85 20 secondes\n");
  Printf(
      "2- Actualisation RTC : d\x82"
      "clenche les beep sonores et indique la dur\x82"
      "e\n");
  Printf(
      "3- Interruption p\x82riodique RTC : rempli l'\x82"
      "cran de 'X' \x85 128Hz\n");
  Printf(
      "4- Interruption VBL : change la couleur du fond de l'\x82"
      "cran en bleu\n");
  Printf(
      "5- Interruption 18.2 fois par seconde : d\x82termine la dur\x82"
      "e des beeps\n");
  Printf(
      "En t\x83"
      "che d'avant-plan on affiche la dur\x82"
      "e de la nano-d\x82mo\n");
  Printf("\nTapez sur une touche pour commencer\n");
}

void TIMER::StartDemo() {
  DemoFlag = 0;
  CptSound = 0;
  AccVBL = 0;
  DureeDemo = 0;
  CoulFond = 0;
  // The BIOS's clock wait service must not take the periodic interrupt for itself.
  std::uint8_t waitFlags = machine_.PeekByte(platform::bda::kSegment, platform::bda::kWaitStatus);
  machine_.PokeByte(platform::bda::kSegment, platform::bda::kWaitStatus, waitFlags | 0x01);
  waitFlags = machine_.PeekByte(platform::bda::kSegment, platform::bda::kWaitStatus);
  machine_.PokeByte(platform::bda::kSegment, platform::bda::kWaitStatus, waitFlags & 0x7F);

  EcritRTC(kRegisterB, LitRTC(kRegisterB) & 0x8F);
  EcritRTC(1, AlarmSecondsIn20(LitRTC(0)));
  EcritRTC(3, 0xFF);
  EcritRTC(5, 0xFF);
  EcritRTC(kRegisterA, 0x22);  // 32.768 kHz time base, periodic interrupt at 128 Hz
  Critical([&] {
    OldRTC = Getvect(kRtcVector);
    Setvect(kRtcVector, platform::Vector("TIMER.ItRTC", [this](Regs& r) { ItRTC(r); }));
  });
  LitRTC(kRegisterC);
  EcritRTC(kRegisterB, LitRTC(kRegisterB) | kInterruptEnables);
  machine_.Out(kPicSlaveMask, machine_.In(kPicSlaveMask) & ~0x01);
  machine_.Out(kPicMasterMask, machine_.In(kPicMasterMask) & ~0x04);
  Critical([&] {
    OldUserTick = Getvect(kUserTickVector);
    Setvect(kUserTickVector,
            platform::Vector("TIMER.ItUserTick", [this](Regs& r) { ItUserTick(r); }));
  });
  Critical([&] {
    OldTick = Getvect(kTimerVector);
    Setvect(kTimerVector, platform::Vector("TIMER.ItVbl", [this](Regs& r) { ItVbl(r); }));
  });
  machine_.Out(kPitControl, kCounter0OneShot);
  machine_.Out(kPitCounter0, static_cast<std::uint8_t>(DureeVbl));
  machine_.Out(kPitCounter0, static_cast<std::uint8_t>(DureeVbl >> 8));
}

void TIMER::RunDemo() {
  SetCursorShape(kNoCursor);
  while (DemoFlag == 0) Printf("Il reste %d secondes ...\r", 20 - DureeDemo);
  SetCursorShape(kNormalCursor);
  // The last beep ends at a user tick; the loop is the program's own instructions.
  while (CptSound != 0) machine_.Work(platform::cost::kPollPass);
}

void TIMER::EndDemo() {
  EcritRTC(kRegisterB, LitRTC(kRegisterB) & 0x8F);
  LitRTC(kRegisterC);
  EcritRTC(kRegisterA, 0x26);  // the standard 1024 Hz rate
  Critical([&] { Setvect(kRtcVector, OldRTC); });
  Critical([&] { Setvect(kUserTickVector, OldUserTick); });
  Critical([&] { Setvect(kTimerVector, OldTick); });
  std::uint8_t waitFlags = machine_.PeekByte(platform::bda::kSegment, platform::bda::kWaitStatus);
  machine_.PokeByte(platform::bda::kSegment, platform::bda::kWaitStatus, waitFlags & 0xFE);
  waitFlags = machine_.PeekByte(platform::bda::kSegment, platform::bda::kWaitStatus);
  machine_.PokeByte(platform::bda::kSegment, platform::bda::kWaitStatus, waitFlags | 0x80);
  machine_.Out(kPitControl, kCounter0SquareWave);
  io_delay();
  machine_.Out(kPitCounter0, 0);
  machine_.Out(kPitCounter0, 0);
  machine_.Out(kDacWriteIndex, 0);
  machine_.Out(kDacData, 0);
  machine_.Out(kDacData, 0);
  machine_.Out(kDacData, 0);
  machine_.Out(kSystemControl, machine_.In(kSystemControl) & ~kSpeakerBits);
}

}  // namespace timer

void TimerMain(platform::Pc& machine) {
  timer::TIMER program(machine);
  const int code = program.main();
  machine.Dos().Terminate(static_cast<std::uint8_t>(code));
}
