#pragma once
// A module's firmware file ("*.rom") and what an update does with it, without a window: the
// check (module name, version rules, size, CRC-32), the proposal of the newest file of the
// module, the key block and the transfer of the image in flash blocks with the acceptance read
// back. The driver is reached through FirmwareLink. GUI thread.
#include "driver/DriverRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace talvex {

inline constexpr std::size_t kFirmwareFileSize = 32808;
inline constexpr int kFirmwareImageSize = 32800;
inline constexpr int kFlashBlockSize = 224;
inline constexpr std::size_t kKeyBlockSize = 128;

// The file as last read: checksum word, key word, then the image.
struct FirmwareFile {
    std::vector<std::uint8_t> bytes;

    std::uint32_t Checksum() const;
    const std::uint8_t* KeyWord() const { return bytes.data() + 4; }
    const std::uint8_t* Image() const { return bytes.data() + 8; }
};

// The file name's version text: what follows its last capital "V", the extension included
// ("x V140.rom" gives "140.rom"); the whole name when it holds none. Folders are not looked at.
std::string FirmwareVersionText(const std::string& path);
// The word the file name begins with: no folder, no extension, up to the first blank.
std::string FirmwareNameWord(const std::string& path);
// The first 12 characters of the module name and "*.rom".
std::string FirmwareFileMask(const ModuleInfoRecord& module);
// Whether a file name matches the mask (a prefix and "*.rom").
bool MatchesFirmwareMask(const std::string& name, const std::string& mask);
// The greatest name in character-code order among the listed plain files that match the mask;
// empty when none does.
std::string NewestFirmwareName(const std::vector<std::string>& plainFiles, const std::string& mask);
// The folder's newest file for the mask as a path (folder with its trailing separator and the
// name); empty when the folder does not open or holds none.
std::string PreselectFirmware(const std::string& folder, const std::string& mask);

// Reads and checks the file for the module; false with the reason in `error`. Nothing here
// touches the module.
bool CheckFirmwareFile(const std::string& path, const ModuleInfoRecord& module, FirmwareFile& file,
                       std::string& error);

// The draws 0..32767 of the generator the key block is made with.
class KeyBlockRandom {
public:
    explicit KeyBlockRandom(std::uint32_t seed) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fffu);
    }

private:
    std::uint32_t state_;
};

// Bytes 0..3 the seed, 4..7 the file's key word, 8..127 the 5th to 124th draw.
std::array<std::uint8_t, kKeyBlockSize> BuildKeyBlock(std::uint32_t seed, const std::uint8_t* keyWord);

struct FlashBlock {
    int offset = 0;
    int length = 0;
};
// 147 blocks of 224 bytes, the last of 96, covering the image.
std::vector<FlashBlock> FlashBlockPlan();
// The module took the image: buffer level and reference number both read and at their top.
bool ImageAccepted(bool levelRead, int level, bool referenceRead, std::int16_t reference);

// The driver calls of an update.
class FirmwareLink {
public:
    virtual ~FirmwareLink() = default;
    virtual bool OpenForUpdate(std::uint32_t id) = 0;
    virtual bool SetUpdateKey(std::uint32_t id, const std::uint8_t* block) = 0;
    virtual bool WriteFlashBlock(std::uint32_t id, int offset, int length, const std::uint8_t* data) = 0;
    virtual void KeepAlive(std::uint32_t id) = 0;
    virtual bool GetLevel(std::uint32_t id, int& level) = 0;
    virtual bool GetReference(std::uint32_t id, std::int16_t& reference) = 0;
    virtual void Close(std::uint32_t id) = 0;
};

// The calls on the active driver; each fails while there is none.
class DriverFirmwareLink final : public FirmwareLink {
public:
    bool OpenForUpdate(std::uint32_t id) override;
    bool SetUpdateKey(std::uint32_t id, const std::uint8_t* block) override;
    bool WriteFlashBlock(std::uint32_t id, int offset, int length, const std::uint8_t* data) override;
    void KeepAlive(std::uint32_t id) override;
    bool GetLevel(std::uint32_t id, int& level) override;
    bool GetReference(std::uint32_t id, std::int16_t& reference) override;
    void Close(std::uint32_t id) override;
};

// The progress window of the transfer: shown before the first block, the offset of each block
// taken, removed on every road out.
struct FirmwareProgress {
    std::function<void()> show;
    std::function<void(int offset)> value;
    std::function<void()> hide;
};

// One attempt with a checked file: open for the update, the key block, the blocks, the
// acceptance. The module is closed on every road after it was opened. False with the reason in
// `error`.
bool TransferFirmware(FirmwareLink& link, std::uint32_t id, const FirmwareFile& file, std::uint32_t seed,
                      const FirmwareProgress& progress, std::string& error);

} // namespace talvex
