#include "viewer/app/book_launch.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "viewer/document/container/container.h"

namespace viewer {
namespace {

// A host file read at any position; a failed or short read gives fewer bytes.
class HostFileSource : public container::ByteSource {
 public:
  explicit HostFileSource(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
  bool open() const { return in_.is_open(); }
  std::size_t ReadAt(std::uint64_t position, std::span<std::uint8_t> buffer) override {
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(position));
    if (!in_) return 0;
    in_.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::ifstream in_;
};

std::string TailOf(std::span<const std::string_view> arguments) {
  std::string tail;
  for (const std::string_view argument : arguments) {
    tail += ' ';
    tail += argument;
  }
  return tail;
}

bool IsRegularFile(std::string_view name) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(name), error);
}

}  // namespace

bool CarriesDocument(const std::filesystem::path& file) {
  HostFileSource source(file);
  if (!source.open()) return false;
  const std::uint32_t start = container::DocumentStart(source);
  std::array<std::uint8_t, container::kHeaderSize> header{};
  if (source.ReadAt(start, header) != header.size()) return false;
  return container::SignatureMatches(container::DecodeHeader(header).signature);
}

BookLaunch ChooseBook(const std::filesystem::path& self,
                      std::span<const std::string_view> arguments) {
  if (!arguments.empty() && IsRegularFile(arguments.front()) && !CarriesDocument(self)) {
    std::error_code error;
    std::filesystem::path book = std::filesystem::absolute(arguments.front(), error);
    if (error) book = arguments.front();
    return BookLaunch{book, TailOf(arguments.subspan(1))};
  }
  return BookLaunch{self, TailOf(arguments)};
}

}  // namespace viewer
