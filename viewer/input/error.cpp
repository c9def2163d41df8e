#include "viewer/input/error.h"

#include "platform/dos/dos.h"

namespace viewer {

namespace {
constexpr std::uint8_t kCtrlBreakInterrupt = 0x1B;
constexpr std::uint8_t kCtrlCInterrupt = 0x23;
constexpr std::uint8_t kCriticalErrorInterrupt = 0x24;
// DOS takes the critical-error handler's answer from AL: 0 ignores, 1 retries, 2 ends the program.
constexpr std::uint8_t kIgnoreTheError = 0x00;
}  // namespace

void Error::InstallBreakHandlers() {
  platform::Dos& dos = machine_.Dos();
  savedCriticalError_ = dos.GetVector(kCriticalErrorInterrupt);
  savedCtrlC_ = dos.GetVector(kCtrlCInterrupt);
  savedCtrlBreak_ = dos.GetVector(kCtrlBreakInterrupt);
  installed_ = true;
  dos.SetVector(kCriticalErrorInterrupt,
                platform::Vector("Error.criticalError", [this](platform::Regs& regs) {
                  ++criticalErrors_;
                  regs.SetAl(kIgnoreTheError);
                }));
  dos.SetVector(kCtrlCInterrupt, platform::Vector("Error.ctrlC", [](platform::Regs&) {}));
  dos.SetVector(kCtrlBreakInterrupt, platform::Vector("Error.ctrlBreak", [](platform::Regs&) {}));
}

void Error::RestoreBreakHandlers() {
  // Without a prior install the kept vectors are empty: putting them back would cut DOS's
  // own handlers off.
  if (!installed_) return;
  platform::Dos& dos = machine_.Dos();
  dos.SetVector(kCtrlBreakInterrupt, savedCtrlBreak_);
  dos.SetVector(kCtrlCInterrupt, savedCtrlC_);
  dos.SetVector(kCriticalErrorInterrupt, savedCriticalError_);
  installed_ = false;
}

void Error::BreakCheckOff() {
  machine_.Dos().SetBreakCheck(false);
}

}  // namespace viewer
