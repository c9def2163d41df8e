// The console: output through the BIOS teletype (int 10h 0Eh), input through the BIOS
// keyboard services (int 16h), and Ctrl-C. Console input services that meet Ctrl-C (01h, 08h,
// 0Ah, 0Bh and reads of CON) call int 23h; with break checking on, console output looks for
// a waiting Ctrl-C too. 06h and 07h take Ctrl-C as a plain character, as on DOS. Ctrl-Break,
// which the BIOS reports through int 1Bh, counts as a Ctrl-C at the next of those checks.
#include <algorithm>
#include <array>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kBell = 0x07;
// The line a read of CON edits: DOS's own buffer of 128 characters with the CR.
constexpr std::uint8_t kConsoleLineRoom = 128;
}  // namespace

void Dos::State::Teletype(std::uint8_t character) {
  Regs regs;
  regs.set_ah(0x0E);
  regs.set_al(character);
  regs.set_bh(machine.memory().Read8(bda::kSegment, bda::kActivePage));
  regs.set_bl(0x07);
  machine.Int(0x10, regs);
}

void Dos::State::ConsoleOut(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) Teletype(byte);
}

std::optional<std::uint16_t> Dos::State::PeekKey() {
  Regs regs;
  regs.set_ah(0x01);
  regs.zero = true;  // an empty vector leaves it so: no key
  machine.Int(0x16, regs);
  if (regs.zero) return std::nullopt;
  return regs.ax;
}

std::uint8_t Dos::State::ReadRawKey() {
  if (pending_scan) {
    const std::uint8_t scan = *pending_scan;
    pending_scan.reset();
    return scan;
  }
  Regs regs;
  regs.set_ah(0x00);
  machine.Int(0x16, regs);
  // An extended key comes as 00h now and its scan code at the next read.
  if (regs.al() == 0) pending_scan = regs.ah();
  return regs.al();
}

void Dos::State::AnswerCtrlC() {
  static constexpr std::array<std::uint8_t, 4> kEcho = {'^', 'C', kCarriageReturn, kLineFeed};
  ConsoleOut(kEcho);
  Regs regs;
  machine.Int(0x23, regs);
  // A handler that returns with the carry set asks DOS to end the program; one that returns
  // with it clear lets the service go on.
  if (regs.carry) EndProgram(0, 1);
}

bool Dos::State::TakeBreak() {
  if (!break_pending) return false;
  break_pending = false;
  // The empty key the BIOS leaves behind a Ctrl-Break belongs to the break.
  if (pending_scan == 0x00) {
    pending_scan.reset();
  } else if (PeekKey() == 0x0000) {
    ReadRawKey();
    pending_scan.reset();
  }
  return true;
}

std::uint8_t Dos::State::ReadKeyAnsweringCtrlC() {
  while (true) {
    if (TakeBreak()) {
      AnswerCtrlC();
      continue;
    }
    const bool scan_byte = pending_scan.has_value();
    const std::uint8_t character = ReadRawKey();
    if (break_pending) continue;  // the break came while this read waited: its key is taken
    if (scan_byte || character != kCtrlC) return character;
    AnswerCtrlC();
  }
}

void Dos::State::CheckPendingCtrlC() {
  if (TakeBreak()) {
    AnswerCtrlC();
    return;
  }
  const auto key = PeekKey();
  if (!key || Regs::Low(*key) != kCtrlC) return;
  ReadRawKey();
  AnswerCtrlC();
}

void Dos::State::EmptyTypeAhead() {
  while (PeekKey()) {
    Regs regs;
    regs.set_ah(0x00);
    machine.Int(0x16, regs);
  }
  pending_scan.reset();
  console_line.clear();
}

void Dos::State::EditLine(std::span<std::uint8_t> buffer) {
  if (buffer.size() < 3 || buffer[0] == 0) return;
  const std::size_t room = std::min<std::size_t>(buffer[0], buffer.size() - 2);
  std::size_t count = 0;
  while (true) {
    const std::uint8_t character = ReadKeyAnsweringCtrlC();
    if (character == 0) {
      ReadRawKey();  // extended keys edit DOS's template, which this DOS does not keep
      continue;
    }
    if (character == kCarriageReturn) {
      buffer[2 + count] = kCarriageReturn;
      buffer[1] = static_cast<std::uint8_t>(count);
      Teletype(kCarriageReturn);
      return;
    }
    if (character == kBackspace) {
      if (count > 0) {
        --count;
        static constexpr std::array<std::uint8_t, 3> kRubOut = {kBackspace, ' ', kBackspace};
        ConsoleOut(kRubOut);
      }
      continue;
    }
    if (count + 1 >= room) {
      Teletype(kBell);  // the line is full: only Enter and Backspace are taken
      continue;
    }
    buffer[2 + count++] = character;
    Teletype(character);
  }
}

DosResult<std::uint16_t> Dos::State::ReadConsoleLine(std::span<std::uint8_t> buffer) {
  if (console_line.empty()) {
    std::array<std::uint8_t, kConsoleLineRoom + 2> line{};
    line[0] = kConsoleLineRoom;
    EditLine(line);
    console_line.assign(line.begin() + 2, line.begin() + 2 + line[1]);
    console_line += "\r\n";
    Teletype(kLineFeed);
  }
  const std::size_t count = std::min(buffer.size(), console_line.size());
  std::copy_n(console_line.begin(), count, buffer.begin());
  console_line.erase(0, count);
  return {static_cast<std::uint16_t>(count)};
}

std::uint8_t Dos::FlushKeyboard(std::uint8_t function, std::span<std::uint8_t> line_buffer) {
  machine_.Spend(cost::kDosService);
  state_->EmptyTypeAhead();
  machine_.ForgetUntypable();  // typed before the flush, as the keys it empties
  switch (function) {
    case 0x01:
      return ReadKeyWithEcho();
    case 0x06:
      return DirectConsoleInput().value_or(0);
    case 0x07:
      return ReadKeyNoEcho();
    case 0x08:
      return ReadKeyChecked();
    case 0x0A:
      BufferedInput(line_buffer);
      return 0;
    default:
      return 0;
  }
}

std::uint8_t Dos::ReadKeyNoEcho() {
  machine_.Spend(cost::kDosService);
  return state_->ReadRawKey();
}

std::uint8_t Dos::ReadKeyChecked() {
  machine_.Spend(cost::kDosService);
  return state_->ReadKeyAnsweringCtrlC();
}

std::uint8_t Dos::ReadKeyWithEcho() {
  machine_.Spend(cost::kDosService);
  const bool scan_byte = state_->pending_scan.has_value();
  const std::uint8_t character = state_->ReadKeyAnsweringCtrlC();
  if (!scan_byte && character != 0) state_->Teletype(character);
  return character;
}

std::optional<std::uint8_t> Dos::DirectConsoleInput() {
  machine_.Spend(cost::kDosService);
  if (!state_->pending_scan && !state_->PeekKey()) return std::nullopt;
  return state_->ReadRawKey();
}

void Dos::BufferedInput(std::span<std::uint8_t> buffer) {
  machine_.Spend(cost::kDosService);
  state_->EditLine(buffer);
}

std::uint8_t Dos::InputStatus() {
  machine_.Spend(cost::kDosService);
  if (state_->TakeBreak()) state_->AnswerCtrlC();
  if (state_->pending_scan) return 0xFF;
  while (const auto key = state_->PeekKey()) {
    if (Regs::Low(*key) != kCtrlC) return 0xFF;
    state_->ReadRawKey();
    state_->AnswerCtrlC();
  }
  return 0x00;
}

void Dos::WriteConsole(std::string_view bytes) {
  machine_.Spend(cost::kDosService);
  if (state_->break_check) state_->CheckPendingCtrlC();
  state_->ConsoleOut(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Dos::BreakCheck() {
  machine_.Spend(cost::kDosService);
  return state_->break_check;
}

void Dos::SetBreakCheck(bool on) {
  machine_.Spend(cost::kDosService);
  state_->break_check = on;
}

}  // namespace platform
