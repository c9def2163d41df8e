// The processor's identification instructions as a program executes them: PUSHF/POPF with the
// FLAGS bits that tell the generations apart, CPUID, RDTSC, RDMSR/WRMSR and SMSW. An
// instruction the modelled processor lacks, or one it refuses in the current mode, comes back
// as a fault (#UD or #GP) instead of a value: a real program would have taken the exception,
// and the caller decides what that means. The chip that answers is devices/cpu.h.
#pragma once

#include <cstdint>

namespace platform {

enum class CpuFault { kNone, kInvalidOpcode, kGeneralProtection };

template <typename T>
struct CpuResult {
  CpuFault fault = CpuFault::kNone;
  T value{};
  bool Ok() const { return fault == CpuFault::kNone; }
};

struct CpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  friend bool operator==(const CpuidRegisters&, const CpuidRegisters&) = default;
};

class Processor {
 public:
  // FLAGS bits with a meaning for identification.
  static constexpr std::uint32_t kInterruptFlag = 1u << 9;
  static constexpr std::uint32_t kAlignmentCheck = 1u << 18;
  static constexpr std::uint32_t kIdFlag = 1u << 21;
  static constexpr std::uint32_t kTscFeature = 1u << 4;  // CPUID 1, EDX

  // POPF/POPFD: loads what the processor lets a real-mode program change; bit 9 is the
  // machine's interrupt flag.
  virtual void WriteFlags(std::uint32_t flags) = 0;
  // PUSHF/PUSHFD. Processors before the 386 give only 16 bits.
  virtual std::uint32_t ReadFlags() = 0;
  // CPUID: #UD on processors without it.
  virtual CpuResult<CpuidRegisters> Cpuid(std::uint32_t leaf) = 0;
  // RDTSC: the count of core clocks since switch-on; #UD without a time-stamp counter.
  virtual CpuResult<std::uint64_t> ReadTsc() = 0;
  // RDMSR/WRMSR: only register 10h (the time-stamp counter) exists; #UD before the Pentium,
  // #GP for other registers and in virtual-8086 mode.
  virtual CpuResult<std::uint64_t> ReadMsr(std::uint32_t msr) = 0;
  virtual CpuFault WriteMsr(std::uint32_t msr, std::uint64_t value) = 0;
  // SMSW: the low 16 bits of CR0 (PE set when a memory manager runs DOS in V86 mode); #UD on
  // the 8086.
  virtual CpuResult<std::uint16_t> Smsw() = 0;

 protected:
  ~Processor() = default;
};

}  // namespace platform
