// A headless machine with the viewer's document modules on it, and books written to
// temporary files for them to open.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/book_file.h"
#include "tests/viewer_low/low_fixture.h"
#include "tools/book/book.h"
#include "viewer/document/anallexi.h"
#include "viewer/document/fndisque.h"
#include "viewer/document/lectmr3.h"
#include "viewer/document/memv_document.h"
#include "viewer/document/page_display.h"

namespace viewer::testing {

// Records what chapter loading asks of the page window.
class RecordingDisplay : public PageDisplay {
 public:
  void ClearVirtualScreen(std::uint8_t attribute) override {
    calls.push_back("clear " + std::to_string(attribute));
  }
  void DrawPageFrame(const PageView&) override { calls.push_back("frame"); }
  // With the first line of the page drawn.
  void RedrawPage(PageView& page) override {
    const LineNode* first = page.view.lines.Head();
    calls.push_back("redraw " + (first ? std::string(first->Text()) : std::string()));
  }
  void DrawButtonBar(const PageView&) override { calls.push_back("buttons"); }
  void ShowLineNumber(const ChapterDescriptor&, std::uint32_t lineCount) override {
    calls.push_back("count " + std::to_string(lineCount));
  }
  bool DisplayAllowed() const override { return true; }
  std::vector<std::string> calls;
};

// A chapter for a test book: a name, a type and stored lines; the rest from a plain page.
inline book::Chapter MakeChapter(std::string name, std::vector<std::string> lines,
                                 char type = 'T') {
  book::Chapter c = marqelot_test::PageChapter(name, std::move(lines));
  c.entry.type = static_cast<std::uint8_t>(type);
  c.entry.frameStyle = 1;
  c.entry.textAttribute = 0x1E;
  return c;
}

// A DOS program image of 1,000 bytes: MZ header with pages 2, last page 488.
inline std::vector<std::uint8_t> MzImage() {
  std::vector<std::uint8_t> image(1000, 0x90);
  image[0] = 'M';
  image[1] = 'Z';
  image[2] = 488 & 0xFF;
  image[3] = 488 >> 8;
  image[4] = 2;
  image[5] = 0;
  return image;
}

inline std::vector<std::uint8_t> BookBytes(const book::Book& b) {
  std::vector<std::uint8_t> file = MzImage();
  const book::Bytes document = book::EncodeDocument(b, static_cast<std::uint32_t>(file.size()));
  file.insert(file.end(), document.begin(), document.end());
  return file;
}

// A file that goes away with the test.
class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("marqelot-doc-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    Write(bytes);
  }
  ~TempFile() { std::filesystem::remove(path_); }
  void Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The recorder is a base so that it exists before the modules bind it.
struct RecordingDisplayHolder {
  RecordingDisplay display;
};

struct DocumentModules : RecordingDisplayHolder, LowModules {
  explicit DocumentModules(platform::MachineSettings settings = {})
      : LowModules(std::move(settings), &display) {}

  // The text lines of the chain, end line excluded.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (LineNode* n = page.Current().view.lines.Head(); n != nullptr; n = n->next)
      if (n->Bytes()[0] != 0xFE) lines.emplace_back(n->Text());
    return lines;
  }
  // Opens the book; the exit code of a fatal end, or -1.
  int Open(const std::string& path) {
    try {
      document.OpenDocument(path);
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    return -1;
  }
  // Looks the chapter up and loads it as ShowChapter does, without the page drawing.
  bool Load(const std::string& name) {
    const std::optional<LookedUpChapter> found =
        document.FindChapter(name, false, page.Current().chapter);
    if (!found) return false;
    page.Current().ClearText();
    document.LoadChapter(page.Current(), *found);
    return true;
  }
};

}  // namespace viewer::testing
