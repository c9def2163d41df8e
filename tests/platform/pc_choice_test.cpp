#include "platform/pc/pc_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/param_names.h"

namespace platform {
namespace {

// What a chosen PC comes to, in the settings the machine is built from.
struct Chosen {
  VideoAdapter video = VideoAdapter::kVga;
  int mode = 3;
  int dos = 622;
  CpuModel cpu = CpuModel::kHost;
  int memoryKb = 640;
  std::size_t heap = 400 * 1024;
};

struct ChoiceCase {
  const char* what;
  const char* text;
  Chosen chosen;
};

class PcChoiceRead : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PcChoiceRead, GivesTheSettings) {
  const PcChoiceReading reading = ReadPcChoice(GetParam().text);
  ASSERT_EQ(reading.error, "");
  MachineSettings settings;
  reading.choice.ApplyTo(settings);
  const Chosen& want = GetParam().chosen;
  EXPECT_EQ(settings.videoAdapter, want.video);
  EXPECT_EQ(settings.videoMode, want.mode);
  EXPECT_EQ(settings.dosVersion, want.dos);
  EXPECT_EQ(settings.cpu, want.cpu);
  EXPECT_EQ(settings.conventionalMemoryKb, want.memoryKb);
  EXPECT_EQ(settings.heapLimit, want.heap);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcChoiceRead,
    ::testing::Values(
        ChoiceCase{"nothing is the default pc", "", {}}, ChoiceCase{"blanks only", "  ", {}},
        ChoiceCase{"the defaults said", "video=vga,mode=3,dos=6.22,cpu=host,memory=640", {}},
        ChoiceCase{"mda takes mode 7", "video=mda", {VideoAdapter::kMda, 7}},
        ChoiceCase{"mda with mode 7 said", "mode=7,video=mda", {VideoAdapter::kMda, 7}},
        ChoiceCase{"vga in mode 7", "mode=7", {VideoAdapter::kVga, 7}},
        ChoiceCase{"cga in mode 1", "video=cga, mode=1", {VideoAdapter::kCga, 1}},
        ChoiceCase{"ega in mode 2", "video=ega,mode=2", {VideoAdapter::kEga, 2}},
        ChoiceCase{"old dos", "dos=2.11", {VideoAdapter::kVga, 3, 211}},
        ChoiceCase{"dos 3.30", "dos=3.30", {VideoAdapter::kVga, 3, 330}},
        ChoiceCase{"dos 5", "dos=5.00", {VideoAdapter::kVga, 3, 500}},
        ChoiceCase{"8086", "cpu=8086", {VideoAdapter::kVga, 3, 622, CpuModel::k8086}},
        ChoiceCase{"286", "cpu=286", {VideoAdapter::kVga, 3, 622, CpuModel::k80286}},
        ChoiceCase{"386", "cpu=386", {VideoAdapter::kVga, 3, 622, CpuModel::k80386}},
        ChoiceCase{"486", "cpu=486", {VideoAdapter::kVga, 3, 622, CpuModel::k80486}},
        ChoiceCase{"pentium", "cpu=pentium", {VideoAdapter::kVga, 3, 622, CpuModel::kPentium}},
        ChoiceCase{"small memory",
                   "memory=256",
                   {VideoAdapter::kVga, 3, 622, CpuModel::kHost, 256, 16 * 1024}},
        ChoiceCase{"memory below what dos holds",
                   "memory=64",
                   {VideoAdapter::kVga, 3, 622, CpuModel::kHost, 64, 0}}),
    marqelot_test::RowNamedBy<&ChoiceCase::what>());

struct RefusalCase {
  const char* what;
  const char* text;
  const char* error;
};

class PcChoiceRefuse : public ::testing::TestWithParam<RefusalCase> {};

// A text that cannot be read says which key and which values it takes, in one line.
TEST_P(PcChoiceRefuse, NamesTheKeyAndItsValues) {
  EXPECT_EQ(ReadPcChoice(GetParam().text).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcChoiceRefuse,
    ::testing::Values(
        RefusalCase{"unknown adapter", "video=hercules",
                    "« video=hercules » : video vaut vga, ega, cga ou mda"},
        RefusalCase{"unknown mode", "mode=13", "« mode=13 » : mode vaut 3, 2, 1 ou 7"},
        RefusalCase{"unknown dos", "dos=4.01", "« dos=4.01 » : dos vaut 2.11, 3.30, 5.00 ou 6.22"},
        RefusalCase{"unknown cpu", "cpu=686",
                    "« cpu=686 » : cpu vaut 8086, 286, 386, 486, pentium ou host"},
        RefusalCase{"memory too small", "memory=63",
                    "« memory=63 » : memory vaut un nombre de Ko de 64 à 640"},
        RefusalCase{"memory too large", "memory=641",
                    "« memory=641 » : memory vaut un nombre de Ko de 64 à 640"},
        RefusalCase{"memory not a number", "memory=512k",
                    "« memory=512k » : memory vaut un nombre de Ko de 64 à 640"},
        RefusalCase{"unknown key", "colour=mono",
                    "« colour » n'est pas un réglage (video, mode, dos, cpu, memory)"},
        RefusalCase{"a key twice", "cpu=386,cpu=486", "cpu est donné deux fois"},
        RefusalCase{"no value", "cpu=", "« cpu= » : chaque réglage s'écrit clé=valeur"},
        RefusalCase{"no equals", "mda", "« mda » : chaque réglage s'écrit clé=valeur"},
        RefusalCase{"an empty item", "cpu=386,,dos=3.30",
                    "un réglage est vide (deux virgules de suite, ou une virgule au bout)"},
        RefusalCase{"a comma at the end", "cpu=386,",
                    "un réglage est vide (deux virgules de suite, ou une virgule au bout)"},
        RefusalCase{"mda in a colour mode", "video=mda,mode=3",
                    "mode=3 : l'adaptateur mda n'a que le mode 7"},
        RefusalCase{"cga in mode 7", "mode=7,video=cga",
                    "mode=7 : l'adaptateur cga n'a pas le mode 7"}),
    marqelot_test::RowNamedBy<&RefusalCase::what>());

}  // namespace
}  // namespace platform
