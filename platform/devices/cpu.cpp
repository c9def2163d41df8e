#include "platform/devices/cpu.h"

#include <cstring>

#include "platform/core/costs.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define MARQELOT_HOST_CPUID 1
#endif

namespace platform {

namespace {

// The 12-byte vendor name of the emulated processors, as CPUID 0 spreads it over EBX, EDX, ECX.
constexpr char kVendor[] = "MarqelotPC86";

// CPUID 1 EDX feature bits of the models: FPU, VME, DE, PSE, TSC, MSR, MCE, CX8 and so on.
constexpr std::uint32_t k486Features = 0x00000003;
constexpr std::uint32_t kPentiumFeatures = 0x000001BF;
constexpr std::uint32_t kP6Features = 0x0080FBFF;

std::uint32_t VendorWord(int index) {
  std::uint32_t word;
  std::memcpy(&word, kVendor + 4 * index, 4);
  return word;
}

// The FLAGS bits a real-mode program can change: the arithmetic and control flags (CF, PF,
// AF, ZF, SF, TF, IF, DF, OF), then IOPL and NT from the 386, AC from the 486, ID with CPUID.
constexpr std::uint32_t kBaseFlags = 0x0FD5;
constexpr std::uint32_t kIoplNt = 0x7000;

}  // namespace

Cpu::Cpu(CpuModel model, bool protectedMode, const Clock& clock, InstructionBoundary& boundary)
    : clock_(clock), boundary_(boundary), protectedMode_(protectedMode) {
  switch (model) {
    case CpuModel::k8086:
      generation_ = Generation::k8086;
      break;
    case CpuModel::k80286:
      generation_ = Generation::k80286;
      break;
    case CpuModel::k80386:
      generation_ = Generation::k80386;
      break;
    case CpuModel::k80486:
      generation_ = Generation::k80486;
      break;
    case CpuModel::k80486WithCpuid:
      IdentifyAs(0x0480, k486Features);  // family 4, model 8
      break;
    case CpuModel::kPentium:
      IdentifyAs(0x0525, kPentiumFeatures);  // family 5, model 2, stepping 5
      break;
    case CpuModel::kP6:
      IdentifyAs(0x0633, kP6Features);  // family 6, model 3, stepping 3
      coreHz_ = 200'000'000;
      break;
    case CpuModel::kHost:
      IdentifyHost();
      break;
  }
  flags_ = generation_ == Generation::k8086 ? 0xF002 : 0x0002;
}

void Cpu::IdentifyAs(std::uint32_t signature, std::uint32_t features) {
  generation_ = Generation::kWithCpuid;
  leaf0_ = CpuidRegisters{1, VendorWord(0), VendorWord(2), VendorWord(1)};
  leaf1_ = CpuidRegisters{signature, 0, 0, features};
}

void Cpu::IdentifyHost() {
#ifdef MARQELOT_HOST_CPUID
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    generation_ = Generation::kWithCpuid;
    leaf0_ = CpuidRegisters{a, b, c, d};
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d)) leaf1_ = CpuidRegisters{a, b, c, d};
    return;
  }
#endif
  IdentifyAs(0x0525, kPentiumFeatures);  // a host without CPUID: a Pentium-class machine
}

void Cpu::WriteFlags(std::uint32_t flags) {
  std::uint32_t stored;
  switch (generation_) {
    case Generation::k8086:
      stored = (flags & kBaseFlags) | 0xF000;
      break;
    case Generation::k80286:
      stored = flags & kBaseFlags;
      break;
    case Generation::k80386:
      stored = flags & (kBaseFlags | kIoplNt);
      break;
    case Generation::k80486:
      stored = flags & (kBaseFlags | kIoplNt | kAlignmentCheck);
      break;
    default:
      stored = flags & (kBaseFlags | kIoplNt | kAlignmentCheck | kIdFlag);
  }
  flags_ = stored | 0x0002;  // bit 1 always reads 1, bits 3 and 5 always 0
  boundary_.SetInterruptFlag((flags & kInterruptFlag) != 0);
  boundary_.Spend(cost::kFlagInstruction);
}

std::uint32_t Cpu::ReadFlags() {
  std::uint32_t flags = flags_ & ~kInterruptFlag;
  if (boundary_.InterruptsEnabled()) flags |= kInterruptFlag;
  if (generation_ == Generation::k8086 || generation_ == Generation::k80286) flags &= 0xFFFF;
  boundary_.Spend(cost::kFlagInstruction);
  return flags;
}

CpuResult<CpuidRegisters> Cpu::Cpuid(std::uint32_t leaf) {
  boundary_.Spend(cost::kCpuid);
  if (generation_ != Generation::kWithCpuid) return {CpuFault::kInvalidOpcode, {}};
  // Only the two basic leaves are kept; others read as zero.
  if (leaf == 0) return {CpuFault::kNone, leaf0_};
  if (leaf == 1) return {CpuFault::kNone, leaf1_};
  return {CpuFault::kNone, {}};
}

std::uint64_t Cpu::CoreClocks() const {
  const __int128 clocks = static_cast<__int128>(clock_.Now()) * coreHz_ / kSecond;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(clocks) + tscOffset_);
}

CpuResult<std::uint64_t> Cpu::ReadTsc() {
  boundary_.Spend(cost::kReadTsc);
  if (!HasTsc()) return {CpuFault::kInvalidOpcode, 0};
  // CR4.TSD is clear, so RDTSC works in real and virtual-8086 mode alike.
  return {CpuFault::kNone, CoreClocks()};
}

CpuResult<std::uint64_t> Cpu::ReadMsr(std::uint32_t msr) {
  boundary_.Spend(cost::kReadMsr);
  if (!HasMsr()) return {CpuFault::kInvalidOpcode, 0};
  if (protectedMode_ || msr != 0x10) return {CpuFault::kGeneralProtection, 0};
  return {CpuFault::kNone, CoreClocks()};
}

CpuFault Cpu::WriteMsr(std::uint32_t msr, std::uint64_t value) {
  boundary_.Spend(cost::kReadMsr);
  if (!HasMsr()) return CpuFault::kInvalidOpcode;
  if (protectedMode_ || msr != 0x10) return CpuFault::kGeneralProtection;
  tscOffset_ += static_cast<std::int64_t>(value - CoreClocks());
  return CpuFault::kNone;
}

CpuResult<std::uint16_t> Cpu::Smsw() {
  boundary_.Spend(cost::kSmsw);
  if (generation_ == Generation::k8086) return {CpuFault::kInvalidOpcode, 0};
  const std::uint16_t pe = protectedMode_ ? 1 : 0;
  // The 286 reads its unused MSW bits as 1; later processors show CR0.ET (bit 4) set.
  const std::uint16_t fixed = generation_ == Generation::k80286 ? 0xFFF0 : 0x0010;
  return {CpuFault::kNone, static_cast<std::uint16_t>(fixed | pe)};
}

}  // namespace platform
