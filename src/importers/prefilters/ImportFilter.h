#pragma once
// Program-file pre-filters: every program file the main window loads is offered to them first.
// A pre-filter recognises a foreign program dialect, rewrites the program under a new name and
// tells the loader which file to load.
//
// One object serves one load, in this order: construct, Detect, Convert only when the score is
// not 0, GetOutputName, destroy. A pre-filter never writes over its input, and writes its
// output all or nothing.
#include <string>
#include <string_view>

class wxWindow;

namespace talvex {

class ImportFilter {
public:
    // Detection scores.
    static constexpr int kNotRecognised = 0;  // also: the file cannot be read
    static constexpr int kExtensionOnly = 20; // Convert leaves the file alone
    static constexpr int kRecognised = 100;   // the output name is set; Convert writes it

    // Reads nothing.
    explicit ImportFilter(std::string fileName);
    virtual ~ImportFilter();
    ImportFilter(const ImportFilter&) = delete;
    ImportFilter& operator=(const ImportFilter&) = delete;

    // Reads the input and decides; on recognition sets the output name and logs it. Writes
    // nothing and shows nothing.
    virtual int Detect() = 0;
    // Writes the converted file when Detect recognised the input (the filter may ask the
    // operator first, with `parent` as the owner of its dialog); otherwise the output name
    // becomes the input name again. False when the conversion failed: GetError says why, and
    // the output must not be loaded.
    virtual bool Convert(wxWindow* parent) = 0;
    // The file the loader must load.
    virtual std::string GetOutputName() const;

    const std::string& GetFileName() const { return fileName_; }
    const std::string& GetError() const { return error_; }

    // The converted file's name: the input's folder when that is writable, else the temporary
    // folder; the input's base name; the extension "converted".
    static std::string MakeOutputName(const std::string& input);
    // The extension is "converted" in any letter case: such a file is a pre-filter's own output.
    static bool IsConvertedName(const std::string& name);

protected:
    // Records the reason of a failed conversion; returns false.
    bool Fail(std::string reason);
    // Writes the whole output in place of `output`, or nothing. Refuses when `output` is the
    // input file itself, also through a link.
    bool WriteOutput(const std::string& output, std::string_view bytes);

private:
    const std::string fileName_;
    std::string error_;
};

} // namespace talvex
