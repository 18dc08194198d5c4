// "ModbusTable.txt": the settings' floors, keeping or replacing what is configured, which register
// entries load, wild counts, and a save that loads back the same.
#include "io/Modbus.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace talvex {
namespace {

class ModbusTableTest : public test::ParaFileFixture {
protected:
    void Load(const std::string& text)
    {
        auto file = FileWith(text, "ModbusTable.txt");
        modbus.LoadTable(*file);
    }
    // "address:number:r|w:name" for every register in key order.
    std::string Registers() const
    {
        std::string all;
        for (const ModbusRegister* r = modbus.NextRegister(nullptr); r; r = modbus.NextRegister(r))
            all += std::to_string(r->device->address) + ":" + std::to_string(r->number) + ":" +
                   (r->write ? "w" : "r") + ":" + r->name + " ";
        return all;
    }

    Modbus modbus;
};

TEST_F(ModbusTableTest, LineSettingsHaveTheirFloorsAndDefaults)
{
    struct Case {
        const char* file;
        int baudrate;
        int timeout;
        bool hex;
    };
    const Case cases[] = {
        {"Baudrate=4800\nTimeout=0\n", 9600, 100, true},
        {"", 9600, 100, true},
        {"Baudrate=19200\nTimeout=-5\nDisplayHex=0\n", 19200, 100, false},
        {"Baudrate=fast\nTimeout=250\nDisplayHex=1\n", 9600, 250, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Load(c.file);
        EXPECT_EQ(modbus.GetBaudrate(), c.baudrate);
        EXPECT_EQ(modbus.GetTimeout(), c.timeout);
        EXPECT_EQ(modbus.GetDisplayHex(), c.hex);
    }
}

TEST_F(ModbusTableTest, KeepExistingRenamesADeviceAndKeepsItsRegisters)
{
    const std::string file = "NumDevices=1\nDevAdr_00=1\nDevName_00=New\n";
    modbus.AddRegister(1, "Old", 0x10, "speed", 100, false, false);
    Load("KeepExisting=1\n" + file);
    ASSERT_NE(modbus.FindDevice(1), nullptr);
    EXPECT_EQ(modbus.FindDevice(1)->name, "New");
    EXPECT_EQ(modbus.FindDevice(1)->registerCount, 1);
    EXPECT_EQ(Registers(), "1:16:r:speed ");

    // Without it everything configured goes first; the device comes back without registers.
    Load(file);
    EXPECT_EQ(Registers(), "");
    ASSERT_NE(modbus.FindDevice(1), nullptr);
    EXPECT_EQ(modbus.FindDevice(1)->registerCount, 0);
    modbus.RemoveDevice(modbus.FindDevice(1));
    EXPECT_EQ(modbus.DeviceCount(), 0);
}

TEST_F(ModbusTableTest, OnlyRegisterEntriesOfALoadedDeviceAndANewKeyAreAdded)
{
    Load("NumDevices=3\n"
         "DevAdr_00=1\nDevName_00=Drive\n"
         "DevAdr_01=256\nDevName_01=low byte 0\n"
         "DevAdr_02=2\n"
         "NumRegisters=7\n"
         "RegAdr_00=1\nRegNum_00=16\nRegName_00=first\nRegInterval_00=200\nRegSize_00=1\n"
         "RegAdr_01=1\nRegNum_01=16\nRegName_01=again\n"
         "RegAdr_02=1\nRegNum_02=16\nRegName_02=written\nRegWrite_02=1\n"
         "RegAdr_03=5\nRegNum_03=1\nRegName_03=no device\n"
         "RegNum_04=2\nRegName_04=no address\n"
         "RegAdr_05=65536\nRegNum_05=3\n"
         "RegAdr_06=2\nRegNum_06=abc\nRegName_06=garbled number\n");
    EXPECT_EQ(modbus.DeviceCount(), 2);
    EXPECT_EQ(modbus.FindDevice(2)->name, "");
    EXPECT_EQ(Registers(), "1:16:r:first 1:16:w:written 2:0:r:garbled number ");
    const ModbusRegister* first = modbus.FindRegister(ModbusRegisterKey(1, 16, false));
    EXPECT_EQ(first->interval, 200);
    EXPECT_TRUE(first->size32);
    EXPECT_FALSE(first->scheduled);
    EXPECT_EQ(modbus.FindDevice(1)->registerCount, 2);
    EXPECT_EQ(modbus.FindDevice(5), nullptr);
}

TEST_F(ModbusTableTest, AHugeCountReadsNoFurtherThanTheFileHasLines)
{
    Load("NumDevices=2147483647\nDevAdr_00=1\nNumRegisters=2147483647\nRegAdr_00=1\nRegNum_00=4\n");
    EXPECT_EQ(modbus.DeviceCount(), 1);
    EXPECT_EQ(Registers(), "1:4:r: ");
}

TEST_F(ModbusTableTest, SavedTablesLoadBackTheSame)
{
    // A device without registers comes only from the file.
    Load("Baudrate=38400\nTimeout=250\nDisplayHex=0\nNumDevices=1\nDevAdr_00=3\nDevName_00=Pump\n");
    modbus.AddRegister(1, "Drive X", 0x10, "position", 50, false, true);
    modbus.AddRegister(1, "Drive\nX", 0x10, "command", 0, true, false);
    modbus.SetAxisRegister(0, modbus.FindRegister(ModbusRegisterKey(1, 0x10, false)));
    modbus.SetAxisStepMode(0, 2);
    modbus.SetAxisStepMode(8, 1);
    modbus.SetAxisStepMode(9, 1); // no such axis

    auto out = FileWith("", "ModbusTable.txt");
    modbus.SaveTable(*out);
    ASSERT_TRUE(out->Write());

    Modbus loaded;
    auto in = FileWith(OnDisk("ModbusTable.txt"), "ModbusTable.txt");
    loaded.LoadTable(*in);
    EXPECT_EQ(loaded.GetBaudrate(), 38400);
    EXPECT_EQ(loaded.GetTimeout(), 250);
    EXPECT_FALSE(loaded.GetDisplayHex());
    ASSERT_EQ(loaded.DeviceCount(), 2);
    EXPECT_EQ(loaded.FindDevice(1)->name, "Drive X"); // the line break of the last name given
    EXPECT_EQ(loaded.FindDevice(3)->name, "Pump");
    EXPECT_EQ(loaded.FindDevice(3)->registerCount, 0);
    const ModbusRegister* position = loaded.FindRegister(ModbusRegisterKey(1, 0x10, false));
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->size32);
    EXPECT_EQ(position->interval, 50);
    EXPECT_EQ(position->name, "position");
    ASSERT_TRUE(loaded.HasRegister(1, 0x10, true));
    EXPECT_FALSE(loaded.FindRegister(ModbusRegisterKey(1, 0x10, true))->size32);
    EXPECT_EQ(loaded.GetAxisRegister(0), position);
    EXPECT_EQ(loaded.GetAxisStepMode(0), 2);
    EXPECT_EQ(loaded.GetAxisStepMode(8), 1);
    EXPECT_EQ(loaded.GetAxisStepMode(9), 0);
    EXPECT_EQ(loaded.GetAxisRegister(1), nullptr);

    // Clearing an axis clears all three of its settings.
    loaded.SetAxisRegister(0, nullptr);
    EXPECT_EQ(loaded.GetAxisSetting(0).stepMode, 0);
    EXPECT_EQ(loaded.GetAxisSetting(0).deviceAddress, 0);
}

} // namespace
} // namespace talvex
