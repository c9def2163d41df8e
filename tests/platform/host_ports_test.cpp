// The printer and serial ports' host wiring: what a MARQELOT_ variable's value connects a
// port to, why a value cannot be used, and the ports a run gets with and without variables.
#include "platform/pc/host_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/param_names.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Kind = DeviceConnection::Kind;

// Values that name the temporary directory: "@" stands for it.
std::string WithTemp(std::string value) {
  // Only the first "@" is replaced; a value without one comes back unchanged.
  const std::size_t at = value.find('@');
  if (at != std::string::npos) value.replace(at, 1, fs::temp_directory_path().string());
  return value;
}

// When "error" is set, the test does not look at "kind", so the kFile in those rows is only a
// filler.
struct ValueCase {
  std::string name;
  std::string value;
  Kind kind;
  std::string error;  // a part of the message, "" when the value is usable
};

class PortValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PortValue, ConnectsOrSaysWhyNot) {
  const ValueCase& c = GetParam();
  const PortConnectionValue parsed = ParsePortConnection(WithTemp(c.value));
  if (!c.error.empty()) {
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    return;
  }
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.connection.kind, c.kind);
  if (c.kind == Kind::kPipe) {
    EXPECT_EQ(parsed.connection.command, c.value.substr(1));
  } else {
    EXPECT_EQ(parsed.connection.hostFile, WithTemp(c.value));
  }
}

// Blanks after a bar do not make a command. A missing name under /dev is refused rather than taken
// as a file to create, whereas the last row's file is accepted without the test creating it, since
// its directory exists.
INSTANTIATE_TEST_SUITE_P(
    Values, PortValue,
    ::testing::Values(ValueCase{"empty", "", Kind::kFile, "la valeur est vide"},
                      ValueCase{"bar alone", "|  ", Kind::kFile, "aucune commande"},
                      ValueCase{"command", "|cat >> sortie", Kind::kPipe, ""},
                      ValueCase{"device file", "/dev/null", Kind::kDeviceFile, ""},
                      ValueCase{"missing device", "/dev/marqelot-no-such-port", Kind::kFile,
                                "n'existe pas"},
                      ValueCase{"directory", "@", Kind::kFile, "est un dossier"},
                      ValueCase{"file in a missing directory", "@/marqelot-no-such-dir/lpt.txt",
                                Kind::kFile, "le dossier de"},
                      ValueCase{"host file", "@/marqelot-port-file.txt", Kind::kFile, ""}),
    marqelot_test::RowNamedBy<&ValueCase::name>());

TEST(HostPorts, WithoutVariablesThePrintersGoToTheSpoolerAndTheSerialPortsNowhere) {
  // The variables are looked up through a function, so the test need not touch the process
  // environment. A null answer means the variable is not set.
  const HostPorts ports = HostPortConnections([](const char*) -> const char* { return nullptr; });
  EXPECT_TRUE(ports.errors.empty());
  // Exactly three entries, all printers, so no serial port is connected.
  ASSERT_EQ(ports.devices.size(), 3u);
  for (const char* lpt : {"LPT1", "LPT2", "LPT3"}) {
    ASSERT_TRUE(ports.devices.contains(lpt)) << lpt;
    EXPECT_EQ(ports.devices.at(lpt).kind, Kind::kSpooler);
    EXPECT_EQ(ports.devices.at(lpt).command, "lp");
  }
}

TEST(HostPorts, AVariableRewiresItsPortAndABadValueIsReportedAndLeavesThePortUnplugged) {
  const std::map<std::string, std::string> environment = {
      {"MARQELOT_LPT1", "|cat > /dev/null"},
      {"MARQELOT_LPT2", ""},
      {"MARQELOT_COM2", "/dev/null"},
      {"LPT3", "/dev/null"}};  // not one of ours: LPT3 keeps the spooler
  // Unset and empty differ here: a missing name gives null and keeps the default, while LPT2's
  // empty string is a value and gets reported. The returned pointers refer to strings in the map,
  // which outlives the call.
  const HostPorts ports = HostPortConnections([&](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
  ASSERT_EQ(ports.errors.size(), 1u);
  // A match at position 0 means the message starts with the variable's name, so the user can tell
  // which setting to correct.
  EXPECT_EQ(ports.errors[0].rfind("MARQELOT_LPT2 : ", 0), 0u) << ports.errors[0];
  EXPECT_EQ(ports.devices.at("LPT1").kind, Kind::kPipe);
  // A bad value does not fall back to the spooler: the port has no entry at all, just like COM1,
  // which has no variable.
  EXPECT_FALSE(ports.devices.contains("LPT2"));
  EXPECT_EQ(ports.devices.at("LPT3").kind, Kind::kSpooler);
  EXPECT_EQ(ports.devices.at("COM2").kind, Kind::kDeviceFile);
  EXPECT_FALSE(ports.devices.contains("COM1"));
}

}  // namespace
}  // namespace platform
