// man_key_table: writes marqelot(1)'s key table from the viewer's own (viewer/app/key_help.h),
// the one the viewer's --help shows, so that the page cannot leave out a key.
//
//   man_key_table TEMPLATE OUTPUT   TEMPLATE with its line "@KEY_TABLE@" replaced by the table
//   man_key_table --keys            every row's keys, one row a line (for the tests)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "viewer/app/key_help.h"

namespace {

// UTF-8 text as roff input: a backslash as \e, a minus as \-, and every other character
// outside ASCII as its \[uXXXX] name, so that the page reads alike whatever encoding the
// formatter assumes.
std::string Roff(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == '\\') {
        out += "\\e";
      } else if (byte == '-') {
        out += "\\-";
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    char32_t code = byte & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    char name[16];
    std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(code));
    out += name;
    i += length;
  }
  return out;
}

std::string KeyTable() {
  std::string out;
  for (const viewer::KeyHelpGroup& group : viewer::kKeyHelp) {
    out += ".SS \"" + Roff(group.title) + "\"\n";
    for (const viewer::KeyHelp& row : group.rows) {
      out += ".TP 16\n.B \"" + Roff(row.keys) + "\"\n" + Roff(row.action) + ".\n";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--keys") {
    for (const viewer::KeyHelpGroup& group : viewer::kKeyHelp)
      for (const viewer::KeyHelp& row : group.rows) std::cout << row.keys << "\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  if (argc != 3) {
    std::cerr << "usage: man_key_table TEMPLATE OUTPUT | --keys\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "man_key_table: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  bool placed = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "@KEY_TABLE@") {
      page << KeyTable();
      placed = true;
    } else {
      page << line << "\n";
    }
  }
  if (!placed) {
    std::cerr << "man_key_table: " << argv[1] << " has no line @KEY_TABLE@\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "man_key_table: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
