#include "tools/book/document_section.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "format/container.h"

namespace book {
namespace {

namespace container = viewer::container;

// ELF64 header and section header fields used here.
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kPhoff = 0x20, kShoff = 0x28, kPhentsize = 0x36, kPhnum = 0x38,
                      kShentsize = 0x3A, kShnum = 0x3C, kShstrndx = 0x3E;
constexpr std::size_t kSectionEntry = 64;
constexpr std::size_t kShName = 0, kShType = 4, kShOffset = 0x18, kShSize = 0x20,
                      kShAddralign = 0x30;
constexpr std::uint32_t kProgbits = 1, kNobits = 8;
constexpr std::size_t kProgramEntry = 56;
constexpr std::size_t kPhOffset = 0x08, kPhFilesz = 0x20;

std::uint64_t Get(const Bytes& b, std::size_t at, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = size; i-- > 0;) v = (v << 8) | b[at + i];
  return v;
}
void Put(std::span<std::uint8_t> b, std::size_t at, std::size_t size, std::uint64_t v) {
  for (std::size_t i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool TakesDocumentSection(const Bytes& image) {
  return image.size() >= kHeaderSize && image[0] == 0x7F && image[1] == 'E' && image[2] == 'L' &&
         image[3] == 'F' && image[4] == 2 && image[5] == 1;
}

std::string PutDocumentSection(const Book& book, Bytes& image) {
  if (!TakesDocumentSection(image)) return "not a 64-bit little-endian ELF image";
  const std::uint64_t shoff = Get(image, kShoff, 8);
  const std::uint64_t shentsize = Get(image, kShentsize, 2);
  const std::uint64_t shnum = Get(image, kShnum, 2);
  const std::uint64_t shstrndx = Get(image, kShstrndx, 2);
  const std::uint64_t phoff = Get(image, kPhoff, 8);
  const std::uint64_t phentsize = Get(image, kPhentsize, 2);
  const std::uint64_t phnum = Get(image, kPhnum, 2);
  // A table of 0xFF00 sections or more keeps its count elsewhere; a viewer has a few dozen.
  if (shentsize != kSectionEntry || shnum == 0 || shnum >= 0xFF00 || shstrndx >= shnum ||
      shoff > image.size() || shnum * kSectionEntry > image.size() - shoff)
    return "its section header table cannot be read";
  if (phnum != 0 && (phentsize != kProgramEntry || phoff > image.size() ||
                     phnum * kProgramEntry > image.size() - phoff))
    return "its program header table cannot be read";
  const std::string_view wanted = container::kDocumentSectionName;
  std::vector<Bytes> entries(shnum);
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(shoff + i * kSectionEntry);
    entries[i].assign(from, from + kSectionEntry);
  }
  const std::uint64_t namesAt = Get(entries[shstrndx], kShOffset, 8);
  const std::uint64_t namesSize = Get(entries[shstrndx], kShSize, 8);
  if (namesAt > image.size() || namesSize > image.size() - namesAt)
    return "its section names cannot be read";

  Bytes names(image.begin() + static_cast<std::ptrdiff_t>(namesAt),
              image.begin() + static_cast<std::ptrdiff_t>(namesAt + namesSize));
  // The document section the image has already (a book's image, stripped or not).
  std::uint64_t section = 0;
  for (std::uint64_t i = 1; i < shnum && section == 0; ++i) {
    if (i == shstrndx) continue;  // the names are written anew, under their own entry
    const std::uint64_t at = Get(entries[i], kShName, 4);
    if (at < names.size() && names.size() - at > wanted.size() &&
        std::equal(wanted.begin(), wanted.end(), names.begin() + static_cast<std::ptrdiff_t>(at)) &&
        names[at + wanted.size()] == 0)
      section = i;
  }
  // What the image keeps: its headers, its segments, and every section but the document's
  // and the names, which are written anew behind the document.
  std::uint64_t keep = kHeaderSize;
  if (phnum != 0) keep = std::max(keep, phoff + phnum * kProgramEntry);
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::size_t at = static_cast<std::size_t>(phoff + i * kProgramEntry);
    keep = std::max(keep, Get(image, at + kPhOffset, 8) + Get(image, at + kPhFilesz, 8));
  }
  for (std::uint64_t i = 1; i < shnum; ++i) {
    if (i == section || i == shstrndx || Get(entries[i], kShType, 4) == kNobits) continue;
    keep = std::max(keep, Get(entries[i], kShOffset, 8) + Get(entries[i], kShSize, 8));
  }
  if (keep > image.size()) return "its sections run past the end of the file";
  if (keep > 0xFFFFFFFFu) return "the image is too large for a document";  // 32-bit positions
  if (section == 0) {
    // The name goes behind the others, where no entry's name starts already: an entry whose
    // name lay past the old names' end would otherwise be named like the document's.
    std::uint64_t at = names.size();
    while (std::any_of(entries.begin(), entries.end(),
                       [at](const Bytes& e) { return Get(e, kShName, 4) == at; })) {
      names.push_back(0);
      ++at;
    }
    Bytes added(kSectionEntry, 0);
    Put(added, kShName, 4, at);
    names.insert(names.end(), wanted.begin(), wanted.end());
    names.push_back(0);
    entries.push_back(std::move(added));
    section = shnum;
  }
  // The viewer reads the table and the names whole, up to a limit that a viewer is far from.
  if (entries.size() * kSectionEntry > container::kMaxSectionTableBytes ||
      names.size() > container::kMaxSectionTableBytes)
    return "its section table or names are larger than a viewer's";
  // Bytes in the file, not loaded, no address, no flags, whatever the entry said before.
  Bytes& entry = entries[section];
  std::fill(entry.begin() + kShType, entry.end(), std::uint8_t{0});
  Put(entry, kShType, 4, kProgbits);
  Put(entry, kShAddralign, 8, 1);

  image.resize(static_cast<std::size_t>(keep));
  const std::size_t documentAt = image.size();
  // The document's positions count from the section's start.
  AppendDocument(book, 0, image);
  Put(entry, kShOffset, 8, documentAt);
  Put(entry, kShSize, 8, image.size() - documentAt);
  Put(entries[shstrndx], kShOffset, 8, image.size());
  Put(entries[shstrndx], kShSize, 8, names.size());
  image.insert(image.end(), names.begin(), names.end());
  image.resize((image.size() + 7) / 8 * 8, 0);  // the table at an 8-byte boundary
  const std::uint64_t tableAt = image.size();
  for (const Bytes& e : entries) image.insert(image.end(), e.begin(), e.end());
  Put(image, kShoff, 8, tableAt);
  Put(image, kShnum, 2, entries.size());
  return "";
}

}  // namespace book
