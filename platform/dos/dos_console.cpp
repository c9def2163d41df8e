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
  regs.SetAh(0x0E);
  regs.SetAl(character);
  regs.SetBh(machine.Memory().Read8(bda::kSegment, bda::kActivePage));
  regs.SetBl(0x07);
  machine.Int(0x10, regs);
}

void Dos::State::ConsoleOut(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) Teletype(byte);
}

std::optional<std::uint16_t> Dos::State::PeekKey() {
  Regs regs;
  regs.SetAh(0x01);
  regs.zero = true;  // an empty vector leaves it so: no key
  machine.Int(0x16, regs);
  if (regs.zero) return std::nullopt;
  return regs.ax;
}

std::uint8_t Dos::State::ReadRawKey() {
  if (pendingScan) {
    const std::uint8_t scan = *pendingScan;
    pendingScan.reset();
    return scan;
  }
  Regs regs;
  regs.SetAh(0x00);
  machine.Int(0x16, regs);
  // An extended key comes as 00h now and its scan code at the next read.
  if (regs.Al() == 0) pendingScan = regs.Ah();
  return regs.Al();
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
  if (!breakPending) return false;
  breakPending = false;
  // The empty key the BIOS leaves behind a Ctrl-Break belongs to the break.
  if (pendingScan == 0x00) {
    pendingScan.reset();
  } else if (PeekKey() == 0x0000) {
    ReadRawKey();
    pendingScan.reset();
  }
  return true;
}

std::uint8_t Dos::State::ReadKeyAnsweringCtrlC() {
  while (true) {
    if (TakeBreak()) {
      AnswerCtrlC();
      continue;
    }
    const bool scanByte = pendingScan.has_value();
    const std::uint8_t character = ReadRawKey();
    if (breakPending) continue;  // the break came while this read waited: its key is taken
    if (scanByte || character != kCtrlC) return character;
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
    regs.SetAh(0x00);
    machine.Int(0x16, regs);
  }
  pendingScan.reset();
  consoleLine.clear();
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
  if (consoleLine.empty()) {
    std::array<std::uint8_t, kConsoleLineRoom + 2> line{};
    line[0] = kConsoleLineRoom;
    EditLine(line);
    consoleLine.assign(line.begin() + 2, line.begin() + 2 + line[1]);
    consoleLine += "\r\n";
    Teletype(kLineFeed);
  }
  const std::size_t count = std::min(buffer.size(), consoleLine.size());
  std::copy_n(consoleLine.begin(), count, buffer.begin());
  consoleLine.erase(0, count);
  return {static_cast<std::uint16_t>(count)};
}

std::uint8_t Dos::FlushKeyboard(std::uint8_t function, std::span<std::uint8_t> lineBuffer) {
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
      BufferedInput(lineBuffer);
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
  const bool scanByte = state_->pendingScan.has_value();
  const std::uint8_t character = state_->ReadKeyAnsweringCtrlC();
  if (!scanByte && character != 0) state_->Teletype(character);
  return character;
}

std::optional<std::uint8_t> Dos::DirectConsoleInput() {
  machine_.Spend(cost::kDosService);
  if (!state_->pendingScan && !state_->PeekKey()) return std::nullopt;
  return state_->ReadRawKey();
}

void Dos::BufferedInput(std::span<std::uint8_t> buffer) {
  machine_.Spend(cost::kDosService);
  state_->EditLine(buffer);
}

std::uint8_t Dos::InputStatus() {
  machine_.Spend(cost::kDosService);
  if (state_->TakeBreak()) state_->AnswerCtrlC();
  if (state_->pendingScan) return 0xFF;
  while (const auto key = state_->PeekKey()) {
    if (Regs::Low(*key) != kCtrlC) return 0xFF;
    state_->ReadRawKey();
    state_->AnswerCtrlC();
  }
  return 0x00;
}

void Dos::WriteConsole(std::string_view bytes) {
  machine_.Spend(cost::kDosService);
  if (state_->breakCheck) state_->CheckPendingCtrlC();
  state_->ConsoleOut(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Dos::BreakCheck() {
  machine_.Spend(cost::kDosService);
  return state_->breakCheck;
}

void Dos::SetBreakCheck(bool on) {
  machine_.Spend(cost::kDosService);
  state_->breakCheck = on;
}

}  // namespace platform
