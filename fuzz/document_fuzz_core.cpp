#include "fuzz/document_fuzz_core.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "format/container.h"
#include "platform/bios/scan_codes.h"
#include "platform/core/machine.h"
#include "platform/dos/dos.h"

namespace fuzz {
namespace {

namespace container = viewer::container;

// Both images end at the same offset, so that one corpus serves both forms.
constexpr std::size_t kImageSize = 600;
constexpr std::string_view kBookPath = "C:\\FUZZ\\BOOK.EXE";

// The names a run looks up: four fixed ones, then up to 64 from the index.
constexpr std::size_t kNamesLookedUp = 68;

// Small enough a heap that long bodies run out of it.
constexpr std::size_t kHeapLimit = 64 * 1024;

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value,
                     int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An MZ header of a 600-byte image: two pages, 88 bytes in the last one.
std::vector<std::uint8_t> MzImage() {
  std::vector<std::uint8_t> image(kImageSize, 0);
  image[0] = 'M';
  image[1] = 'Z';
  PutLittleEndian(image, 2, kImageSize - 512, 2);
  PutLittleEndian(image, 4, 2, 2);
  return image;
}

// A 64-bit little-endian ELF executable of 600 bytes: the header, a section table of three
// entries (the null section, code up to byte 600, and a bss far larger than the file, which
// holds no bytes and so must not count) and the code.
std::vector<std::uint8_t> ElfImage() {
  constexpr std::size_t kHeaderBytes = 64;
  constexpr std::size_t kSectionBytes = 64;
  constexpr std::size_t kSections = 3;
  constexpr std::size_t kCodeStart = kHeaderBytes + kSections * kSectionBytes;
  std::vector<std::uint8_t> image(kImageSize, 0x90);
  std::fill(image.begin(), image.begin() + kCodeStart, std::uint8_t{0});
  const std::array<std::uint8_t, 7> ident = {
      0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */, 1 /* version */};
  std::copy(ident.begin(), ident.end(), image.begin());
  PutLittleEndian(image, 0x10, 2, 2);     // an executable
  PutLittleEndian(image, 0x12, 0x3E, 2);  // for x86-64
  PutLittleEndian(image, 0x14, 1, 4);
  PutLittleEndian(image, 0x28, kHeaderBytes, 8);  // the section table right behind the header
  PutLittleEndian(image, 0x34, kHeaderBytes, 2);
  PutLittleEndian(image, 0x3A, kSectionBytes, 2);
  PutLittleEndian(image, 0x3C, kSections, 2);
  const std::size_t code = kHeaderBytes + kSectionBytes;
  PutLittleEndian(image, code + 4, 1, 4);  // PROGBITS
  PutLittleEndian(image, code + 0x18, kCodeStart, 8);
  PutLittleEndian(image, code + 0x20, kImageSize - kCodeStart, 8);
  const std::size_t bss = code + kSectionBytes;
  PutLittleEndian(image, bss + 4, 8, 4);  // NOBITS
  PutLittleEndian(image, bss + 0x18, kImageSize, 8);
  PutLittleEndian(image, bss + 0x20, 0x100000, 8);
  return image;
}

}  // namespace

std::vector<std::uint8_t> WrapDocument(BookImage kind, const std::uint8_t* document,
                                       std::size_t size) {
  return WrapDocument(kind == BookImage::kMz ? MzImage() : ElfImage(), document, size);
}

std::vector<std::uint8_t> WrapDocument(const std::vector<std::uint8_t>& image,
                                       const std::uint8_t* document, std::size_t size) {
  // Sized once and filled with memcpy: GCC 12 at -O3 takes the inlined growth of a vector
  // for an overflow (-Wstringop-overflow), a false positive.
  std::vector<std::uint8_t> file(image.size() + size);
  std::memcpy(file.data(), image.data(), image.size());
  if (size != 0) std::memcpy(file.data() + image.size(), document, size);
  return file;
}

DocumentRunner::DocumentRunner(BookImage kind, AbsentNameBox box)
    : image_(kind == BookImage::kMz ? MzImage() : ElfImage()), box_(box), stack_(kHeapLimit) {
  keyedFrontend_.SetStallLimit(platform::Seconds(1));
  // Keys for whatever waits: the fatal screen, a full heap's message, the unknown-name box.
  for (int i = 1; i <= 40; ++i)
    keyedFrontend_.KeyAt(platform::Milliseconds(100 * i), platform::keys::kEnter);
  stack_.frontend = keyedFrontend_;
}

void DocumentRunner::Run(const std::uint8_t* data, std::size_t size) {
  // Every name the index holds (up to 64 of them), and names that are not there. The names
  // are views of the input, which outlives the run: no host allocation for them.
  std::array<std::string_view, kNamesLookedUp> names = {"Sommaire", "Introduction", "", "\xff\xff"};
  std::size_t count = 4;
  for (std::size_t at = container::kHeaderSize;
       at + container::kNameSize <= size && count < names.size(); at += container::kEntrySize)
    names[count++] =
        std::string_view(reinterpret_cast<const char*>(data + at), container::kNameSize);
  stack_.machine.Dos().ServeFromMemory(kBookPath, WrapDocument(image_, data, size));
  // Everything the run built goes before it returns, however it returns: the modules give
  // their lines back to the heap of the machine they ran on, then the machine and its
  // frontend start afresh for the next run. So a run frees all it allocated, and libFuzzer's
  // leak check (which runs an input again whenever it allocated more than it freed) sees only
  // real leaks.
  struct StartAfresh {
    DocumentRunner& runner;
    ~StartAfresh() {
      runner.modules_.reset();
      runner.stack_.machine.Reset();
      // A new copy, not an assignment over the old script: a deque assigned over one that
      // has been read from grows at its back what it freed at its front, and so would
      // allocate more than it frees in the run.
      runner.stack_.frontend = platform::HeadlessFrontend(runner.keyedFrontend_);
    }
  } startAfresh{*this};
  RunViewer(std::span<const std::string_view>(names.data(), count));
}

void DocumentRunner::RunViewer(std::span<const std::string_view> names) {
  viewer::ViewerModules& v = modules_.emplace(stack_.machine, &stack_.display);
  try {
    v.document.OpenDocument(kBookPath);
    // The first chapter found is shown whole (background, frame, delays); the others are
    // only loaded, which is where the bytes are read.
    bool shown = false;
    for (const std::string_view name : names) {
      const std::optional<viewer::LookedUpChapter> found =
          v.document.FindChapter(name, false, v.page.Current().chapter);
      if (!found) continue;
      // A note keeps the page's chain for its caller, who saved it; this caller keeps none.
      v.page.Current().ClearText();
      if (!shown) {
        v.document.ShowChapter(v.page.Current(), *found);
        shown = true;
      } else {
        v.document.LoadChapter(v.page.Current(), *found);
      }
    }
    v.document.FindChapter(
        "\x01"
        "absent",
        box_ == AbsentNameBox::kShow, v.page.Current().chapter);
  } catch (const platform::ProgramExit&) {
    // A fatal screen ends the program: a normal end for a damaged book.
  } catch (const platform::HeadlessStall&) {
    // More boxes than keys: the run is over.
  }
}

}  // namespace fuzz
