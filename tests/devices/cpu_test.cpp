#include "platform/devices/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "tests/devices/device_fixture.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include "tests/support/param_names.h"
#endif

namespace platform {
namespace {

using testing::FixedSettings;

// The identification a real-mode program makes, each flag test in its own section with
// interrupts off: 0 8086, 2 80286, 3 80386, 4 80486, 5 Pentium, 6 other.
int IdentifyAsATimerProgramDoes(Machine& m) {
  Cpu& cpu = m.Cpu();
  m.Cli();
  std::uint32_t saved = cpu.ReadFlags();
  cpu.WriteFlags(saved & ~0xF000u);
  std::uint32_t flags = cpu.ReadFlags();
  cpu.WriteFlags(saved);
  m.Sti();
  if ((flags & 0xF000) == 0xF000) return 0;

  m.Cli();
  saved = cpu.ReadFlags();
  cpu.WriteFlags(saved | 0xF000);
  flags = cpu.ReadFlags();
  cpu.WriteFlags(saved);
  m.Sti();
  if ((flags & 0xF000) == 0) return 2;

  m.Cli();
  saved = cpu.ReadFlags();
  cpu.WriteFlags(saved ^ Cpu::kAlignmentCheck);
  flags = cpu.ReadFlags();
  cpu.WriteFlags(saved);
  m.Sti();
  if (((flags ^ saved) & Cpu::kAlignmentCheck) == 0) return 3;

  m.Cli();
  saved = cpu.ReadFlags();
  cpu.WriteFlags(saved ^ Cpu::kIdFlag);
  flags = cpu.ReadFlags();
  cpu.WriteFlags(saved);
  m.Sti();
  if (((flags ^ saved) & Cpu::kIdFlag) == 0) return 4;

  const auto id = cpu.Cpuid(1);
  EXPECT_TRUE(id.Ok());
  const std::uint32_t family = (id.value.eax >> 8) & 0x0F;
  if (family == 4) return 4;
  if (family == 5) return 5;
  return 6;
}

struct ModelCase {
  CpuModel model;
  int code;
  bool hasCpuid;
};

class CpuModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CpuModels, FlagsTestsAndCpuidNameTheProcessor) {
  Machine m(FixedSettings(GetParam().model));
  EXPECT_EQ(IdentifyAsATimerProgramDoes(m), GetParam().code);
  EXPECT_TRUE(m.InterruptsEnabled());
  EXPECT_EQ(m.Cpu().Cpuid(0).Ok(), GetParam().hasCpuid);
}

TEST_P(CpuModels, FixedFlagBitsReadTheSameOnEveryModel) {
  Machine m(FixedSettings(GetParam().model));
  m.Cpu().WriteFlags(0xFFFFFFFF);
  std::uint32_t flags = m.Cpu().ReadFlags();
  EXPECT_EQ(flags & 0x2A, 0x02);  // bit 1 set, bits 3 and 5 clear
  EXPECT_TRUE(m.InterruptsEnabled());
  m.Cpu().WriteFlags(0);
  flags = m.Cpu().ReadFlags();
  EXPECT_EQ(flags & 0x2A, 0x02);
  EXPECT_EQ(flags & Cpu::kInterruptFlag, 0u);
  EXPECT_FALSE(m.InterruptsEnabled());  // POPF loads IF
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CpuModels,
    ::testing::Values(ModelCase{CpuModel::k8086, 0, false}, ModelCase{CpuModel::k80286, 2, false},
                      ModelCase{CpuModel::k80386, 3, false}, ModelCase{CpuModel::k80486, 4, false},
                      ModelCase{CpuModel::k80486WithCpuid, 4, true},
                      ModelCase{CpuModel::kPentium, 5, true}, ModelCase{CpuModel::kP6, 6, true}),
    [](const auto& info) {
      const auto& c = info.param;
      return marqelot_test::RowName(
          info.index, "generation " + std::to_string(c.code) + (c.hasCpuid ? " with cpuid" : ""));
    });

TEST(Cpu, CpuidGivesVendorAndSignature) {
  Machine m(FixedSettings(CpuModel::kPentium));
  const auto leaf0 = m.Cpu().Cpuid(0);
  ASSERT_TRUE(leaf0.Ok());
  EXPECT_GE(leaf0.value.eax, 1u);
  char vendor[13] = {};
  std::memcpy(vendor, &leaf0.value.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.value.edx, 4);
  std::memcpy(vendor + 8, &leaf0.value.ecx, 4);
  EXPECT_EQ(std::string(vendor), "MarqelotPC86");
  const auto leaf1 = m.Cpu().Cpuid(1);
  EXPECT_EQ((leaf1.value.eax >> 8) & 0xF, 5u);
  EXPECT_NE(leaf1.value.edx & Cpu::kTscFeature, 0u);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Cpu, HostModelReportsTheHostsIdentification) {
  Machine m(FixedSettings(CpuModel::kHost));
  unsigned a, b, c, d;
  ASSERT_TRUE(__get_cpuid(0, &a, &b, &c, &d));
  const auto leaf0 = m.Cpu().Cpuid(0);
  ASSERT_TRUE(leaf0.Ok());
  EXPECT_EQ(leaf0.value, (CpuidRegisters{a, b, c, d}));
  m.Cpu().WriteFlags(m.Cpu().ReadFlags() ^ Cpu::kIdFlag);
  EXPECT_NE(m.Cpu().ReadFlags() & Cpu::kIdFlag, 0u);
}
#endif

TEST(Cpu, TimeStampCounterCountsCoreClocksOfTheEmulatedClock) {
  Machine m(FixedSettings(CpuModel::kPentium));
  m.Cli();
  m.Cpu().SetCoreFrequency(66'000'000);
  const auto t1 = m.Cpu().ReadTsc();
  ASSERT_TRUE(t1.Ok());
  m.Work(Milliseconds(1));
  const auto t2 = m.Cpu().ReadTsc();
  // 1 ms at 66 MHz, plus the 100 ns of the RDTSC itself.
  EXPECT_EQ(t2.value - t1.value, 66'000u + 7u);
  const auto msr = m.Cpu().ReadMsr(0x10);
  ASSERT_TRUE(msr.Ok());
  EXPECT_EQ(msr.value - t2.value, 20u);  // the RDMSR's 300 ns
  EXPECT_EQ(m.Cpu().ReadMsr(0x11).fault, CpuFault::kGeneralProtection);
  EXPECT_EQ(m.Cpu().WriteMsr(0x10, 1'000'000), CpuFault::kNone);
  EXPECT_NEAR(static_cast<double>(m.Cpu().ReadTsc().value), 1'000'007.0, 1.0);
}

TEST(Cpu, ProcessorsWithoutTheInstructionFaultInvalidOpcode) {
  Machine m(FixedSettings(CpuModel::k80486WithCpuid));
  EXPECT_EQ(m.Cpu().ReadTsc().fault, CpuFault::kInvalidOpcode);
  EXPECT_EQ(m.Cpu().ReadMsr(0x10).fault, CpuFault::kInvalidOpcode);
  Machine old(FixedSettings(CpuModel::k8086));
  EXPECT_EQ(old.Cpu().Smsw().fault, CpuFault::kInvalidOpcode);
  EXPECT_EQ(old.Cpu().Cpuid(0).fault, CpuFault::kInvalidOpcode);
}

TEST(Cpu, VirtualModeShowsPeAndRefusesMsrs) {
  MachineSettings s = FixedSettings(CpuModel::kPentium);
  EXPECT_EQ(Machine(s).Cpu().Smsw().value & 1, 0);
  s.protectedMode = true;
  Machine v86(s);
  EXPECT_EQ(v86.Cpu().Smsw().value & 1, 1);
  EXPECT_TRUE(v86.Cpu().ReadTsc().Ok());
  EXPECT_EQ(v86.Cpu().ReadMsr(0x10).fault, CpuFault::kGeneralProtection);
  Machine at(FixedSettings(CpuModel::k80286));
  EXPECT_EQ(at.Cpu().Smsw().value, 0xFFF0);
}

TEST(Cpu, EachCallChargesItsCost) {
  Machine m(FixedSettings(CpuModel::kPentium));
  m.Cli();
  Time t = m.Now();
  m.Cpu().Cpuid(1);
  EXPECT_EQ(m.Now() - t, cost::kCpuid);
  t = m.Now();
  m.Cpu().ReadFlags();
  EXPECT_EQ(m.Now() - t, cost::kFlagInstruction);
  t = m.Now();
  m.Cpu().Smsw();
  EXPECT_EQ(m.Now() - t, cost::kSmsw);
}

}  // namespace
}  // namespace platform
