// The viewer's modules on a headless machine with a book of one scripted chapter loaded, so a
// test can run the interpreter itself, set the state around it and look at what it did.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/machine.h"
#include "platform/dos/dos_names.h"
#include "platform/headless/headless.h"
#include "platform/pc/screen_snapshot.h"
#include "tools/book/book.h"
#include "tools/book/source.h"
#include "viewer/app/viewer_modules.h"

namespace marqelot_test {

class ScriptStack {
 public:
  // `lines` are the scripted chapter's; the book also holds the text chapter "Annexe".
  // `environment` replaces the machine's ("NAME=value" strings); "{dir}" in it stands for the
  // test's directory as DOS names it.
  explicit ScriptStack(const std::vector<std::string>& lines,
                       std::vector<std::string> environment = {"COMSPEC={dir}\\COMMAND.COM"})
      : directory_(FreshDirectory()) {
    std::string source = "@book\n@chapter Annexe\n|Ceci est Annexe.\n@chapter Script\ntype: E\n";
    for (const std::string& line : lines) source += "|" + line + "\n";
    const auto book = directory_ / "BOOK.EXE";
    WriteBook(source, book);
    platform::MachineSettings settings;
    settings.programPath = platform::DosPathFor(book);
    settings.currentDirectory = directory_.string();
    const std::string dir = platform::DosPathFor(directory_);
    for (std::string& entry : environment) {
      for (std::size_t at; (at = entry.find("{dir}")) != std::string::npos;) {
        entry.replace(at, 5, dir);
      }
    }
    settings.environment = std::move(environment);
    settings.startTime = platform::DateTime{};
    machine_ = std::make_unique<platform::Machine>(settings);
    machine_->SetFrontend(&frontend_);
    modules_ = std::make_unique<viewer::ViewerModules>(*machine_);
    modules_->document.OpenDocument(book.string());
    const std::optional<viewer::LookedUpChapter> script =
        modules_->document.FindChapter("Script", false, modules_->page.Current().chapter);
    if (!script) throw std::runtime_error("the test book has no scripted chapter");
    modules_->document.ShowChapter(modules_->page.Current(), *script);
  }
  ~ScriptStack() {
    modules_.reset();
    machine_->SetFrontend(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  ScriptStack(const ScriptStack&) = delete;
  ScriptStack& operator=(const ScriptStack&) = delete;

  platform::Machine& Machine() { return *machine_; }
  viewer::ViewerModules& Modules() { return *modules_; }
  viewer::PageView& PageView() { return modules_->page.Current(); }
  const std::filesystem::path& Directory() const { return directory_; }

  // A key for a wait to come (a report's, a pause's), typed `milliseconds` from now: waits
  // for the reader empty the keyboard first, so a key typed ahead would never answer them.
  void PressLater(int milliseconds) {
    frontend_.KeyAt(machine_->Now() + platform::Milliseconds(milliseconds), {0x0D, 0x1C});
  }
  std::uint32_t Run() { return modules_->language.RunPageScript(); }
  std::string Screen() { return platform::ScreenToText(platform::TakeScreenSnapshot(*machine_)); }
  std::string Row(int row) {
    const std::string screen = Screen();
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
    return screen.substr(start, screen.find('\n', start) - start);
  }
  // A host file in the test's directory.
  void WriteFile(const std::string& name, const std::string& contents = "image") {
    const auto path = directory_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }

 private:
  static std::filesystem::path FreshDirectory() {
    static std::atomic<int> counter{0};
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("marqelot-script-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
  static void WriteBook(const std::string& source, const std::filesystem::path& path) {
    // The interpreter runs a chapter's lines without the viewer's start: these books need no
    // Sommaire, and say so.
    const std::string declared = source.find("@chapter Sommaire") == std::string::npos
                                     ? "@book\ncontents: none\n" + source
                                     : source;
    const book::ParseResult parsed = book::ParseSource({{"test.book", declared}});
    if (!parsed.Ok()) throw std::runtime_error("test book does not parse");
    book::Bytes file(512, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file[4] = 1;
    const book::Bytes document =
        book::EncodeDocument(parsed.book, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), document.begin(), document.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
  }

  std::filesystem::path directory_;
  platform::HeadlessFrontend frontend_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<viewer::ViewerModules> modules_;
};

}  // namespace marqelot_test
