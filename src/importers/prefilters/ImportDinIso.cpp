/*
 * Recognises ConstruCAM programs by marks in their first lines and rewrites their F and S words
 * into a converted copy. Detect has to run before Convert: it sets the flag and the output name
 * that Convert relies on, and without the flag Convert hands back the input file's own name.
 * Convert stores the operator's choices in members, builds the whole output in memory by passing
 * lines through RewriteLine, and writes it only when each line succeeded. FindWord cuts a number
 * out of a line and InsertValue puts the new one in the same place.
 */
#include "importers/prefilters/ImportDinIso.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "importers/ImportFile.h"
#include "machine/MachineSettings.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <strings.h>

namespace talvex {

namespace {

constexpr int kLogDinIsoFilter = 19;

// The marks are compared from the second byte of their line on.
constexpr std::string_view kConstruCamMark = "ConstruCAM-3D";
constexpr std::array<std::string_view, 2> kExportMarks = {"Export \"ZozOZ-ED / PC-NC\"",
                                                          "Export \"ZozOZ-ED Spec.Snnnn=Z\""};
constexpr std::array<const char*, 4> kDinIsoExtensions = {".din", ".nc", ".tap", ".iso"};

// Long enough for every mark.
constexpr std::size_t kMarkPrefix = 64;

// FormatFixed writes no number above this magnitude.
constexpr double kLargestWritable = 4294967295.0;

bool CarriesMark(const std::string& line, std::string_view mark)
{
    // The first byte is skipped whatever it is. The strict size test leaves room for it, so the
    // 13-byte "ConstruCAM-3D" needs a line of at least 14 bytes.
    return line.size() > mark.size() && std::string_view(line).substr(1, mark.size()) == mark;
}

struct PromptSlot {
    std::mutex mutex;
    ConstruCamPrompt prompt;
};

PromptSlot& Prompt()
{
    static PromptSlot slot;
    return slot;
}

std::optional<ConstruCamOptions> AskConstruCam(wxWindow* parent, const ConstruCamOptions& initial)
{
    ConstruCamPrompt prompt;
    {
        // The prompt is copied under the lock but called after its release. A prompt that itself
        // calls SetConstruCamPrompt would otherwise deadlock on the mutex.
        std::lock_guard lock(Prompt().mutex);
        prompt = Prompt().prompt;
    }
    if (!prompt)
        return std::nullopt;
    return prompt(parent, initial);
}

// The value's text goes in at `position`; false when the value is not writable as a number.
bool InsertValue(std::string& line, std::size_t position, double value)
{
    // Written as a negated comparison so that NaN is refused along with infinities and numbers
    // that are too large.
    if (!(std::fabs(value) <= kLargestWritable))
        return false;
    line.insert(position, FormatFixed(value, 9, true));
    return true;
}

} // namespace

ConstruCamPrompt SetConstruCamPrompt(ConstruCamPrompt prompt)
{
    std::lock_guard lock(Prompt().mutex);
    // After the swap the parameter holds the prompt installed before, which is what gets returned.
    std::swap(Prompt().prompt, prompt);
    return prompt;
}

// The base class has already taken over fileName, so the name is read back through GetFileName and
// not from the moved-from argument.
ImportDinIso::ImportDinIso(std::string fileName)
    : ImportFilter(std::move(fileName)), outputName_(GetFileName())
{
}

int ImportDinIso::Detect()
{
    const std::string& input = GetFileName();
    if (IsConvertedName(input))
        return kNotRecognised;
    const std::string extension = std::filesystem::path(input).extension().string();
    int score = kNotRecognised;
    for (const char* dinIso : kDinIsoExtensions)
        if (::strcasecmp(extension.c_str(), dinIso) == 0)
            score = kExtensionOnly;

    const auto lines = ReadFirstLines(input, 3, kMarkPrefix);
    if (!lines)
        return kNotRecognised;
    detected_ = CarriesMark((*lines)[0], kConstruCamMark);
    if (detected_) {
        detected_ = false;
        for (const std::string_view mark : kExportMarks)
            detected_ = detected_ || CarriesMark((*lines)[2], mark);
        if (detected_)
            score = kRecognised;
    }
    if (detected_) {
        outputName_ = MakeOutputName(input);
        LogMessage(kLogDinIsoFilter, "ConstruCam PP detected, output=%s", outputName_.c_str());
    }
    return score;
}

bool ImportDinIso::Convert(wxWindow* parent)
{
    if (detected_) {
        const MachineSettings& settings = GetMachineSettings();
        ConstruCamOptions initial;
        initial.feedValue = settings.DefaultFeed;
        initial.speedValue = settings.DefaultRPM;
        if (const auto options = AskConstruCam(parent, initial)) {
            constantF_ = options->feed == ConstruCamOptions::Feed::kConstant;
            // True for the conversion from mm/s as well as for a constant feed; constantF_ tells
            // the two apart later.
            changeF_ = options->feed != ConstruCamOptions::Feed::kLeave;
            feedValue_ = options->feedValue;
            constantS_ = options->constantSpeed;
            speedValue_ = options->speedValue;
            // F0.0 in every F word would stop every move.
            if (constantF_ && !(feedValue_ > 0))
                return Fail(Translate("The constant feed must be above 0."));
        } else {
            detected_ = false;
        }
    }
    // Reached with detected_ cleared when the operator cancels. With nothing to change, no file is
    // written and the input itself is the output.
    if (!detected_ || (!changeF_ && !constantS_)) {
        outputName_ = GetFileName();
        return true;
    }

    const auto input = ReadWholeFile(GetFileName());
    if (!input)
        return Fail(FormatTranslated("Cannot read %s.", GetFileName().c_str()));
    const std::string_view text = *input;
    // The header takes the place of the first line, with that line's line end.
    const std::size_t firstEnd = text.find('\n');
    // The first line alone decides the line end used for the added lines and for a last line that
    // has none.
    const bool crlf = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
    const char* const lineEnd = crlf ? "\r\n" : "\n";

    std::string output;
    output.reserve(text.size() + text.size() / 8 + 64);
    output += "(";
    output += kProgramName;
    output += " DinIso preprocessor for ConstruCAM)";
    output += lineEnd;
    // A mark on the program start: the start stays, or no line of the program runs.
    if (!text.empty() && text.front() == '%') {
        output += "%";
        output += lineEnd;
    }
    std::string line;
    int lineNumber = 1;
    // The old first line is skipped, so the first line handled here counts as 2, matching the
    // input file. A file without any "\n" has only that first line, and the loop does not run.
    for (std::size_t start = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
         start < text.size();) {
        ++lineNumber;
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = text.size();
        // A "\r" of the line end stays part of the line and is written back with it.
        const std::string_view source = text.substr(start, end - start);
        // A cheap test that may also hit letters inside comments; RewriteLine sorts those out.
        // Other lines are copied byte for byte.
        const bool touched = (changeF_ && source.find('F') != std::string_view::npos) ||
                             (constantS_ && source.find('S') != std::string_view::npos);
        if (touched) {
            line.assign(source);
            if (!RewriteLine(line))
                return Fail(FormatTranslated("Line %d: the new value cannot be written.", lineNumber));
            output += line;
        } else {
            output += source;
        }
        output += ended ? "\n" : lineEnd;
        start = end + 1;
    }
    if (!WriteOutput(outputName_, output))
        return false;
    // The constant values become the machine's defaults (in memory) once the program uses them.
    MachineSettings& settings = GetMachineSettings();
    // Done after WriteOutput succeeded, so a failed conversion leaves the machine's defaults as
    // they were.
    if (constantF_)
        settings.DefaultFeed = feedValue_;
    if (constantS_)
        settings.DefaultRPM = speedValue_;
    return true;
}

std::size_t ImportDinIso::FindWord(std::string& line, char letter, double& value)
{
    value = 0;
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] != letter) {
        if (line[pos] == '(') {
            // A comment ends at the first ")", as nesting is not counted. If it is never closed,
            // the rest of the line is comment and holds no word.
            pos = line.find(')', pos + 1);
            if (pos == std::string::npos)
                return std::string::npos;
        }
        ++pos;
    }
    if (pos >= line.size())
        return std::string::npos;
    const std::size_t start = pos + 1;
    std::size_t end = start;
    while (end < line.size() && std::string_view("0123456789+-.").find(line[end]) != std::string_view::npos)
        ++end;
    value = TextToDoubleOr0(line.substr(start, end - start));
    // In "G1 (F5) X2 F20.5" the F inside the comment is passed over, value becomes 20.5, the line
    // becomes "G1 (F5) X2 F" and the result is 12, where the new number belongs.
    line.erase(start, end - start);
    return start;
}

bool ImportDinIso::RewriteLine(std::string& line) const
{
    double value = 0;
    if (changeF_) {
        // F25 with conversion from mm/s becomes 25 * 60, written as F1500.0. On false the old
        // number is already gone from the line, so the caller must drop it, as Convert does.
        const std::size_t pos = FindWord(line, 'F', value);
        if (pos != std::string::npos && !InsertValue(line, pos, constantF_ ? feedValue_ : value * 60))
            return false;
    }
    if (constantS_) {
        // Searched afresh in the changed line, because the new F number may have moved the S word.
        const std::size_t pos = FindWord(line, 'S', value);
        if (pos != std::string::npos && !InsertValue(line, pos, speedValue_))
            return false;
    }
    return true;
}

} // namespace talvex
