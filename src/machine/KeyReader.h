#pragma once
// Strict reading of the machine model's keys from a parameter file.
//
// A missing key leaves the value as it was. So does a value that is not a whole number of the
// expected form (a typo, a truncated line, "abc" where a length belongs): a lenient read would
// turn it into 0, which validation then turns into some limit, and the configured value would be
// lost without a word. Such keys are collected and named to the operator by Report.
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class ParaFile;

class KeyReader {
public:
    explicit KeyReader(ParaFile& file) : file_(file) {}

    // True when the key was present and its value readable (and stored).
    bool Real(std::string_view key, double& value);
    bool Int(std::string_view key, int& value);
    // An integer: 0 false, any other true.
    bool Flag(std::string_view key, bool& value);
    // Text with the file's newline escapes undone; always readable.
    bool Text(std::string_view key, std::string& value);

    bool RealIdx(std::string_view name, int index, double& value);
    bool IntIdx(std::string_view name, int index, int& value);
    bool FlagIdx(std::string_view name, int index, bool& value);

    ParaFile& File() { return file_; }

    // The strict readings of a value's text that Real and Int use (blanks around it allowed).
    static bool ParseReal(const std::string& text, double& value);
    static bool ParseInt(const std::string& text, int& value);

    struct BadValue {
        std::string key;
        std::string text;
    };
    const std::vector<BadValue>& BadValues() const { return bad_; }
    // Marks a value that was readable but cannot be used.
    void Reject(std::string_view key, std::string text) { Bad(key, std::move(text)); }

    // Logs every unreadable value and tells the operator once which keys were kept; nothing
    // when all values were readable. Returns the number of unreadable values.
    int Report() const;

private:
    bool Raw(std::string_view key, std::string& raw);
    void Bad(std::string_view key, std::string raw);

    ParaFile& file_;
    std::vector<BadValue> bad_;
};

// Visitors for tables of keys: called with a key and a member they read or write it; with an
// index of 0 or more the key becomes the indexed key "key_NN". A constant text is written and
// never read.
struct KeyLoad {
    KeyReader& reader;
    int index = -1;
    void operator()(std::string_view key, double& value);
    void operator()(std::string_view key, int& value);
    void operator()(std::string_view key, bool& value);
    void operator()(std::string_view key, std::string& value);
    void operator()(std::string_view, std::string_view) {}
};

struct KeyStore {
    ParaFile& file;
    int index = -1;
    void operator()(std::string_view key, double value);
    void operator()(std::string_view key, int value);
    void operator()(std::string_view key, bool value);
    void operator()(std::string_view key, const std::string& value);
    void operator()(std::string_view key, std::string_view value);
};

} // namespace talvex
