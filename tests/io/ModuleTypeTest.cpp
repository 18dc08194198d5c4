// Module type detection from a module's identification, with its least firmware, and the
// module texts, also for identifications that are empty, cut or fill their fields.
#include "io/ModuleType.h"
#include "io/IoMapping.h"
#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace talvex {
namespace {

ModuleInfoRecord Info(const std::string& name, const std::string& hardware, const std::string& firmware)
{
    ModuleInfoRecord record;
    CopyField(record.name, name);
    CopyField(record.hwVersion, hardware);
    CopyField(record.swVersion, firmware);
    record.mac = {0x00, 0x11, 0x22, 0x33, 0x4a, 0xbc};
    return record;
}

struct TypeCase {
    const char* name;
    const char* hardware;
    const char* firmware;
    int kind;
    int type;
    const char* minimum;
};

TEST(ModuleTypeTest, TypeAndLeastFirmwareFromNameVersionsAndMachineKind)
{
    const TypeCase cases[] = {
        // Hardware 1.10 and above needs firmware 1.40, whatever the name.
        {"Someone Else's Board", "Hardware V1.10", "Firmware V1.39", kMillingMachine, 1, "1.40"},
        {"Someone Else's Board", "Hardware V1.10", "Firmware V1.40", kMillingMachine, 0, "1.40"},
        {"NetWix Drevant", "Hardware V1.00", "Firmware V1.35", kMillingMachine, 3, "1.35"},
        {"NetWix Fennick-Electronics", "Hardware V1.00", "Firmware V1.34", kMillingMachine, 1, "1.35"},
        {"NetWix Drevant", "V1.10", "V1.39", kMillingMachine, 1, "1.40"},
        {"Quorvan Fennick-Electronics", "V1.10", "V1.42", kMillingMachine, 4, "1.40"},
        // CncBrik: engravers run firmware 1.34, every other machine 1.35.
        {"CncBrik Drevant", "V1.00", "V1.34", kLaserEngraver, 2, "1.34"},
        {"CncBrik+THC Fennick-Electronics", "V1.00", "V1.34", kVoicecoilEngraver, 2, "1.34"},
        {"CncBrik Pravik CNC-Technik", "V1.00", "V1.34", kMillingMachine, 1, "1.35"},
        {"CncBrik Fennick-Electronics", "V1.00", "V1.35", kPlasmaCutter, 2, "1.35"},
        // The dealer NetWix2 runs 1.34 on a knife cutter only.
        {"NetWix2 Drevant", "V1.00", "V1.34", kKnifeCutter, 7, "1.34"},
        {"NetWix2 Drevant", "V1.00", "V1.34", kLaserEngraver, 1, "1.35"},
        {"NetWix2 Fennick-Electronics", "V1.00", "V1.34", kKnifeCutter, 1, "1.35"},
        {"NetRask3 Drevant", "V1.00", "V1.34", kMillingMachine, 5, "1.34"},
        {"NetRask4 Fennick-Electronics", "V1.00", "V1.33", kMillingMachine, 1, "1.34"},
        {"NetPortix1 Drevant", "V1.00", "V1.34", kMillingMachine, 9, "1.34"},
        // Unsupported: the MicroBrik, and names that differ in case or by a blank.
        {"MicroBrik Fennick-Electronics", "V1.00", "V1.50", kMillingMachine, 0, "1.35"},
        {"netwix Drevant", "V1.00", "V1.50", kMillingMachine, 0, "1.35"},
        {"NetWix Drevant ", "V1.00", "V1.50", kMillingMachine, 0, "1.35"},
        // Versions compare as texts: 1.9 is above 1.40, 1.100 below it.
        {"NetWix Drevant", "V1.10", "V1.9", kMillingMachine, 3, "1.40"},
        {"NetWix Drevant", "V1.10", "V1.100", kMillingMachine, 1, "1.40"},
        {"NetWix Drevant", "V1.2", "V1.39", kMillingMachine, 1, "1.40"},
        // Only the text after the last "V" counts; without one, all of it.
        {"NetWix Drevant", "1.00", "1.35", kMillingMachine, 3, "1.35"},
        {"NetWix Drevant", "V9 V1.00", "Vx V1.35", kMillingMachine, 3, "1.35"},
        {"NetRask4 Drevant", "V1.00", "V", kMillingMachine, 1, "1.34"},
        // What the driver leaves of an identification without line breaks: all in the name.
        {"NetWix Drevant\rV1.00\rV1.50", "", "", kMillingMachine, 0, "1.35"},
        {"", "", "", kMillingMachine, 0, "1.35"},
        {"NetWix Drevant", "", "", kMillingMachine, 1, "1.35"},
    };
    for (const TypeCase& c : cases) {
        std::string minimum = "stale";
        EXPECT_EQ(GetModuleType(Info(c.name, c.hardware, c.firmware), c.kind, minimum), c.type)
            << c.name << " hw " << c.hardware << " fw " << c.firmware << " kind " << c.kind;
        EXPECT_EQ(minimum, c.minimum) << c.name << " hw " << c.hardware << " fw " << c.firmware;
    }
}

TEST(ModuleTypeTest, FieldsFilledToTheirEndAreNotReadBeyond)
{
    ModuleInfoRecord record = Info("NetWix Drevant", "V1.10", "");
    // Firmware 1.40 with no terminating zero; the hardware field follows it in the record,
    // so reading on would take "1.10" as the firmware and call it too old.
    std::memcpy(record.swVersion, "Firmware   V1.40", sizeof record.swVersion);
    EXPECT_EQ(ModuleTypeOf(record), kModuleNetWix);

    const std::string longName(sizeof record.name, 'N');
    std::memcpy(record.name, longName.data(), sizeof record.name);
    EXPECT_EQ(ModuleTypeOf(record), kModuleUnknown);
    EXPECT_EQ(ModuleIdText(record), longName + " #22334ABC");
    EXPECT_EQ(ModuleProductName(record), longName);
}

TEST(ModuleTypeTest, MotionModulesAndTheNetWix2Firmware142)
{
    auto& settings = GetMachineSettings();
    const int savedKind = settings.MachineType;
    settings.MachineType = kMillingMachine;
    EXPECT_TRUE(IsMotionModule(Info("CncBrik Drevant", "V1.00", "V1.35")));
    EXPECT_TRUE(IsMotionModule(Info("NetWix2 Drevant", "V1.10", "V1.40")));
    EXPECT_FALSE(IsMotionModule(Info("NetRask4 Drevant", "V1.10", "V1.40")));
    EXPECT_FALSE(IsMotionModule(Info("NetPortix1 Drevant", "V1.10", "V1.40")));
    EXPECT_FALSE(IsMotionModule(Info("CncBrik Drevant", "V1.00", "V1.34"))); // too old
    for (int type = 0; type <= 9; ++type)
        EXPECT_EQ(IsMotionModuleType(type), type == 2 || type == 3 || type == 4 || type == 7 || type == 8)
            << type;

    EXPECT_TRUE(IsNetWix2Fw142(Info("NetWix2 Fennick-Electronics", "V1.10", "V1.42")));
    EXPECT_FALSE(IsNetWix2Fw142(Info("NetWix2 Fennick-Electronics", "V1.10", "V1.41")));
    EXPECT_FALSE(IsNetWix2Fw142(Info("NetWix Fennick-Electronics", "V1.10", "V1.42")));
    // The knife cutter's 1.34 is enough to be a NetWix2, not to have 1.42.
    settings.MachineType = kKnifeCutter;
    EXPECT_TRUE(IsMotionModule(Info("NetWix2 Drevant", "V1.00", "V1.34")));
    EXPECT_FALSE(IsNetWix2Fw142(Info("NetWix2 Drevant", "V1.00", "V1.34")));
    settings.MachineType = savedKind;
}

TEST(ModuleTypeTest, IdentityAndDescriptionTexts)
{
    IoMapping mapping;
    const ModuleInfoRecord record = Info("NetWix2 Drevant", "V1.10", "V1.42");
    EXPECT_EQ(ModuleIdText(record), "NetWix2 Drevant #22334ABC");
    EXPECT_EQ(ModuleProductName(record), "NetWix2");
    EXPECT_EQ(ModuleProductName(Info("", "", "")), "");
    EXPECT_EQ(ModuleIdText(Info("", "", "")), " #22334ABC");

    EXPECT_EQ(mapping.ModuleAlias(record), "");
    EXPECT_EQ(mapping.ModuleDescription(record), "NetWix2 Drevant #22334ABC");
    mapping.SetModuleAlias(record, ""); // no alias is no change
    EXPECT_TRUE(mapping.Aliases().Entries().empty());
    mapping.SetModuleAlias(record, "Mill");
    EXPECT_EQ(mapping.ModuleAlias(record), "Mill");
    EXPECT_EQ(mapping.ModuleDescription(record), "NetWix2 Mill");

    // Another module asking for the same alias gets it made unique.
    ModuleInfoRecord other = Info("CncBrik Drevant", "V1.00", "V1.35");
    other.mac[5] = 0x01;
    mapping.SetModuleAlias(other, "Mill");
    EXPECT_EQ(mapping.ModuleDescription(other), "CncBrik Mill1");
}

} // namespace
} // namespace talvex
