// The one place that assembles the PC: the machine's devices, its BIOS and its DOS, built in
// wiring order on the machine's clock, interrupt controller and port bus, and the host
// services (host programs, the ports' host connections) that DOS is given.
#include "platform/bios/bios.h"
#include "platform/bios/bios_time.h"
#include "platform/bios/mouse_driver.h"
#include "platform/core/machine.h"
#include "platform/devices/cpu.h"
#include "platform/devices/keyboard_controller.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/devices/rtc.h"
#include "platform/devices/system_control_port.h"
#include "platform/devices/vga.h"
#include "platform/dos/dos.h"
#include "platform/host/machine_host.h"

namespace platform {

Machine::Machine(MachineSettings settings)
    : settings_(std::move(settings)),
      hostState_(settings_.stateFile, settings_.stateSubject),
      userState_(settings_.userStateFile),
      pacing_(settings_.pacing) {
  Wire();
}

Machine::~Machine() = default;

Processor& Machine::Processor() {
  return *cpu_;
}

void Machine::Wire() {
  pic_ = std::make_unique<PicPair>();
  interruptController_ = pic_.get();
  call_.intr = &interruptController_->IntrLine();
  ports_.Map(0x20, 0x21, pic_.get());
  ports_.Map(0xA0, 0xA1, pic_.get());
  cpu_ =
      std::make_unique<platform::Cpu>(settings_.cpu, settings_.protectedMode, call_.clock, *this);
  pit_ = std::make_unique<Pit8254>(call_.clock, ports_, IrqLine(*pic_, 0));
  rtc_ = std::make_unique<Rtc146818>(call_.clock, ports_, IrqLine(*pic_, 8), settings_.startTime);
  vga_ = std::make_unique<platform::Vga>(call_.clock, ports_, settings_.videoAdapter,
                                         settings_.videoMode == 7);
  systemControl_ = std::make_unique<SystemControlPort>(call_.clock, ports_, *pit_);
  keyboard_ = std::make_unique<KeyboardController>(ports_, IrqLine(*pic_, 1));
  mouse_ = std::make_unique<MouseDriver>(*this);
  bios_ = std::make_unique<platform::Bios>(*this, *vga_, *keyboard_);
  biosTime_ = std::make_unique<platform::BiosTime>(*this, *rtc_);
  host_ = std::make_unique<MachineHost>(*this);
  dos_ = std::make_unique<platform::Dos>(*this, *host_);
}

void Machine::Unwire() {
  dos_.reset();
  host_.reset();
  biosTime_.reset();
  bios_.reset();
  mouse_.reset();
  keyboard_.reset();
  systemControl_.reset();
  vga_.reset();
  rtc_.reset();
  pit_.reset();
  cpu_.reset();
  interruptController_ = nullptr;
  call_.intr = &kNoIntr;
  pic_.reset();
}

void Machine::Reset() {
  Unwire();
  // The devices are gone, so no event of theirs is left to run: a fresh clock forgets them.
  call_.clock = platform::Clock();
  memory_.Clear();
  ports_.Clear();
  vectors_ = VectorTable();
  hostState_ = platform::HostState(settings_.stateFile, settings_.stateSubject);
  userState_ = platform::HostState(settings_.userStateFile);
  call_.interruptFlag = true;
  pacing_ = settings_.pacing;
  emptyPolls_ = 0;
  resting_ = false;
  untypable_.reset();
  untypablePolled_ = false;
  call_.sincePace = 0;
  Wire();
}

}  // namespace platform
