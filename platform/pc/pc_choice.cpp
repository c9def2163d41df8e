#include "platform/pc/pc_choice.h"

#include <array>
#include <charconv>
#include <utility>

namespace platform {

namespace {

template <typename T>
struct Word {
  std::string_view text;
  T value;
};

constexpr std::array<Word<VideoAdapter>, 4> kVideo = {{{"vga", VideoAdapter::kVga},
                                                       {"ega", VideoAdapter::kEga},
                                                       {"cga", VideoAdapter::kCga},
                                                       {"mda", VideoAdapter::kMda}}};
constexpr std::array<Word<int>, 4> kModes = {{{"3", 3}, {"2", 2}, {"1", 1}, {"7", 7}}};
constexpr std::array<Word<int>, 4> kDos = {
    {{"2.11", 211}, {"3.30", 330}, {"5.00", 500}, {"6.22", 622}}};
constexpr std::array<Word<CpuModel>, 6> kCpus = {{{"8086", CpuModel::k8086},
                                                  {"286", CpuModel::k80286},
                                                  {"386", CpuModel::k80386},
                                                  {"486", CpuModel::k80486},
                                                  {"pentium", CpuModel::kPentium},
                                                  {"host", CpuModel::kHost}}};
constexpr int kMemoryMinKb = 64;
constexpr int kMemoryMaxKb = 640;

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "vga, ega, cga ou mda"
template <typename T, std::size_t N>
std::string Alternatives(const std::array<Word<T>, N>& words) {
  std::string list;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " ou " : ", ";
    list += words[i].text;
  }
  return list;
}

template <typename T, std::size_t N>
std::optional<T> Lookup(const std::array<Word<T>, N>& words, std::string_view text) {
  for (const Word<T>& word : words) {
    if (word.text == text) return word.value;
  }
  return std::nullopt;
}

std::optional<int> MemoryKb(std::string_view text) {
  int kb = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kb);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (kb < kMemoryMinKb || kb > kMemoryMaxKb) return std::nullopt;
  return kb;
}

std::string_view AdapterName(VideoAdapter adapter) {
  for (const Word<VideoAdapter>& word : kVideo) {
    if (word.value == adapter) return word.text;
  }
  return "vga";
}

// Sets `slot` from `value` through `read`; the error line when the value is not one of its
// key's, or when the key came before.
template <typename T, typename Read>
std::string Take(std::optional<T>& slot, std::string_view key, std::string_view value,
                 const Read& read, const std::string& allowed) {
  if (slot) return std::string(key) + " est donné deux fois";
  std::optional<T> readValue = read(value);
  if (!readValue) {
    return "« " + std::string(key) + "=" + std::string(value) + " » : " + std::string(key) +
           " vaut " + allowed;
  }
  slot = std::move(readValue);
  return "";
}

// The error line when a choice names what its adapter cannot be, "" otherwise.
std::string ConflictIn(const PcChoice& choice) {
  if (!choice.mode) return "";
  const VideoAdapter adapter = choice.video.value_or(VideoAdapter::kVga);
  const int mode = *choice.mode;
  const bool possible = adapter == VideoAdapter::kMda   ? mode == 7
                        : adapter == VideoAdapter::kCga ? mode != 7
                                                        : true;
  if (possible) return "";
  return "mode=" + std::to_string(mode) + " : l'adaptateur " + std::string(AdapterName(adapter)) +
         (adapter == VideoAdapter::kMda ? " n'a que le mode 7" : " n'a pas le mode 7");
}

}  // namespace

PcChoiceReading ReadPcChoice(std::string_view text) {
  PcChoiceReading reading;
  PcChoice& choice = reading.choice;
  if (Trimmed(text).empty()) return reading;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = Trimmed(text.substr(0, comma));
    const std::size_t equals = item.find('=');
    const std::string_view key = Trimmed(item.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Trimmed(item.substr(equals + 1));
    std::string error;
    if (item.empty()) {
      error = "un réglage est vide (deux virgules de suite, ou une virgule au bout)";
    } else if (equals == std::string_view::npos || value.empty()) {
      error = "« " + std::string(item) + " » : chaque réglage s'écrit clé=valeur";
    } else if (key == "video") {
      error = Take(
          choice.video, key, value, [](auto v) { return Lookup(kVideo, v); }, Alternatives(kVideo));
    } else if (key == "mode") {
      error = Take(
          choice.mode, key, value, [](auto v) { return Lookup(kModes, v); }, Alternatives(kModes));
    } else if (key == "dos") {
      error = Take(
          choice.dosVersion, key, value, [](auto v) { return Lookup(kDos, v); },
          Alternatives(kDos));
    } else if (key == "cpu") {
      error = Take(
          choice.cpu, key, value, [](auto v) { return Lookup(kCpus, v); }, Alternatives(kCpus));
    } else if (key == "memory") {
      error = Take(choice.memoryKb, key, value, MemoryKb,
                   "un nombre de Ko de " + std::to_string(kMemoryMinKb) + " à " +
                       std::to_string(kMemoryMaxKb));
    } else {
      error = "« " + std::string(key) + " » n'est pas un réglage (video, mode, dos, cpu, memory)";
    }
    if (!error.empty()) {
      reading.error = std::move(error);
      return reading;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  reading.error = ConflictIn(choice);
  return reading;
}

void PcChoice::ApplyTo(MachineSettings& settings) const {
  if (video) {
    settings.videoAdapter = *video;
    // The monochrome adapter has only its own mode.
    if (*video == VideoAdapter::kMda) settings.videoMode = 7;
  }
  if (mode) settings.videoMode = *mode;
  if (dosVersion) settings.dosVersion = *dosVersion;
  if (cpu) settings.cpu = *cpu;
  if (memoryKb) {
    settings.conventionalMemoryKb = *memoryKb;
    const int programKb =
        *memoryKb > kMemoryHeldBelowProgramKb ? *memoryKb - kMemoryHeldBelowProgramKb : 0;
    settings.heapLimit = static_cast<std::size_t>(programKb) * 1024;
  }
}

}  // namespace platform
