#include "viewer/document/fndisque.h"

#include "platform/dos.h"

namespace viewer {

bool FNDISQUE::FileExists(std::string_view name) {
  platform::Dos& dos = machine_.dos();
  const auto opened = dos.Open(name, 0);
  if (!opened.ok()) return false;
  dos.Close(opened.value);
  return true;
}

}  // namespace viewer
