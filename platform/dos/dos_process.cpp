// Programs: the PSP and the environment block in memory, the version, the interrupt
// vectors, exec (4Bh) and its status (4Dh), and the end of a program with its exit
// procedures. A program file is started by the entry registered under its file name, on the
// same machine, as a child of the caller; any other file that the host can execute runs as a
// host process on a pseudo-terminal drawn into the emulated screen. The command interpreter,
// COMMAND.COM, is part of DOS: it hands the command after "/C" to the host's shell.
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/core/costs.h"
#include "platform/core/machine.h"
#include "platform/dos/command_tail.h"
#include "platform/dos/dos_host_files.h"
#include "platform/dos/dos_state.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint16_t kPspParagraphs = 0x10;
constexpr std::uint16_t kTopOfMemory = 0xA000;
constexpr std::size_t kLargestEnvironment = 32 * 1024;
constexpr std::size_t kLongestTail = 126;
constexpr const char* kInterpreterName =
    "COMMAND.COM";  // the count byte and the CR take the rest of 80h-FFh

// PSP fields.
constexpr std::uint16_t kPspTopOfMemory = 0x02;
constexpr std::uint16_t kPspParent = 0x16;
constexpr std::uint16_t kPspHandleTable = 0x18;
constexpr std::uint16_t kPspEnvironment = 0x2C;
constexpr std::uint16_t kPspHandleCount = 0x32;
constexpr std::uint16_t kPspHandlePointer = 0x34;
constexpr std::uint16_t kPspDosCall = 0x50;
constexpr std::uint16_t kPspFcb1 = 0x5C;
constexpr std::uint16_t kPspFcb2 = 0x6C;
constexpr std::uint16_t kPspTail = 0x80;

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::uint16_t ParagraphsFor(std::size_t bytes) {
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

// Behind the strings and their closing empty string, DOS 3.00 and later put a word count of
// further strings (always 1) and the program's full path.
void AppendProgramPath(std::vector<std::uint8_t>& block, int dosVersion, const std::string& path) {
  if (dosVersion < 300) return;
  block.push_back(0x01);
  block.push_back(0x00);
  block.insert(block.end(), path.begin(), path.end());
  block.push_back(0x00);
}

// Whether the file begins as a DOS image does ("MZ"); false when it cannot be read.
bool HasDosImageSignature(const std::filesystem::path& host) {
  const DosResult<int> opened = OpenHostFile(host, O_RDONLY);
  if (!opened.Ok()) return false;
  char signature[2] = {};
  const ssize_t got = ::pread(opened.value, signature, sizeof signature, 0);
  ::close(opened.value);
  return got == 2 && signature[0] == 'M' && signature[1] == 'Z';
}

void WriteBlock(Memory& memory, std::uint16_t segment, std::span<const std::uint8_t> bytes,
                std::uint16_t paragraphs) {
  for (std::size_t i = 0; i < std::size_t{paragraphs} * 16; ++i) {
    memory.Write8(Memory::Linear(segment, 0) + static_cast<std::uint32_t>(i),
                  i < bytes.size() ? bytes[i] : 0);
  }
}

// The strings of an environment block, with their closing empty string, as far as the
// block's memory control block lets them run; nothing when they run past it.
std::optional<std::vector<std::uint8_t>> EnvironmentStrings(const Memory& memory,
                                                            std::uint16_t segment) {
  const std::uint32_t size = memory.Read16(static_cast<std::uint16_t>(segment - 1), 3) * 16u;
  const std::uint32_t base = Memory::Linear(segment, 0);
  std::vector<std::uint8_t> strings;
  bool atStringStart = true;
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint8_t byte = memory.Read8(base + i);
    strings.push_back(byte);
    if (byte == 0 && atStringStart) return strings;
    atStringStart = byte == 0;
  }
  return std::nullopt;
}

}  // namespace

Dos::State::State(Machine& m, HostServices& h)
    : machine(m), host(h), heap(m.Settings().heapLimit) {}

Dos::Dos(Machine& machine, HostServices& host)
    : machine_(machine), state_(std::make_unique<State>(machine, host)) {
  // What DOS installs before any program runs. Ctrl-Break is noted for the next Ctrl-C check;
  // Ctrl-C ends the program. A critical error
  // would have the command interpreter ask the user; the emulated PC has none, so the call
  // fails (and, below DOS 3.00, where no call can fail, the program is aborted).
  State* state = state_.get();
  machine.Vectors().Set(0x23, Vector("dos.int23", [state](Regs&) { state->EndProgram(0, 1); }));
  machine.Vectors().Set(0x1B, Vector("dos.int1b", [state](Regs&) { state->breakPending = true; }));
  machine.Vectors().Set(0x24, Vector("dos.int24", [](Regs& regs) {
                          regs.SetAl(static_cast<std::uint8_t>(CriticalAnswer::kFail));
                        }));
  state_->programs[kInterpreterName] = {
      [state](Machine&) {
        const std::optional<std::string> command = InterpreterCommand(state->Current().tail);
        std::vector<std::string> argv = {"/bin/sh"};
        if (command) {
          argv.emplace_back("-c");
          argv.push_back(HostText(*command));
        }
        const HostChildResult run = state->host.RunProgram(argv);
        if (run.error != DosError::kNone) state->EndProgram(1, 0);
        state->EndProgram(static_cast<std::uint8_t>(run.termination & 0xFF),
                          static_cast<std::uint8_t>(run.termination >> 8));
      },
      kDefaultImageBytes, Pacing::kExact, false};
  state_->WriteFreeArenaBlock();
  state_->StartCalendar();
  state_->StartRootProgram();
}

Dos::~Dos() = default;

void Dos::State::BuildPsp(Process& process, std::uint16_t parentPsp) {
  Memory& memory = machine.Memory();
  const std::uint16_t psp = process.psp;
  for (std::uint16_t i = 0; i < kPspParagraphs * 16; ++i) memory.Write8(psp, i, 0);
  memory.Write8(psp, 0, 0xCD);  // INT 20h
  memory.Write8(psp, 1, 0x20);
  memory.Write16(psp, kPspTopOfMemory, kTopOfMemory);
  memory.Write16(psp, kPspParent, parentPsp);
  for (std::uint16_t handle = 0; handle < kHandlesPerProgram; ++handle) {
    const auto& file = process.handles[handle];
    memory.Write8(psp, static_cast<std::uint16_t>(kPspHandleTable + handle),
                  file ? file->systemIndex : kFreeHandle);
  }
  memory.Write16(psp, kPspEnvironment, process.environment);
  memory.Write16(psp, kPspHandleCount, kHandlesPerProgram);
  memory.Write16(psp, kPspHandlePointer, kPspHandleTable);
  memory.Write16(psp, kPspHandlePointer + 2, psp);
  memory.Write8(psp, kPspDosCall, 0xCD);  // INT 21h, RETF
  memory.Write8(psp, kPspDosCall + 1, 0x21);
  memory.Write8(psp, kPspDosCall + 2, 0xCB);
  for (std::uint16_t i = 1; i <= 11; ++i) {  // two unopened FCBs: drive 0, blank names
    memory.Write8(psp, static_cast<std::uint16_t>(kPspFcb1 + i), ' ');
    memory.Write8(psp, static_cast<std::uint16_t>(kPspFcb2 + i), ' ');
  }
  memory.Write8(psp, kPspTail, static_cast<std::uint8_t>(process.tail.size()));
  for (std::size_t i = 0; i < process.tail.size(); ++i) {
    memory.Write8(psp, static_cast<std::uint16_t>(kPspTail + 1 + i),
                  static_cast<std::uint8_t>(process.tail[i]));
  }
  memory.Write8(psp, static_cast<std::uint16_t>(kPspTail + 1 + process.tail.size()), 0x0D);
}

void Dos::State::StartRootProgram() {
  const MachineSettings& settings = machine.Settings();
  std::vector<std::uint8_t> block;
  for (const std::string& entry : settings.environment) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0x00);
  }
  block.push_back(0x00);
  AppendProgramPath(block, settings.dosVersion, settings.programPath);
  if (block.size() > kLargestEnvironment) {
    throw std::length_error("the machine's environment passes the 32 KB that DOS allows");
  }

  auto root = std::make_unique<Process>();
  root->arenaMark = arenaTop;
  root->psp = *AllocateParagraphs(kPspParagraphs, kRootPspSegment);
  const std::uint16_t paragraphs = ParagraphsFor(block.size());
  root->environment = *AllocateParagraphs(paragraphs, root->psp);
  WriteBlock(machine.Memory(), root->environment, block, paragraphs);
  root->tail = settings.commandTail.substr(0, kLongestTail);

  // DOS's first three system files: AUX, CON (handles 0-2) and PRN.
  auto aux = OpenDevice(CharDevice::kCom1, 2);
  auto con = OpenDevice(CharDevice::kCon, 2);
  auto prn = OpenDevice(CharDevice::kLpt1, 2);
  aux->systemIndex = 0;
  con->systemIndex = 1;
  prn->systemIndex = 2;
  systemFiles = {aux, con, prn};
  root->handles[0] = root->handles[1] = root->handles[2] = con;
  root->handles[3] = aux;
  root->handles[4] = prn;
  root->savedCtrlC = machine.Vectors().Get(0x23);
  root->savedCriticalError = machine.Vectors().Get(0x24);
  BuildPsp(*root, root->psp);
  processes.push_back(std::move(root));
}

void Dos::State::EndProgram(std::uint8_t code, std::uint8_t kind) {
  Process& process = Current();
  // Last registered first, each once: one that ends the program itself leaves the rest to
  // that end.
  while (!process.exitProcedures.empty()) {
    std::function<void()> procedure = std::move(process.exitProcedures.back());
    process.exitProcedures.pop_back();
    procedure();
  }
  throw ProgramExit{code, kind};
}

std::uint8_t Dos::MajorVersion() {
  machine_.Spend(cost::kDosService);
  return static_cast<std::uint8_t>(machine_.Settings().dosVersion / 100);
}

std::uint8_t Dos::MinorVersion() {
  machine_.Spend(cost::kDosService);
  return static_cast<std::uint8_t>(machine_.Settings().dosVersion % 100);
}

void Dos::SetVector(std::uint8_t number, Vector vector) {
  machine_.Spend(cost::kDosService);
  machine_.Vectors().Set(number, std::move(vector));
}

Vector Dos::GetVector(std::uint8_t number) {
  machine_.Spend(cost::kDosService);
  return machine_.Vectors().Get(number);
}

void Dos::RegisterProgram(std::string fileName, ProgramEntry entry, std::size_t imageBytes,
                          Pacing pacing) {
  state_->programs[UpperCase(std::move(fileName))] = {std::move(entry), imageBytes, pacing};
}

void Dos::State::FinishChild(bool interruptsEnabled) {
  Process& child = Current();
  machine.Vectors().Set(0x23, child.savedCtrlC);
  machine.Vectors().Set(0x24, child.savedCriticalError);
  const std::uint16_t mark = child.arenaMark;
  processes.pop_back();  // closes the child's handles and frees its image
  ReleaseArenaTo(mark);
  // A program that ends inside an interrupt handler leaves IF as the handler had it.
  machine.SetInterruptFlag(interruptsEnabled);
}

namespace {
// Runs an action when the scope ends, however it ends.
class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> action) : action_(std::move(action)) {}
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;
  ~AtScopeEnd() { action_(); }

 private:
  std::function<void()> action_;
};
}  // namespace

DosError Dos::Exec(std::string_view path, std::string_view tail) {
  machine_.Spend(cost::kDosService);
  // The child may run long or take the terminal: the reading place is written before it goes,
  // and so are a file's writes gathered (the child may read the file) and a port job's.
  machine_.WritePendingHostState();
  state_->SendGathered();
  state_->FlushPortJobs();
  State& state = *state_;
  if (IsInvalidDosName(path)) return kInvalidNameError;
  const std::filesystem::path host = HostPathFor(path, state.CurrentDirectory());
  if (!host.has_filename()) return DosError::kFileNotFound;
  const auto program = state.programs.find(UpperCase(host.filename().string()));
  const bool builtIn = program != state.programs.end() && !program->second.needsFile;
  if (!builtIn) {
    if (const DosError error = CheckProgramFile(host); error != DosError::kNone) return error;
  }
  const bool onHost = program == state.programs.end() || program->first == kInterpreterName;
  if (onHost && !ProgramMayActOnHost()) return DosError::kAccessDenied;
  if (program == state.programs.end()) return ExecHostFile(host, tail);
  const ProgramEntry entry = program->second.entry;
  const Pacing pacing = program->second.pacing;

  auto child = std::make_unique<Process>();
  child->image = state.heap.Allocate(program->second.imageBytes);
  if (!child->image) return DosError::kNotEnoughMemory;

  const Process& parent = state.Current();
  auto block = EnvironmentStrings(machine_.Memory(), parent.environment);
  if (!block) return DosError::kBadEnvironment;
  AppendProgramPath(*block, machine_.Settings().dosVersion, DosPathFor(host));
  if (block->size() > kLargestEnvironment) return DosError::kBadEnvironment;

  child->arenaMark = state.arenaTop;
  const std::uint16_t paragraphs = ParagraphsFor(block->size());
  const auto environment = state.AllocateParagraphs(paragraphs, 0);
  const auto psp = environment ? state.AllocateParagraphs(kPspParagraphs, 0) : std::nullopt;
  if (!psp) {
    state.ReleaseArenaTo(child->arenaMark);
    return DosError::kNotEnoughMemory;
  }
  child->psp = *psp;
  child->environment = *environment;
  Memory& memory = machine_.Memory();
  memory.Write16(static_cast<std::uint16_t>(*environment - 1), 1, *psp);  // the owners
  memory.Write16(static_cast<std::uint16_t>(*psp - 1), 1, *psp);
  WriteBlock(memory, *environment, *block, paragraphs);
  child->tail = std::string(tail.substr(0, kLongestTail));
  child->handles = parent.handles;  // inherited: the same files, the same positions
  child->savedCtrlC = machine_.Vectors().Get(0x23);
  child->savedCriticalError = machine_.Vectors().Get(0x24);
  state.BuildPsp(*child, parent.psp);
  state.processes.push_back(std::move(child));

  std::uint16_t termination = 0;
  {
    // Puts DOS back as it was before the child started, however the child ends.
    const AtScopeEnd finish(
        [&state, on = machine_.InterruptsEnabled(), parentPacing = machine_.Pacing()] {
          state.FinishChild(on);
          state.machine.SetPacing(parentPacing);
        });
    try {
      machine_.Spend(cost::kDosExec);
      machine_.SetPacing(pacing);
      entry(machine_);
      state.EndProgram(0, 0);  // a program whose entry returns ends with code 0
    } catch (const ProgramExit& end) {
      termination = Regs::Join(end.kind, end.code);
    }
  }
  state.childStatus = termination;
  return DosError::kNone;
}

DosError Dos::ExecHostFile(const std::filesystem::path& host, std::string_view tail) {
  if (access(host.c_str(), X_OK) != 0) {
    // A DOS image this PC has no program for is of a format it cannot run; any other file
    // that the host may not execute is refused.
    return HasDosImageSignature(host) ? DosError::kBadFormat : DosError::kAccessDenied;
  }
  // The host runs the file by its path, checked above; a device or FIFO that took its place
  // since is not run: the host executes regular files only.
  std::vector<std::string> argv = {host.string()};
  for (const std::string& word : TailWords(tail)) argv.push_back(HostText(word));
  machine_.Spend(cost::kDosExec);
  const HostChildResult run = state_->host.RunProgram(argv);
  if (run.error != DosError::kNone) return run.error;
  state_->childStatus = run.termination;
  return DosError::kNone;
}

bool Dos::ProgramMayActOnHost() const {
  return machine_.Settings().hostPrograms;
}

std::uint16_t Dos::ChildStatus() {
  machine_.Spend(cost::kDosService);
  return std::exchange(state_->childStatus, 0);
}

[[noreturn]] void Dos::Terminate(std::uint8_t code) {
  machine_.Spend(cost::kDosService);
  state_->SendGathered();
  state_->EndProgram(code, 0);
}

void Dos::AddExitProcedure(std::function<void()> procedure) {
  state_->Current().exitProcedures.push_back(std::move(procedure));
}

std::uint16_t Dos::PspSegment() const {
  return state_->Current().psp;
}

std::string_view Dos::CommandTail() const {
  return state_->Current().tail;
}

std::string Dos::GetEnvironment(std::string_view name) const {
  // Read as a program's run time reads it: through PSP:2Ch, within the block's size.
  const Memory& memory = machine_.Memory();
  const std::uint16_t segment = memory.Read16(PspSegment(), kPspEnvironment);
  const auto strings = EnvironmentStrings(memory, segment);
  if (!strings) return "";
  const std::string wanted = UpperCase(std::string(name)) + "=";
  std::size_t start = 0;
  while (start < strings->size() && (*strings)[start] != 0) {
    std::size_t end = start;
    while ((*strings)[end] != 0) ++end;
    const std::string entry(strings->begin() + static_cast<std::ptrdiff_t>(start),
                            strings->begin() + static_cast<std::ptrdiff_t>(end));
    if (UpperCase(entry.substr(0, wanted.size())) == wanted) return entry.substr(wanted.size());
    start = end + 1;
  }
  return "";
}

}  // namespace platform
