#include "ui/dialogs/import/ImageParser.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "core/ProgressEstimate.h"
#include "core/Translate.h"
#include "importers/bitmap/RasterEngraver.h"
#include "pictures/PictureCheck.h"
#include "ui/dialogs/import/BMP_Import.h"
#include "ui/dialogs/common/ProgressDialog.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <wx/cursor.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace talvex {

namespace {

std::string OutputNameOf(const std::string& fileName)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(RasterProgramName(fileName), error);
    return error ? RasterProgramName(fileName) : absolute.lexically_normal().string();
}

// A picture that decodes in less shows no progress window.
constexpr std::chrono::milliseconds kProgressAfter{300};

struct FinishProgress {
    void operator()(ProgressDialog* dialog) const { dialog->Finish(); }
};

// The picture decoded off the window's thread. Once it takes a while the progress dialog shows
// (its owner disabled) and keeps the window's events turning; its Abort cancels the decoding.
LoadedPicture LoadShowingProgress(const std::string& file, wxWindow* owner, const PictureDecoding& how)
{
    // Declared first: the progress window is finished before the busy cursor comes back.
    std::optional<wxBusyCursorSuspender> notBusy;
    std::unique_ptr<ProgressDialog, FinishProgress> progress;
    // The gauge runs over the longest the helper is given; its remaining time reads the same
    // clock as the gauge, the decoding's, so that it never starts above that bound.
    const auto tenths = [](std::chrono::milliseconds spent) { return static_cast<int>(spent.count() / 100); };
    std::chrono::milliseconds decoding{0};
    const WallSeconds decodingSeconds = [&decoding] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(decoding).count());
    };
    return LoadCheckedPictureWhile(file, how, [&](std::chrono::milliseconds spent) {
        decoding = spent;
        if (!progress) {
            if (spent < kProgressAfter)
                return true;
            // The operator's way out is the dialog's Abort, with the usual pointer.
            notBusy.emplace();
            progress.reset(new ProgressDialog(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, decodingSeconds));
            progress->SetMessage(UiText("Reading the picture..."));
            progress->SetRange(std::max(1, tenths(how.timeout)));
            progress->Show(true);
        }
        return progress->Update(tenths(spent));
    });
}

} // namespace

void FlattenOntoWhite(wxImage& image)
{
    if (!image.IsOk())
        return;
    if (image.HasMask() && !image.HasAlpha())
        image.InitAlpha(); // the mask colour becomes transparent
    if (!image.HasAlpha())
        return;
    unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    const std::size_t pixels =
        static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned a = alpha[i];
        for (int c = 0; c < 3; ++c) {
            unsigned char& v = rgb[i * 3 + static_cast<std::size_t>(c)];
            v = static_cast<unsigned char>((v * a + 255u * (255u - a) + 127u) / 255u);
        }
    }
    image.ClearAlpha();
}

ImageParser::ImageParser(std::string fileName, wxWindow* owner, PictureDecoding decoding)
    : fileName_(std::move(fileName)), owner_(owner), decoding_(std::move(decoding)),
      outputName_(OutputNameOf(fileName_))
{
}

int ImageParser::Load()
{
    loaded_ = false;
    error_.clear();
    image_ = wxImage();
    // By its first bytes: the loader below reads the file, once.
    if (PictureFormatOf(fileName_) == PictureFormat::kNone)
        return 0;
    if (std::filesystem::path(RasterProgramName(fileName_)) == std::filesystem::path(fileName_)) {
        error_ = FormatTranslated("The program %s would overwrite the picture.", outputName_.c_str());
        return 100;
    }
    // Refused or unreadable, the picture is still this importer's: the operator learns why.
    LoadedPicture picture = LoadShowingProgress(fileName_, owner_, decoding_);
    if (picture.cancelled) {
        LogMessage(kLogImportFilter | 4, "Bitmap import: %s cancelled while decoding", fileName_.c_str());
        return 100;
    }
    if (!picture.image.IsOk()) {
        error_ = picture.error;
        LogMessage(kLogImportFilter | 4, "Bitmap import: %s", error_.c_str());
        return 100;
    }
    image_ = std::move(picture.image);
    FlattenOntoWhite(image_);
    loaded_ = true;
    return 100;
}

bool ImageParser::RunDialog(wxWindow* parent)
{
    if (!loaded_)
        return false;
    BMP_Import dialog(parent, *this);
    int result = 0;
    {
        // The import's busy cursor is not for the operator's work in the dialog.
        wxBusyCursorSuspender notBusy;
        result = dialog.ShowModal();
    }
    loaded_ = false;
    if (result == wxID_OK) {
        dialog.SaveSettings(GetParameterFile(ParamFile::GuiSettings));
        loaded_ = dialog.ConvertImage();
        if (!loaded_)
            error_ = dialog.ConversionError();
    }
    return loaded_;
}

ImporterFactory BitmapImporterFactory(wxWindow* owner)
{
    return [owner](const std::string& fileName) { return std::make_unique<ImageParser>(fileName, owner); };
}

} // namespace talvex
