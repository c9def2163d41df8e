// The one place that assembles the PC: the machine's devices, its BIOS and its DOS, built in
// wiring order on the machine's clock, interrupt controller and port bus.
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

namespace platform {

Machine::Machine(MachineSettings settings) : settings_(std::move(settings)) {
  pic_ = std::make_unique<PicPair>();
  interrupt_controller_ = pic_.get();
  ports_.Map(0x20, 0x21, pic_.get());
  ports_.Map(0xA0, 0xA1, pic_.get());
  cpu_ = std::make_unique<Cpu>(*this);
  pit_ = std::make_unique<Pit8254>(*this);
  rtc_ = std::make_unique<Rtc146818>(*this);
  vga_ = std::make_unique<Vga>(*this);
  system_control_ = std::make_unique<SystemControlPort>(*this);
  keyboard_ = std::make_unique<KeyboardController>(*this);
  mouse_ = std::make_unique<MouseDriver>(*this);
  bios_ = std::make_unique<Bios>(*this);
  bios_time_ = std::make_unique<BiosTime>(*this);
  dos_ = std::make_unique<Dos>(*this);
}

Machine::~Machine() = default;

}  // namespace platform
