// MEMV's construction and the document services it calls, forwarded to the modules and the
// parts of the module that hold them.
#include "viewer/app/memv.h"

namespace viewer {

MEMV::MEMV(platform::Pc& machine, MemvVars& vars, Qvideo& qvideo, Grafik& grafik, SOURIS& souris,
           Fonction& fonction, Error& error, MemvMore& memvMore, Virtual& virtualScreen,
           MemvPage& page, LECTMR3& lectmr3, FNDISQUE& fndisque, MemvDocument& document)
    : machine_(machine),
      vars_(vars),
      qvideo_(qvideo),
      grafik_(grafik),
      souris_(souris),
      fonction_(fonction),
      error_(error),
      memvMore_(memvMore),
      virtual_(virtualScreen),
      page_(page),
      lectmr3_(lectmr3),
      fndisque_(fndisque),
      document_(document) {}

bool MEMV::FindChapter(std::string_view name, bool showError, std::uint32_t& position) {
  return document_.FindChapter(name, showError, position);
}
void MEMV::ShowChapter(std::uint32_t position) {
  document_.ShowChapter(position);
}
void MEMV::FreeText() {
  lectmr3_.FreeText();
}
void MEMV::ResetText() {
  lectmr3_.ResetText();
}
bool MEMV::FileExists(std::string_view name) {
  return fndisque_.FileExists(name);
}
std::string MEMV::ProgramPath() {
  return document_.FullProgramPath();
}

}  // namespace viewer
