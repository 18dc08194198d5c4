/*
 * Picks, checks and sends a module's firmware image. A file name is first held against the module
 * record; only then are the bytes read into a FirmwareFile and compared with their checksum.
 * TransferFirmware takes that filled file, builds the key block from a seed and the file's key
 * word, and sends the image through a FirmwareLink in the order open, key block, flash blocks,
 * read back. DriverFirmwareLink passes these calls to whatever driver is active at that moment.
 */
#include "ui/hardware/FirmwareFile.h"

#include "core/Encryptions.h"
#include "core/Translate.h"
#include "driver/NetworkBuffer.h"
#include "driver/TalvDriver.h"
#include "io/ModuleType.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace talvex {

namespace {

namespace fs = std::filesystem;

const char* const kCommunicationProblem = "Communication problem or power lost";

std::string FileName(const std::string& path)
{
    return fs::path(path).filename().string();
}

// Runs its action when it leaves scope.
template <class F>
class OnExit {
public:
    // The guard must be a named local, since a temporary would run the action at once. The action
    // must not throw, because it runs in a destructor.
    explicit OnExit(F f) : f_(std::move(f)) {}
    ~OnExit() { f_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F f_;
};

} // namespace

std::uint32_t FirmwareFile::Checksum() const
{
    // The word is stored low byte first: bytes 78 56 34 12 (hex) give 0x12345678. The file must
    // hold at least four bytes.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string FirmwareVersionText(const std::string& path)
{
    const std::string name = FileName(path);
    const std::size_t v = name.rfind('V');
    return v == std::string::npos ? name : name.substr(v + 1);
}

std::string FirmwareNameWord(const std::string& path)
{
    const std::string stem = fs::path(path).stem().string();
    return stem.substr(0, stem.find(' '));
}

std::string FirmwareFileMask(const ModuleInfoRecord& module)
{
    return FieldText(module.name).substr(0, 12) + "*.rom";
}

bool MatchesFirmwareMask(const std::string& name, const std::string& mask)
{
    // Cutting five characters removes "*.rom", so the mask must be at least that long. The length
    // test below keeps prefix and suffix from overlapping: for "NetWix*.rom" the shortest match is
    // "NetWix.rom". Case counts, so "NetWix.ROM" does not match.
    const std::string prefix = mask.substr(0, mask.size() - 5);
    const std::string suffix = ".rom";
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string NewestFirmwareName(const std::vector<std::string>& plainFiles, const std::string& mask)
{
    std::string newest;
    // Newest means last in character order: with equal beginnings "V140.rom" beats "V135.rom". The
    // file's date plays no part.
    for (const std::string& name : plainFiles)
        if (MatchesFirmwareMask(name, mask) && name > newest)
            newest = name;
    return newest;
}

std::string PreselectFirmware(const std::string& folder, const std::string& mask)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return {};
    std::vector<std::string> names;
    // The error_code overloads keep an unreadable folder from throwing. If the listing breaks off,
    // the names gathered so far are still considered.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    }
    const std::string newest = NewestFirmwareName(names, mask);
    return newest.empty() ? std::string() : folder + newest;
}

bool CheckFirmwareFile(const std::string& path, const ModuleInfoRecord& module, FirmwareFile& file, std::string& error)
{
    // A wrong file can make the module unusable: one made for another module is never sent.
    if (FirmwareNameWord(path) != ModuleProductName(module)) {
        error = FormatTranslated("The file %s is not a firmware file for the module %s.", FileName(path).c_str(),
                                 FieldText(module.name).c_str());
        return false;
    }
    const std::string hardware = FieldText(module.hwVersion);
    const std::string version = FirmwareVersionText(path);
    // These are text comparisons, which work because the fields have a fixed form: "Hw V1.20"
    // sorts after "Hw V1.10", and "135.rom" before "140.rom", so that pair is refused.
    if (hardware >= "Hw V1.10" && version < "140.rom") {
        error = Translate("Hardware version V1.10 and higher needs at\nleast firmware version V1.40 to work properly.");
        return false;
    }
    const std::string word = FirmwareNameWord(path);
    if (hardware.compare(0, 8, "Hw V1.00") == 0 && (word == "CncBrik" || word == "NetWix") && version == "140.rom") {
        error = Translate("Firmware version V1.40 is incompatible with\nhardware version V1.00. Please use V1.35 instead.");
        return false;
    }
    std::error_code ec;
    const bool regular = fs::is_regular_file(path, ec);
    std::ifstream in;
    if (regular)
        in.open(path, std::ios::binary);
    if (!regular || !in) {
        error = Translate("File not found");
        return false;
    }
    // Set ahead for all the failures below, the checksum included. It also stays in `error` on
    // success, so callers must go by the result and not by the text.
    error = Translate("Not a valid firmware update file");
    const auto size = fs::file_size(path, ec);
    if (ec || size != kFirmwareFileSize)
        return false;
    file.bytes.assign(kFirmwareFileSize, 0);
    // The peek proves that the file ends exactly here, in case it changed after its size was
    // taken.
    if (!in.read(reinterpret_cast<char*>(file.bytes.data()), static_cast<std::streamsize>(kFirmwareFileSize)) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        file.bytes.clear();
        return false;
    }
    // The checksum covers the 32800 image bytes from offset 8. On a mismatch the bytes stay
    // loaded, so only a true result marks the file as usable.
    return encryptions::Crc32(0, file.Image(), kFirmwareImageSize) == file.Checksum();
}

std::array<std::uint8_t, kKeyBlockSize> BuildKeyBlock(std::uint32_t seed, const std::uint8_t* keyWord)
{
    std::array<std::uint8_t, kKeyBlockSize> block{};
    KeyBlockRandom random(seed);
    // All 124 draws are made, filling bytes 4 to 127, though the key word then overwrites the
    // first four of them. Leaving those out would shift the sequence and change every byte from 8
    // on.
    for (std::size_t k = 1; k <= kKeyBlockSize - 4; ++k)
        block[3 + k] = static_cast<std::uint8_t>(random.Next() & 0xff);
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seed >> (8 * i));
    std::copy(keyWord, keyWord + 4, block.begin() + 4);
    return block;
}

std::vector<FlashBlock> FlashBlockPlan()
{
    std::vector<FlashBlock> plan;
    // Offsets count from the start of the image, not of the file. 146 full blocks reach 32704,
    // which leaves 96 bytes for the last one.
    for (int offset = 0; offset < kFirmwareImageSize; offset += kFlashBlockSize)
        plan.push_back({offset, std::min(kFlashBlockSize, kFirmwareImageSize - offset)});
    return plan;
}

bool ImageAccepted(bool levelRead, int level, bool referenceRead, std::int16_t reference)
{
    // A value that could not be read counts as a refusal, whatever its variable holds.
    return levelRead && referenceRead && level >= 4095 && reference >= 32576;
}

bool DriverFirmwareLink::OpenForUpdate(std::uint32_t id)
{
    // The driver is asked for anew in each of these calls and not kept, so one that goes away
    // during an update shows up as a failed call.
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->OpenModule(id, true);
}

bool DriverFirmwareLink::SetUpdateKey(std::uint32_t id, const std::uint8_t* block)
{
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->SetUpdateKey(id, block);
}

bool DriverFirmwareLink::WriteFlashBlock(std::uint32_t id, int offset, int length, const std::uint8_t* data)
{
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->WriteFlashBlock(id, offset, length, data);
}

void DriverFirmwareLink::KeepAlive(std::uint32_t id)
{
    if (TalvDriver* driver = ActiveDriver())
        driver->KeepAlive(id, true);
}

bool DriverFirmwareLink::GetLevel(std::uint32_t id, int& level)
{
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->GetStatus(id, &level, nullptr);
}

bool DriverFirmwareLink::GetReference(std::uint32_t id, std::int16_t& reference)
{
    TalvDriver* driver = ActiveDriver();
    return driver != nullptr && driver->GetActPos(id, nullptr, 0, &reference);
}

void DriverFirmwareLink::Close(std::uint32_t id)
{
    if (TalvDriver* driver = ActiveDriver())
        driver->CloseModule(id);
}

bool TransferFirmware(FirmwareLink& link, std::uint32_t id, const FirmwareFile& file, std::uint32_t seed,
                      const FirmwareProgress& progress, std::string& error)
{
    // This text stands for a wrong file size, a failed open and a failed block write. The other
    // failures replace it with their own.
    error = Translate(kCommunicationProblem);
    if (file.bytes.size() != kFirmwareFileSize || !link.OpenForUpdate(id))
        return false;
    OnExit close([&] { link.Close(id); });
    const auto block = BuildKeyBlock(seed, file.KeyWord());
    if (!link.SetUpdateKey(id, block.data())) {
        error = Translate("Error setting encryption key");
        return false;
    }
    if (progress.show)
        progress.show();
    // Declared after `close`, so it runs first on the way out: the progress window goes, then the
    // module is closed.
    OnExit hide([&] {
        if (progress.hide)
            progress.hide();
    });
    for (const FlashBlock& b : FlashBlockPlan()) {
        if (!link.WriteFlashBlock(id, b.offset, b.length, file.Image() + b.offset))
            return false;
        // The value is the start of the block just written, so the last report is 32704 and not
        // the full 32800.
        if (progress.value)
            progress.value(b.offset);
    }
    // The keep-alive goes out before both reads, so that they follow the last block with a fresh
    // status.
    link.KeepAlive(id);
    int level = 0;
    std::int16_t reference = 0;
    const bool levelRead = link.GetLevel(id, level);
    const bool referenceRead = link.GetReference(id, reference);
    if (!ImageAccepted(levelRead, level, referenceRead, reference)) {
        error = Translate("Hardware module has rejected firmware file");
        return false;
    }
    return true;
}

} // namespace talvex
