// One firmware update of an emulated module over a veth pair through the capture library: every
// block crosses the raw link and the module accepts the image.
#include "ui/hardware/FirmwareFile.h"

#include "core/Directories.h"
#include "core/Encryptions.h"
#include "driver/DriverBench.h"
#include "driver/VethEnds.h"
#include "support/NetNamespace.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <string>

namespace talvex::test {
namespace {

TEST(FirmwareUpdateNetTest, AnUpdateOverTheRawLinkIsAccepted)
{
    // Stands first because creating the veth pair needs network privileges.
    TALVEX_REQUIRE_NET_ROOT();
    TempConfigDir dir;
    std::string bytes(kFirmwareFileSize, '\0');
    // Neighbouring bytes differ, so a block that lands shifted shows up in the final comparison.
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13) & 0xff);
    // The checksum covers the image alone, from byte 8 on, and is stored low byte first in bytes 0
    // to 3.
    const std::uint32_t crc = encryptions::Crc32(0, bytes.data() + 8, kFirmwareImageSize);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
    dir.Write("resources/update/CncBrik Fennick-Electronics V135.rom", bytes);

    VethPair veth;
    DriverBench bench(SystemClock::Instance(), OpenVethEnds(veth));
    emu::EmulatedModule& module = bench.AddModule(0x2031);
    // DriverFirmwareLink is built without a driver argument and reaches this bench through the
    // active driver.
    SetActiveDriver(bench.driver.get());
    const std::uint32_t id = bench.driver->SearchFreeModule();
    ModuleInfoRecord record;
    ASSERT_EQ(id, 0x2031u);
    ASSERT_TRUE(bench.driver->GetModuleInfo(id, &record));

    FirmwareFile file;
    std::string error;
    ASSERT_TRUE(CheckFirmwareFile(GetUpdateDir() + "CncBrik Fennick-Electronics V135.rom", record, file, error))
        << error;
    DriverFirmwareLink link;
    const bool accepted = TransferFirmware(link, id, file, 12345, {}, error);
    // Cleared before the bench goes out of scope, and before the result is judged.
    SetActiveDriver(nullptr);
    EXPECT_TRUE(accepted) << error;
    std::string written;
    // Joins the flashed blocks; they must give the file without its 8 header bytes, which are not
    // flashed.
    for (const auto& [address, data] : module.FlashBlocks())
        written.append(data.begin(), data.end());
    EXPECT_EQ(written, bytes.substr(8));
}

} // namespace
} // namespace talvex::test
