// Firmware files written in a private resources folder: the check, the proposal of the newest
// file, the key block, and the transfer on a fake link and on the driver with an emulated module.
#include "ui/hardware/FirmwareFile.h"

#include "core/Directories.h"
#include "core/Encryptions.h"
#include "driver/NetworkBuffer.h"
#include "io/ModuleLine.h"
#include "ui/hardware/ModuleScan.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

// A good file: the image's CRC-32, the key word 0x11223344, then the image.
std::string ImageFile(std::size_t size = kFirmwareFileSize, bool crcRight = true)
{
    // Built at full size whatever size is asked for, so the checksum belongs to the complete image
    // and a file of the wrong size differs from a good one in its length alone.
    std::string bytes(kFirmwareFileSize, '\0');
    // The i / 251 term shifts the pattern as it goes on, so it does not simply repeat every 256
    // bytes.
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    std::uint32_t crc = encryptions::Crc32(0, bytes.data() + 8, kFirmwareImageSize);
    // One flipped bit is enough to make the stored checksum wrong while the image stays the same.
    if (!crcRight)
        crc ^= 1;
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
        // Gives the bytes 0x44, 0x33, 0x22, 0x11, the key word with its low byte first.
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<char>(0x44 - 0x11 * i);
    }
    // One byte less cuts off the end of the image; one byte more appends 0x5a.
    bytes.resize(size, '\x5a');
    return bytes;
}

// Builds the record a scan would deliver, with the address derived from the id. The firmware
// version is fixed because the tests vary the name and the hardware version.
ModuleInfoRecord Module(const char* name, const char* hardware, std::uint32_t id = 0x101)
{
    ModuleInfoRecord r;
    r.id = id;
    CopyField(r.name, name);
    CopyField(r.hwVersion, hardware);
    CopyField(r.swVersion, "Sw V1.35");
    r.mac = emu::EmulatorMac(id);
    return r;
}

// Expected when a file below V1.40 meets newer hardware, such as V135 on Hw V1.20.
const char* const kNewer = "Hardware version V1.10 and higher needs at\nleast firmware version V1.40 to work properly.";
// Expected when V140 meets Hw V1.00 on a CncBrik or NetWix; the MicroBrik case shows that module
// is exempt.
const char* const kFirst = "Firmware version V1.40 is incompatible with\nhardware version V1.00. Please use V1.35 instead.";
const char* const kInvalid = "Not a valid firmware update file";

TEST(FirmwareFileTest, CheckRefusesWhatIsNotMadeForTheModule)
{
    TempConfigDir dir;
    const std::string update = GetUpdateDir();
    struct Case {
        const char* module;
        const char* hardware;
        // A trailing slash asks for a folder of that name instead of a file.
        std::string relative; // below the update folder
        std::string contents;
        std::string error; // empty: passes
    };
    const std::string good = ImageFile();
    // The cases run through size, checksum, missing file, hardware against firmware version, and
    // module name. The last one shows that the first word has to match as a whole: NetWix2 begins
    // with NetWix and is still refused.
    const std::vector<Case> cases = {
        {"CncBrik Fennick", "Hw V1.05", "CncBrik Fennick V140.rom", good, ""},
        {"CncBrik Fennick", "Hw V1.05", "CncBrik Fennick V141.rom", ImageFile(kFirmwareFileSize - 1), kInvalid},
        {"CncBrik Fennick", "Hw V1.05", "CncBrik Fennick V142.rom", ImageFile(kFirmwareFileSize + 1), kInvalid},
        {"CncBrik Fennick", "Hw V1.05", "CncBrik Fennick V143.rom", ImageFile(kFirmwareFileSize, false), kInvalid},
        {"CncBrik Fennick", "Hw V1.05", "CncBrik missing V140.rom", "", "File not found"},
        {"CncBrik Fennick", "Hw V1.05", "CncBrik folder V140.rom/", "", "File not found"},
        {"CncBrik Fennick", "Hw V1.20", "CncBrik Fennick V135.rom", good, kNewer},
        {"CncBrik Fennick", "Hw V1.20", "CncBrik Fennick V141.rom", good, ""},
        {"CncBrik Fennick", "Hw V1.00", "CncBrik Fennick V140.rom", good, kFirst},
        {"NetWix Fennick", "Hw V1.00", "NetWix Fennick V140.rom", good, kFirst},
        {"MicroBrik Fennick", "Hw V1.00", "MicroBrik Fennick V140.rom", good, ""},
        // A folder's capital V decides nothing.
        {"CncBrik Fennick", "Hw V1.20", "V9/CncBrik Fennick V141.rom", good, ""},
        {"CncBrik Fennick", "Hw V1.05", "V9/CncBrik Fennick V135.rom", good, ""},
        {"NetWix Fennick", "Hw V1.05", "NetWix2 Fennick V140.rom", good,
         "The file NetWix2 Fennick V140.rom is not a firmware file for the module NetWix Fennick."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative + " on " + c.hardware);
        const std::filesystem::path path = std::filesystem::path(update) / c.relative;
        std::filesystem::create_directories(path.parent_path());
        // Three kinds of path: a folder that merely looks like a firmware file, a file with
        // contents, or nothing at all when the contents are empty, which gives the missing file.
        if (c.relative.back() == '/')
            std::filesystem::create_directories(path);
        else if (!c.contents.empty())
            dir.Write(std::filesystem::relative(path, dir.Resources().parent_path()), c.contents);
        FirmwareFile file;
        std::string error;
        const std::string p = path.string();
        // The slash is a mark for this table and is cut off, so the check gets the folder under a
        // plain file name.
        const bool passed = CheckFirmwareFile(p.back() == '/' ? p.substr(0, p.size() - 1) : p,
                                              Module(c.module, c.hardware), file, error);
        EXPECT_EQ(passed, c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_EQ(file.bytes.size(), kFirmwareFileSize);
        }
    }
}

TEST(FirmwareFileTest, TheNewestFileOfTheModuleIsProposed)
{
    TempConfigDir dir;
    const ModuleInfoRecord brik = Module("CncBrik Fennick-Electronics", "Hw V1.00");
    EXPECT_EQ(FirmwareFileMask(brik), "CncBrik Fenn*.rom");
    // Has to come before the first write, which creates the update folder.
    EXPECT_EQ(PreselectFirmware(GetUpdateDir(), FirmwareFileMask(brik)), "") << "no update folder";
    // Among these, V150 appears just for another module and with another extension, so V140 is the
    // newest that fits.
    for (const char* name : {"CncBrik Fennick V135.rom", "CncBrik Fennick V140.rom", "NetWix Fennick V150.rom",
                             "CncBrik Fennick V150.txt"})
        dir.Write(std::string("resources/update/") + name, "x");
    // A folder with the highest version must not be proposed, though its name fits the mask.
    std::filesystem::create_directories(dir.Resources() / "update" / "CncBrik Fennick V160.rom");
    EXPECT_EQ(PreselectFirmware(GetUpdateDir(), FirmwareFileMask(brik)), GetUpdateDir() + "CncBrik Fennick V140.rom");
    EXPECT_EQ(PreselectFirmware(GetUpdateDir(), FirmwareFileMask(Module("NetRask3 Fennick", "Hw V1.00"))), "");
    // The version text follows the capital V of the file name, extension included; the V9 of the
    // folder is passed over. Without a capital V the whole file name comes back.
    EXPECT_EQ(FirmwareVersionText("/V9/CncBrik Fennick V140.rom"), "140.rom");
    EXPECT_EQ(FirmwareVersionText("/V9/cncbrik.rom"), "cncbrik.rom");
    // The blank in the folder name does not end the word, as the path is cut off first.
    EXPECT_EQ(FirmwareNameWord("/a b/NetWix2 Fennick V140.rom"), "NetWix2");
}

TEST(FirmwareFileTest, KeyBlockAndBlockPlan)
{
    KeyBlockRandom random(1);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(random.Next());
    // The sequence for seed 1 is pinned because the key block is built from it; another generator
    // would change the block sent to the module.
    EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358}));
    const std::uint8_t key[4] = {0x44, 0x33, 0x22, 0x11};
    const auto block = BuildKeyBlock(1, key);
    // The block opens with the seed, low byte first, then the four key bytes. Bytes 8 to 11 are
    // the low bytes of draws five to eight: 19169 is 0x4AE1 and gives 0xE1, 15724 is 0x3D6C and
    // gives 0x6C.
    EXPECT_EQ(std::vector<int>(block.begin(), block.begin() + 12),
              (std::vector<int>{1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xE1, 0x6C, 0xD6, 0xAE}));

    const std::vector<FlashBlock> plan = FlashBlockPlan();
    // 146 blocks of 224 bytes end at 146 * 224 = 32704, and the last 96 bytes bring the image to
    // 32800.
    ASSERT_EQ(plan.size(), 147u);
    EXPECT_EQ(plan[1].offset, 224);
    EXPECT_EQ(plan.back().offset, 32704);
    EXPECT_EQ(plan.back().length, 96);
}

// A link that refuses from a given block on, and whose status reads may fail.
class FakeLink : public FirmwareLink {
public:
    bool OpenForUpdate(std::uint32_t) override { return (opened = openAnswer); }
    bool SetUpdateKey(std::uint32_t, const std::uint8_t*) override { return true; }
    bool WriteFlashBlock(std::uint32_t, int, int, const std::uint8_t*) override
    {
        // The refused block is counted too: with refuseAfter at 20 the count ends at 21.
        return ++blocks <= refuseAfter;
    }
    void KeepAlive(std::uint32_t) override {}
    bool GetLevel(std::uint32_t, int& level) override
    {
        // Level and reference are set to values the transfer takes as an accepted image, so
        // levelRead alone decides whether the update counts as rejected.
        level = 4095;
        return levelRead;
    }
    bool GetReference(std::uint32_t, std::int16_t& reference) override
    {
        reference = 32767;
        return true;
    }
    void Close(std::uint32_t) override { ++closes; }

    bool openAnswer = true, opened = false, levelRead = true;
    // The default of 1000 lies above the 147 blocks of an image, so no block is refused unless a
    // test lowers it.
    int refuseAfter = 1000, blocks = 0, closes = 0;
};

TEST(FirmwareFileTest, EveryRoadOutReleasesTheModuleAndRemovesTheProgress)
{
    TempConfigDir dir;
    dir.Write("resources/update/CncBrik Fennick V140.rom", ImageFile());
    FirmwareFile file;
    std::string error;
    ASSERT_TRUE(CheckFirmwareFile(GetUpdateDir() + "CncBrik Fennick V140.rom", Module("CncBrik Fennick", "Hw V1.05"),
                                  file, error));
    struct Case {
        bool open;
        int refuseAfter;
        bool levelRead;
        const char* error;
        int blocks, closes, shown;
    };
    // If opening fails, no block is sent, no progress shown and nothing closed. A refusal at block
    // 21 stops the transfer there, and a failed level read rejects the file after all 147 blocks;
    // both still close the link once.
    for (const Case& c : {Case{true, 1000, true, "", 147, 1, 1},
                          Case{false, 1000, true, "Communication problem or power lost", 0, 0, 0},
                          Case{true, 20, true, "Communication problem or power lost", 21, 1, 1},
                          Case{true, 1000, false, "Hardware module has rejected firmware file", 147, 1, 1}}) {
        SCOPED_TRACE(c.error);
        FakeLink link;
        link.openAnswer = c.open;
        link.refuseAfter = c.refuseAfter;
        link.levelRead = c.levelRead;
        // A last of -1 means that no offset has been reported.
        int shown = 0, hidden = 0, last = -1;
        FirmwareProgress progress{[&] { ++shown; }, [&](int offset) { last = offset; }, [&] { ++hidden; }};
        EXPECT_EQ(TransferFirmware(link, 0x101, file, 7, progress, error), std::string(c.error).empty());
        if (*c.error) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(link.blocks, c.blocks);
        EXPECT_EQ(link.closes, c.closes);
        EXPECT_EQ(shown, c.shown);
        // The progress must be hidden as often as it was shown, on failures as well.
        EXPECT_EQ(hidden, shown);
        // 32704 is the offset of the last block, so the progress reports where a block starts and
        // not how much is done.
        if (c.blocks == 147 && c.levelRead) {
            EXPECT_EQ(last, 32704);
        }
    }
}

// The driver holds the module neither open nor in its update state.
bool Released(TalvDriver& driver)
{
    ModuleInfoRecord r;
    // A module the driver has no record of counts as not released, so a failed lookup cannot pass
    // for success.
    return driver.GetModuleInfo(0x101, &r) && r.state != STAT_CONNECTED && r.state != STAT_UPDATE;
}

TEST(FirmwareFileTest, TheEmulatedModuleTakesTheImageOrRejectsIt)
{
    TempConfigDir dir;
    const std::string contents = ImageFile();
    dir.Write("resources/update/CncBrik Fennick-Electronics V140.rom", contents);
    ModuleLine line({});
    emu::EmulatedModule& module = line.bench.AddModule(0x101);
    module.SetFirmwareAfterUpdate("Sw V1.40");
    const ModuleInfoRecord record = Module("CncBrik Fennick-Electronics", "Hw V1.05");
    FirmwareFile file;
    std::string error;
    ASSERT_TRUE(CheckFirmwareFile(GetUpdateDir() + "CncBrik Fennick-Electronics V140.rom", record, file, error));
    DriverFirmwareLink link;

    // Rejected: nothing is accepted, the module released. The module is found by a scan first,
    // and after its link is closed it is down until the next scan.
    ScanFreeModules();
    module.SetUpdateAccepted(false);
    // The empty progress shows that a transfer runs without callbacks.
    EXPECT_FALSE(TransferFirmware(link, 0x101, file, 1, {}, error));
    EXPECT_EQ(error, "Hardware module has rejected firmware file");
    EXPECT_TRUE(Released(line.Driver()));

    module.SetUpdateAccepted(true);
    ScanFreeModules();
    ASSERT_TRUE(TransferFirmware(link, 0x101, file, 1, {}, error)) << error;
    EXPECT_TRUE(Released(line.Driver()));
    const auto flash = module.FlashBlocks();
    ASSERT_EQ(flash.size(), 147u);
    std::string written;
    for (const auto& [address, data] : flash) {
        // The address must equal the number of bytes joined so far, which rules out gaps, overlaps
        // and a wrong order.
        EXPECT_EQ(address, written.size());
        written.append(data.begin(), data.end());
    }
    EXPECT_EQ(written, contents.substr(8));
    // Built with seed 1, the value handed to TransferFirmware above; another seed would give
    // another block.
    const auto key = BuildKeyBlock(1, file.KeyWord());
    EXPECT_EQ(module.LastRecord(14), std::vector<std::uint8_t>(key.begin(), key.end()));

    // The next scan shows the firmware the module restarted with.
    bool found = false;
    for (const ModuleInfoRecord& r : ScanFreeModules()) {
        if (r.id == 0x101) {
            found = true;
            EXPECT_EQ(FieldText(r.swVersion), "Sw V1.40");
        }
    }
    EXPECT_TRUE(found);

    // A module that is not free is not touched.
    ASSERT_TRUE(line.Driver().OpenModule(0x101, false));
    EXPECT_FALSE(TransferFirmware(link, 0x101, file, 1, {}, error));
    EXPECT_EQ(error, "Communication problem or power lost");
    EXPECT_FALSE(module.InUpdate());
    EXPECT_TRUE(module.LinkOpen());
    line.Driver().CloseModule(0x101);
}

} // namespace
} // namespace talvex::test
