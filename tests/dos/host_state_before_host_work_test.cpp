// A reading place saved and not yet written when a host program or a print job starts: it is
// written first, since the program may run long (or take the terminal) and the job may wait
// on its printer, with no quiet moment of the frontend in between.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/core/host_state.h"
#include "tests/dos/dos_test_support.h"

namespace platform {
namespace {

using testing::Bytes;
using testing::DosTest;

class HostStateBeforeHostWork : public DosTest {
 protected:
  MachineSettings StateSettings() const {
    MachineSettings settings = Settings();
    WriteHostFile("livre", "le livre");
    settings.stateSubject = (dir_ / "livre").string();
    settings.stateFile = (dir_ / "etat" / "livre.state").string();
    return settings;
  }
  static void SavePlace(Machine& m) {
    const std::string place = "la page 2";
    m.HostState().Save(std::vector<std::uint8_t>(place.begin(), place.end()));
    ASSERT_TRUE(m.HostState().Pending());
  }
};

// The program finds the state file written when it starts.
TEST_F(HostStateBeforeHostWork, AHostProgramFindsThePlaceWritten) {
  WriteHostFile("PROG.SH", "#!/bin/sh\ncat '" + (dir_ / "etat" / "livre.state").string() + "' > '" +
                               (dir_ / "vu").string() + "'\n");
  ::chmod((dir_ / "PROG.SH").c_str(), 0755);
  Machine m(StateSettings());
  SavePlace(m);
  ASSERT_EQ(m.Dos().Exec("PROG.SH", ""), DosError::kNone);
  EXPECT_NE(ReadHostFile("vu").find("la page 2"), std::string::npos) << ReadHostFile("vu");
  EXPECT_FALSE(m.HostState().Pending());
}

TEST_F(HostStateBeforeHostWork, APrintJobStartsAfterThePlaceIsWritten) {
  MachineSettings settings = StateSettings();
  settings.devices["COM2"] = {(dir_ / "com2.out").string()};
  Machine m(settings);
  SavePlace(m);
  const auto h = m.Dos().Open("COM2", 1);
  ASSERT_TRUE(h.Ok());
  EXPECT_TRUE(m.HostState().Pending()) << "opening the port starts no job";
  EXPECT_EQ(m.Dos().Write(h.value, Bytes("page")).value, 4);
  EXPECT_FALSE(m.HostState().Pending());
  EXPECT_NE(ReadHostFile("etat/livre.state").find("la page 2"), std::string::npos);
}

}  // namespace
}  // namespace platform
