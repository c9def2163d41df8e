// The processor as a program can identify it (the Processor of core/processor.h): the FLAGS
// bits that each generation lets a program change (8086/186: bits 12-15 stuck at 1; 286 in
// real mode: stuck at 0; 386: AC does not stick; 486: ID does not stick; later: ID toggles and
// CPUID exists), CPUID, the time-stamp counter (RDTSC and model-specific register 10h) and the
// machine status word.
#pragma once

#include <cstdint>

#include "platform/core/clock.h"
#include "platform/core/instruction_boundary.h"
#include "platform/core/processor.h"
#include "platform/core/settings.h"

namespace platform {

class Cpu final : public Processor {
 public:
  // Identifies as `model`, in protected (virtual-8086) mode when `protectedMode`; reads the
  // time-stamp counter from `clock` and charges its instructions to `boundary`.
  Cpu(CpuModel model, bool protectedMode, const Clock& clock, InstructionBoundary& boundary);

  // POPF/POPFD: loads what the processor lets a real-mode program change; bit 9 is the
  // machine's interrupt flag.
  void WriteFlags(std::uint32_t flags) override;
  // PUSHF/PUSHFD. Processors before the 386 give only 16 bits.
  std::uint32_t ReadFlags() override;

  // CPUID: #UD on processors without it.
  CpuResult<CpuidRegisters> Cpuid(std::uint32_t leaf) override;
  // RDTSC: the count of core clocks since switch-on, from the emulated clock at the core
  // frequency; #UD without a time-stamp counter.
  CpuResult<std::uint64_t> ReadTsc() override;
  // RDMSR/WRMSR: only register 10h (the time-stamp counter) exists here; #UD before the
  // Pentium, #GP for other registers and in virtual-8086 mode.
  CpuResult<std::uint64_t> ReadMsr(std::uint32_t msr) override;
  CpuFault WriteMsr(std::uint32_t msr, std::uint64_t value) override;
  // SMSW: the low 16 bits of CR0 (PE set when a memory manager runs DOS in V86 mode); #UD on
  // the 8086.
  CpuResult<std::uint16_t> Smsw() override;

  void SetCoreFrequency(std::uint64_t hz) { coreHz_ = hz; }
  std::uint64_t CoreFrequency() const { return coreHz_; }

 private:
  // How FLAGS behave, from the oldest generation to the ones with CPUID.
  enum class Generation { k8086, k80286, k80386, k80486, kWithCpuid };

  void IdentifyHost();
  void IdentifyAs(std::uint32_t signature, std::uint32_t features);
  bool HasTsc() const {
    return generation_ == Generation::kWithCpuid && (leaf1_.edx & kTscFeature);
  }
  bool HasMsr() const { return generation_ == Generation::kWithCpuid && (leaf1_.edx & (1u << 5)); }
  std::uint64_t CoreClocks() const;

  const Clock& clock_;
  InstructionBoundary& boundary_;
  bool protectedMode_;
  Generation generation_ = Generation::kWithCpuid;
  std::uint32_t flags_ = 0x0002;
  CpuidRegisters leaf0_;
  CpuidRegisters leaf1_;
  std::uint64_t coreHz_ = 66'000'000;
  std::int64_t tscOffset_ = 0;  // set by a WRMSR to register 10h
};

}  // namespace platform
