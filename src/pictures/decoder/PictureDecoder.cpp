// talvex-picture-decoder: decodes one picture from standard input with the toolkit's decoders, or
// for formats whose toolkit reader hides damage with the format's own library, and answers with
// its pixels on standard output (DecoderProtocol.h). It runs for one picture under
// limits it sets itself before any decoder sees a byte: address space, CPU time, no core file, no
// file written, no new privileges, and (on x86-64) a system-call filter that leaves the decoders
// memory, the two descriptors and the way out. A crash here is a refusal in the program. It ends
// with the program that started it.
#include "pictures/PictureFormats.h"
#include "pictures/decoder/DecoderProtocol.h"

#include <wx/image.h>
#include <wx/imagpcx.h>
#include <wx/imagpng.h>
#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/imagxpm.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#endif

namespace {

namespace protocol = talvex::picture_decoder;

// Beyond the decoded picture, for the decoders' own tables and buffers.
constexpr unsigned long long kSpareBytes = 256ull << 20;
constexpr unsigned long long kMaxInputBytes = 1ull << 30;

bool WriteAll(const void* data, std::size_t size)
{
    const auto* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(1, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadInput(std::string& bytes)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxInputBytes)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The address space now, from /proc/self/statm (pages).
unsigned long long AddressSpace()
{
    unsigned long long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

void Limit(int resource, unsigned long long value)
{
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    ::setrlimit(resource, &limit);
}

// The toolkit's decoder of a format it reads without hiding damage, added on first use (the
// toolkit owns it then); wxBITMAP_TYPE_INVALID for the formats read with their own library.
wxBitmapType ToolkitDecoder(talvex::PictureFormat format)
{
    using talvex::PictureFormat;
    const auto add = [](wxBitmapType type, auto make) {
        if (!wxImage::FindHandler(type))
            wxImage::AddHandler(make());
        return type;
    };
    switch (format) {
    case PictureFormat::kPng:
        return add(wxBITMAP_TYPE_PNG, [] { return new wxPNGHandler; });
    case PictureFormat::kBmp:
        return add(wxBITMAP_TYPE_BMP, [] { return new wxBMPHandler; });
    case PictureFormat::kPnm:
        return add(wxBITMAP_TYPE_PNM, [] { return new wxPNMHandler; });
    case PictureFormat::kTga:
        return add(wxBITMAP_TYPE_TGA, [] { return new wxTGAHandler; });
    case PictureFormat::kPcx:
        return add(wxBITMAP_TYPE_PCX, [] { return new wxPCXHandler; });
    case PictureFormat::kXpm:
        return add(wxBITMAP_TYPE_XPM, [] { return new wxXPMHandler; });
    case PictureFormat::kJpeg: // libjpeg itself (DecodeJpeg): the toolkit takes its warnings for nothing
    case PictureFormat::kTiff: // libtiff itself (DecodeTiff): the toolkit reads on past a missing strip
    case PictureFormat::kGif:  // giflib itself (DecodeGif): the toolkit reads frames where the format has none
    case PictureFormat::kNone:
        break;
    }
    return wxBITMAP_TYPE_INVALID;
}

// Past this point nothing may open a file, a socket or a process: those calls fail with EPERM.
// The decoders work in memory; allocating, the two descriptors, signals and ending are left.
void Confine()
{
#if defined(__x86_64__)
    static const long kAllowed[] = {SYS_read, SYS_write, SYS_close, SYS_fstat, SYS_newfstatat, SYS_lseek,
                                    SYS_mmap, SYS_munmap, SYS_mremap, SYS_mprotect, SYS_brk, SYS_madvise,
                                    SYS_futex, SYS_exit, SYS_exit_group, SYS_rt_sigreturn, SYS_rt_sigprocmask,
                                    SYS_rt_sigaction, SYS_getpid, SYS_gettid, SYS_tgkill, SYS_clock_gettime,
                                    SYS_getrandom};
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long call : kAllowed) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // A kernel without filters leaves the limits alone to guard.
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0);
#endif
}

int Refuse(protocol::Status status = protocol::kRefused)
{
    protocol::Header header;
    header.status = status;
    return WriteAll(&header, sizeof header) ? 0 : 1;
}

// libjpeg's errors and its warnings both end the decoding: a warning is its report of damage it
// papered over (a premature end of data becomes grey, a bad code a made-up block).
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    protocol::Status status = protocol::kDamaged;
};

// libjpeg's warnings of metadata it could not use, not the picture's data.
constexpr int kJpegMetadataWarnings[] = {JWRN_JFIF_MAJOR, JWRN_ADOBE_XFORM, JWRN_BOGUS_ICC};

// libjpeg's errors of a layout the format allows that it was built without: 12-bit or lossless
// samples, or components it cannot convert to colours.
constexpr int kJpegUnsupported[] = {JERR_BAD_PRECISION, JERR_SOF_UNSUPPORTED, JERR_CONVERSION_NOTIMPL,
                                    JERR_NOT_COMPILED};

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    if (std::find(std::begin(kJpegUnsupported), std::end(kJpegUnsupported), info->err->msg_code) !=
        std::end(kJpegUnsupported))
        failure->status = protocol::kUnsupported;
    std::longjmp(failure->jump, 1);
}

void OnJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    const int code = info->err->msg_code;
    if (std::find(std::begin(kJpegMetadataWarnings), std::end(kJpegMetadataWarnings), code) !=
        std::end(kJpegMetadataWarnings))
        return;
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    failure->status = code == JWRN_JPEG_EOF ? protocol::kCut : protocol::kDamaged;
    std::longjmp(failure->jump, 1);
}

// Whether `text` is libjpeg's message `code` as it was written out (its words up to the first
// value filled in).
bool IsJpegMessage(const char* text, int code)
{
    jpeg_error_mgr messages;
    jpeg_std_error(&messages);
    const char* message = messages.jpeg_message_table[code];
    return std::strncmp(text, message, std::strcspn(message, "%")) == 0;
}

// The JPEG picture into `image`; the status says why not. No object with a destructor lives in
// this frame: the error handlers jump back into it.
protocol::Status DecodeJpeg(const std::string& input, double maxPixels, wxImage& image, std::vector<JSAMPLE>& row)
{
    jpeg_decompress_struct info{};
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = OnJpegError;
    failure.manager.emit_message = OnJpegMessage;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return failure.status;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(input.data()), static_cast<unsigned long>(input.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width, height = info.output_height;
    if (width == 0 || height == 0 || static_cast<double>(width) * static_cast<double>(height) > maxPixels ||
        !image.Create(static_cast<int>(width), static_cast<int>(height), false)) {
        jpeg_destroy_decompress(&info);
        return protocol::kRefused;
    }
    row.resize(width * static_cast<std::size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        unsigned char* out = image.GetData() + std::size_t{info.output_scanline} * width * 3;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) { // no row without a warning first; yet never spin
            jpeg_destroy_decompress(&info);
            return protocol::kDamaged;
        }
        if (!cmyk) {
            std::memcpy(out, row.data(), width * 3);
            continue;
        }
        // As the toolkit reads CMYK: the values as Adobe writes them, inverted.
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                out[x * 3 + c] = static_cast<unsigned char>(unsigned{row[x * 4 + c]} * row[x * 4 + 3] / 255u);
    }
    jpeg_finish_decompress(&info);
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2) && info.X_density > 0 &&
        info.Y_density > 0) {
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, info.density_unit);
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, info.X_density);
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, info.Y_density);
    }
    jpeg_destroy_decompress(&info);
    return protocol::kDecoded;
}

// A TIFF file in memory, for libtiff's client functions.
struct TiffInput {
    const std::string& bytes;
    toff_t at = 0;
};

tmsize_t TiffRead(thandle_t handle, void* into, tmsize_t size)
{
    auto* in = static_cast<TiffInput*>(handle);
    if (size <= 0 || in->at >= in->bytes.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), in->bytes.size() - in->at);
    std::memcpy(into, in->bytes.data() + in->at, n);
    in->at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* in = static_cast<TiffInput*>(handle);
    const toff_t base = whence == SEEK_CUR ? in->at : whence == SEEK_END ? in->bytes.size() : 0;
    in->at = base + offset;
    return in->at;
}

int TiffClose(thandle_t)
{
    return 0;
}

// The bytes as libtiff's map of the file: without one it cannot read uncompressed tiles.
int TiffMap(thandle_t handle, void** base, toff_t* size)
{
    const auto* in = static_cast<TiffInput*>(handle);
    *base = const_cast<char*>(in->bytes.data());
    *size = in->bytes.size();
    return 1;
}

void TiffUnmap(thandle_t, void*, toff_t) {}

toff_t TiffSize(thandle_t handle)
{
    return static_cast<TiffInput*>(handle)->bytes.size();
}

// What libtiff reported while reading. Its errors make the picture a damaged one, but for its
// "Sorry, ..." of a layout it cannot read. Its warnings are mostly of tags it does not know or
// mends; those of a codec that lost pixels or made them up to go on are damage too, whatever the
// compression: libjpeg's (a plain JPEG's decoding takes them as damage), a fax line ending early
// or running long, a run past its strip.
bool tiffFailed = false;
bool tiffCut = false;
bool tiffUnsupported = false;

constexpr const char* kTiffCutWarnings[] = {
    "Premature EOF",                                  // fax
    "Terminating PackBitsDecode due to lack of data", // PackBits
    "not terminated with EOI code",                   // LZW
    "Not enough data",                                // other codecs
};
constexpr const char* kTiffDamageWarnings[] = {
    "Premature EOL",                 // fax: a line ending before its width
    "Line length mismatch",          // fax: a line running past its width
    "without EOL",                   // fax: a guess at Group 3 data without line ends
    "to avoid buffer overrun",       // PackBits: a run past the strip, cut
    "Too much data",                 // other codecs
    "Improper JPEG strip/tile size", // a JPEG smaller than its strip: the rest never decoded
};

void OnTiffError(const char*, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (std::strncmp(text, "Sorry", 5) == 0)
        tiffUnsupported = true;
    else
        tiffFailed = true;
}

void OnTiffWarning(const char* module, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    const auto says = [&text](const char* words) { return std::strstr(text, words) != nullptr; };
    // The new-style JPEG codec reports libjpeg's warnings as "JPEGLib", the old-style one as
    // "LibJpeg". The old-style one ends the data it hands libjpeg with a marker of its own: data
    // that end early come to libjpeg as a marker in the middle of its data.
    const bool newJpeg = module && std::strcmp(module, "JPEGLib") == 0;
    const bool oldJpeg = module && std::strcmp(module, "LibJpeg") == 0;
    if (newJpeg || oldJpeg) {
        if (IsJpegMessage(text, JWRN_JPEG_EOF) || (oldJpeg && IsJpegMessage(text, JWRN_HIT_MARKER)))
            tiffCut = true;
        else if (std::none_of(std::begin(kJpegMetadataWarnings), std::end(kJpegMetadataWarnings),
                              [&text](int code) { return IsJpegMessage(text, code); }))
            tiffFailed = true;
    } else if (std::any_of(std::begin(kTiffCutWarnings), std::end(kTiffCutWarnings), says)) {
        tiffCut = true;
    } else if (std::any_of(std::begin(kTiffDamageWarnings), std::end(kTiffDamageWarnings), says)) {
        tiffFailed = true;
    }
}

protocol::Status TiffFault()
{
    return tiffUnsupported ? protocol::kUnsupported : tiffCut ? protocol::kCut : protocol::kDamaged;
}

// A CMYK picture of 16-bit samples in strips, which libtiff's RGBA reader does not take, into
// `raster` as that reader gives 8-bit ones: each sample to 8 bits, red (255 - k) x (255 - c) / 255
// and so on, opaque. False for another layout; nullopt when libtiff could not read the rows.
std::optional<bool> ReadWideCmyk(TIFF* tiff, std::uint32_t width, std::uint32_t height,
                                 std::vector<std::uint32_t>& raster)
{
    std::uint16_t photometric = 0, bits = 0, samples = 0, inks = 0, planar = 0, orientation = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) || bits != 16 ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) || samples < 4 ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks) || inks != INKSET_CMYK ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
        !TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation) || orientation != ORIENTATION_TOPLEFT ||
        TIFFIsTiled(tiff))
        return false;
    const bool contiguous = planar == PLANARCONFIG_CONTIG;
    const std::size_t step = contiguous ? samples : 1;
    std::vector<std::uint16_t> row(std::size_t{width} * step);
    if (static_cast<std::size_t>(TIFFScanlineSize(tiff)) != row.size() * 2)
        return std::nullopt;
    // The four inks 8 bits each into the raster's four bytes first, a plane at a time when the
    // file keeps them apart.
    const auto put = [](std::uint32_t& pixel, unsigned ink, std::uint16_t sample) {
        pixel |= (sample + 128u) / 257u << (8 * ink);
    };
    for (std::uint16_t plane = 0; plane < (contiguous ? 1 : 4); ++plane)
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y, plane) < 0)
                return std::nullopt;
            std::uint32_t* out = raster.data() + std::size_t{y} * width;
            for (std::size_t x = 0; x < width; ++x) {
                if (!contiguous)
                    put(out[x], plane, row[x]);
                else
                    for (unsigned ink = 0; ink < 4; ++ink)
                        put(out[x], ink, row[x * step + ink]);
            }
        }
    for (std::uint32_t& pixel : raster) {
        const std::uint32_t k = 255 - (pixel >> 24);
        const std::uint32_t r = k * (255 - (pixel & 0xFF)) / 255, g = k * (255 - (pixel >> 8 & 0xFF)) / 255,
                            b = k * (255 - (pixel >> 16 & 0xFF)) / 255;
        pixel = r | g << 8 | b << 16 | 0xFFu << 24;
    }
    return true;
}

// The TIFF picture's first page into `image`, with libtiff stopping at the first fault: the
// toolkit's reader goes on past it, filling a missing strip with the last one read.
protocol::Status DecodeTiff(const std::string& input, double maxPixels, wxImage& image)
{
    TIFFSetErrorHandler(OnTiffError);
    TIFFSetWarningHandler(OnTiffWarning);
    TiffInput in{input};
    const std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpen("picture", "r", &in, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap),
        TIFFClose);
    if (!tiff)
        return protocol::kDamaged;
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0 || static_cast<double>(width) * height > maxPixels)
        return protocol::kRefused;
    // Each strip or tile lies within the file.
    const std::uint32_t pieces = TIFFIsTiled(tiff.get()) ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    for (std::uint32_t i = 0; i < pieces; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tiff.get(), i), count = TIFFGetStrileByteCount(tiff.get(), i);
        if (offset > input.size() || count > input.size() - offset)
            return protocol::kCut;
    }
    if (tiffFailed)
        return protocol::kDamaged;
    // What the reader cannot take: "Sorry, ..." for a layout, anything else for a missing tag.
    if (char reason[1024] = {}; !TIFFRGBAImageOK(tiff.get(), reason))
        return std::strncmp(reason, "Sorry", 5) == 0 ? protocol::kUnsupported : protocol::kDamaged;
    const std::size_t pixels = std::size_t{width} * height;
    std::vector<std::uint32_t> raster(pixels);
    const std::optional<bool> wideCmyk = ReadWideCmyk(tiff.get(), width, height, raster);
    const bool read = wideCmyk && (*wideCmyk || TIFFReadRGBAImageOriented(tiff.get(), width, height,
                                                                           raster.data(), ORIENTATION_TOPLEFT, 1));
    if (!read || tiffFailed || tiffCut || tiffUnsupported)
        return TiffFault();
    std::uint16_t extra = 0;
    std::uint16_t* kinds = nullptr;
    const bool alpha = TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &kinds) && extra > 0 &&
                       (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA);
    if (!image.Create(static_cast<int>(width), static_cast<int>(height), false))
        return protocol::kRefused;
    if (alpha)
        image.SetAlpha();
    unsigned char* rgb = image.GetData();
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[i * 3] = static_cast<unsigned char>(TIFFGetR(raster[i]));
        rgb[i * 3 + 1] = static_cast<unsigned char>(TIFFGetG(raster[i]));
        rgb[i * 3 + 2] = static_cast<unsigned char>(TIFFGetB(raster[i]));
        if (alpha)
            image.GetAlpha()[i] = static_cast<unsigned char>(TIFFGetA(raster[i]));
    }
    std::uint16_t unit = RESUNIT_NONE;
    float x = 0, y = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit) && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER) &&
        TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &y) &&
        x > 0 && y > 0) {
        // The toolkit's units: 1 inches, 2 centimetres.
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, unit == RESUNIT_INCH ? 1 : 2);
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, static_cast<int>(x + 0.5f));
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, static_cast<int>(y + 0.5f));
    }
    return protocol::kDecoded;
}

// A GIF in memory, for giflib's reader.
struct GifInput {
    const std::string& bytes;
    std::size_t at = 0;
};

int GifRead(GifFileType* gif, GifByteType* into, int size)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(size, 0)), in->bytes.size() - in->at);
    std::memcpy(into, in->bytes.data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// For a GIF without any colour table: black and white first, as the format recommends, then greys.
const ColorMapObject& DefaultGifColours()
{
    static GifColorType colours[256];
    static ColorMapObject map{256, 8, false, colours};
    colours[1] = {255, 255, 255};
    for (int i = 2; i < 256; ++i)
        colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    return map;
}

// The GIF's first frame (the only one the program is given) into `image`, with giflib, which
// walks the blocks as the format lays them out and reports data that end early or do not decode.
protocol::Status DecodeGif(const std::string& input, double maxPixels, wxImage& image)
{
    GifInput in{input};
    int error = 0;
    const std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpen(&in, GifRead, &error),
                                                                    [](GifFileType* g) { DGifCloseFile(g, nullptr); });
    if (!gif)
        return protocol::kDamaged;
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) {
        const bool cut = gif->Error == D_GIF_ERR_READ_FAILED || gif->Error == D_GIF_ERR_EOF_TOO_SOON;
        return cut ? protocol::kCut : protocol::kDamaged;
    }
    const SavedImage& frame = gif->SavedImages[0];
    const auto width = static_cast<std::size_t>(frame.ImageDesc.Width);
    const auto height = static_cast<std::size_t>(frame.ImageDesc.Height);
    if (width == 0 || height == 0 || static_cast<double>(width) * static_cast<double>(height) > maxPixels ||
        !frame.RasterBits || !image.Create(static_cast<int>(width), static_cast<int>(height), false))
        return protocol::kRefused;
    const ColorMapObject& colours = frame.ImageDesc.ColorMap ? *frame.ImageDesc.ColorMap
                                    : gif->SColorMap         ? *gif->SColorMap
                                                             : DefaultGifColours();
    GraphicsControlBlock control{};
    const bool transparent = DGifSavedExtensionToGCB(gif.get(), 0, &control) == GIF_OK &&
                             control.TransparentColor != NO_TRANSPARENT_COLOR;
    if (transparent)
        image.SetAlpha();
    unsigned char* rgb = image.GetData();
    for (std::size_t i = 0; i < width * height; ++i) {
        const int index = frame.RasterBits[i];
        if (index >= colours.ColorCount)
            return protocol::kBeyondPalette;
        rgb[i * 3] = colours.Colors[index].Red;
        rgb[i * 3 + 1] = colours.Colors[index].Green;
        rgb[i * 3 + 2] = colours.Colors[index].Blue;
        if (transparent)
            image.GetAlpha()[i] = index == control.TransparentColor ? 0 : 255;
    }
    return protocol::kDecoded;
}

// libpng's errors end the palette walk below.
[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

// libpng drops a transparency chunk that is damaged or does not fit the picture with a warning
// ("tRNS: CRC error", "tRNS: invalid"), and the toolkit decodes the picture opaque then: what was
// to be left was burned. One in a picture with alpha of its own changes nothing.
bool pngTransparencyLost = false;

void OnPngWarning(png_structp, png_const_charp message)
{
    if (std::strncmp(message, "tRNS", 4) == 0 && !std::strstr(message, "with alpha channel"))
        pngTransparencyLost = true;
}

struct PngInput {
    const std::string& bytes;
    std::size_t at = 0;
};

void PngRead(png_structp png, png_bytep into, png_size_t size)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (size > in->bytes.size() - in->at)
        png_error(png, "cut");
    std::memcpy(into, in->bytes.data() + in->at, size);
    in->at += size;
}

// Whether a transparency chunk stands after the first data chunk, before the end chunk: libpng
// drops it there as out of place. Only the chunks' headers are read.
bool TransparencyAfterData(const std::string& input)
{
    bool data = false;
    for (std::size_t at = 8; input.size() >= 8 && at <= input.size() - 8;) {
        const std::string_view type(input.data() + at + 4, 4);
        if (type == "IEND")
            break;
        if (type == "IDAT")
            data = true;
        else if (data && type == "tRNS")
            return true;
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < 4; ++i)
            length = length << 8 | static_cast<unsigned char>(input[at + i]);
        at += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

// A PNG's chunks up to its data, and the indices of a palette PNG, walked: the toolkit decodes
// the picture without a damaged transparency chunk, or one after its data, and indices beyond the
// palette black. kDecoded for a PNG whose chunks are whole and whose indices all name a colour.
// No object with a destructor lives in this frame: libpng's errors jump back into it.
protocol::Status WalkPng(const std::string& input, std::vector<png_byte>& row)
{
    if (input.size() < 26)
        return protocol::kDecoded;
    // The colour type, in the first chunk (IHDR) after the signature.
    const unsigned colourType = static_cast<unsigned char>(input[25]);
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    // One in a picture with alpha of its own changes nothing.
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && TransparencyAfterData(input))
        return protocol::kDamaged;
    PngInput in{input};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return protocol::kRefused;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        // Another picture's faults are the toolkit decoder's to find, as they were.
        return indexed ? protocol::kDamaged : protocol::kDecoded;
    }
    png_set_read_fn(png, &in, PngRead);
    png_read_info(png, info);
    if (pngTransparencyLost || !indexed) {
        png_destroy_read_struct(&png, &info, nullptr);
        return pngTransparencyLost ? protocol::kDamaged : protocol::kDecoded;
    }
    png_colorp palette = nullptr;
    int colours = 0;
    if (!png_get_PLTE(png, info, &palette, &colours))
        colours = 0;
    png_set_packing(png); // one index a byte
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    row.assign(png_get_rowbytes(png, info), 0);
    protocol::Status status = protocol::kDecoded;
    for (int pass = 0; pass < passes && status == protocol::kDecoded; ++pass)
        for (png_uint_32 y = 0; y < height && status == protocol::kDecoded; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (png_uint_32 x = 0; x < width && x < row.size(); ++x)
                if (row[x] >= colours)
                    status = protocol::kBeyondPalette;
        }
    png_destroy_read_struct(&png, &info, nullptr);
    return status;
}

// An assertion inside a decoder ends the run: the program refuses the picture.
void OnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    // Ends with the program: killed while decoding, it would otherwise hold its memory for as
    // long as the decoding takes. A program gone before this line left another parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != static_cast<pid_t>(std::strtol(argv[4], nullptr, 10)))
        return 2;
    const talvex::PictureFormat format = talvex::PictureFormatNamed(argv[1]);
    const double maxPixels = std::strtod(argv[2], nullptr);
    const long cpuSeconds = std::strtol(argv[3], nullptr, 10);
    if (format == talvex::PictureFormat::kNone || !(maxPixels > 0) || cpuSeconds <= 0)
        return 2;

    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_FSIZE, 0);
    // The soft limit's signal tells the program it was the time; the hard one a second on ends
    // the helper whatever it does with the signal.
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);

    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 2;
    wxSetAssertHandler(OnAssert);
    wxLog::EnableLogging(false);
    const wxBitmapType type = ToolkitDecoder(format);

    std::string input;
    if (!ReadInput(input))
        return 2;
    // RGB, alpha and the decoder's own copy of them, and the input itself once more.
    const unsigned long long budget = static_cast<unsigned long long>(maxPixels) * 12 + input.size() * 2 + kSpareBytes;
    Limit(RLIMIT_AS, AddressSpace() + budget);
    Confine();

    wxImage image;
    if (type == wxBITMAP_TYPE_INVALID) {
        std::vector<JSAMPLE> row;
        const protocol::Status status = format == talvex::PictureFormat::kJpeg  ? DecodeJpeg(input, maxPixels, image, row)
                                        : format == talvex::PictureFormat::kGif ? DecodeGif(input, maxPixels, image)
                                                                                : DecodeTiff(input, maxPixels, image);
        if (status != protocol::kDecoded)
            return Refuse(status);
    } else {
        if (format == talvex::PictureFormat::kPng) {
            std::vector<png_byte> row;
            if (const protocol::Status status = WalkPng(input, row); status != protocol::kDecoded)
                return Refuse(status);
        }
        wxMemoryInputStream stream(input.data(), input.size());
        if (!image.LoadFile(stream, type, 0) || !image.IsOk())
            return Refuse();
    }
    input = std::string();
    if (image.HasMask() && !image.HasAlpha())
        image.InitAlpha(); // the mask colour becomes transparent
    protocol::Header header;
    header.status = protocol::kDecoded;
    header.width = static_cast<std::uint32_t>(image.GetWidth());
    header.height = static_cast<std::uint32_t>(image.GetHeight());
    header.flags = image.HasAlpha() ? std::uint32_t{protocol::kHasAlpha} : 0u;
    if (image.HasOption(wxIMAGE_OPTION_RESOLUTIONX) && image.HasOption(wxIMAGE_OPTION_RESOLUTIONY)) {
        header.flags |= protocol::kHasResolution;
        header.resolutionUnit = static_cast<std::uint32_t>(image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONUNIT));
        header.resolutionX = static_cast<std::uint32_t>(image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONX));
        header.resolutionY = static_cast<std::uint32_t>(image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONY));
    }
    const std::size_t pixels = static_cast<std::size_t>(header.width) * header.height;
    if (static_cast<double>(pixels) > maxPixels)
        return Refuse();
    if (!WriteAll(&header, sizeof header) || !WriteAll(image.GetData(), pixels * 3))
        return 1;
    if (image.HasAlpha() && !WriteAll(image.GetAlpha(), pixels))
        return 1;
    return 0;
}
