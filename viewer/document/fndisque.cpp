#include "viewer/document/fndisque.h"

#include "platform/dos/dos.h"
#include "viewer/document/search_path.h"

namespace viewer {

bool FNDISQUE::FileExists(std::string_view name) {
  platform::Dos& dos = machine_.Dos();
  const auto opened = dos.Open(name, 0);
  if (!opened.Ok()) return false;
  dos.Close(opened.value);
  return true;
}

bool FNDISQUE::SearchPath(std::string_view file, std::string_view variable,
                          FixedString<256>& result) {
  const std::string value = machine_.Dos().GetEnvironment(variable);
  return SearchDirectoryList(
      file, value, [this](std::string_view name) { return FileExists(name); }, result);
}

}  // namespace viewer
