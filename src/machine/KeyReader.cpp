/*
 * Reads typed values from a parameter file without letting a bad text overwrite a setting, and
 * supplies the visitors that load or store a whole table of keys. A numeric read fetches the raw
 * text, parses it into a local and assigns the member on success; a text that fails goes into the
 * reader's list of bad values. That list grows over the life of one reader, so Report belongs
 * after the last read.
 */
#include "machine/KeyReader.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/Translate.h"

#include <cmath>

namespace talvex {

namespace {

// Blanks around a value are not part of it (a hand-edited file may carry them).
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // For an empty or blank text substr would get npos as its start and throw std::out_of_range.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    // For " 12\t" first is 1 and last is 2, so two characters remain: "12".
    return text.substr(first, last - first + 1);
}

} // namespace

bool KeyReader::Raw(std::string_view key, std::string& raw)
{
    return file_.GetRaw(key, raw);
}

void KeyReader::Bad(std::string_view key, std::string raw)
{
    // The key must be copied: RealIdx and its siblings pass a view of a temporary string.
    bad_.push_back({std::string(key), std::move(raw)});
}

bool KeyReader::ParseReal(const std::string& text, double& value)
{
    double parsed = 0.0;
    // Infinity and NaN are refused too, since a NaN makes every later limit check with < come out
    // false.
    if (!TextToDouble(Trimmed(text), parsed) || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool KeyReader::ParseInt(const std::string& text, int& value)
{
    int parsed = 0;
    if (!TextToIntClamped(Trimmed(text), parsed))
        return false;
    value = parsed;
    return true;
}

bool KeyReader::Real(std::string_view key, double& value)
{
    std::string raw;
    // A missing key also answers false but is not recorded, so Report stays silent about it.
    if (!Raw(key, raw))
        return false;
    if (!ParseReal(raw, value)) {
        Bad(key, std::move(raw));
        return false;
    }
    return true;
}

bool KeyReader::Int(std::string_view key, int& value)
{
    std::string raw;
    if (!Raw(key, raw))
        return false;
    if (!ParseInt(raw, value)) {
        Bad(key, std::move(raw));
        return false;
    }
    return true;
}

bool KeyReader::Flag(std::string_view key, bool& value)
{
    int parsed = 0;
    if (!Int(key, parsed))
        return false;
    // Reached after a successful read, so an unreadable flag keeps its old state; 2 and -1 both
    // give true.
    value = parsed != 0;
    return true;
}

bool KeyReader::Text(std::string_view key, std::string& value)
{
    return file_.GetString(key, value);
}

bool KeyReader::RealIdx(std::string_view name, int index, double& value)
{
    return Real(ParaFile::IndexedKey(name, index), value);
}

bool KeyReader::IntIdx(std::string_view name, int index, int& value)
{
    return Int(ParaFile::IndexedKey(name, index), value);
}

bool KeyReader::FlagIdx(std::string_view name, int index, bool& value)
{
    return Flag(ParaFile::IndexedKey(name, index), value);
}

namespace {

std::string KeyName(std::string_view key, int index)
{
    // Index 0 is a real index, so just a negative one leaves the key plain.
    return index < 0 ? std::string(key) : ParaFile::IndexedKey(key, index);
}

} // namespace

void KeyLoad::operator()(std::string_view key, double& value)
{
    // The result may be dropped, as the reader has already recorded a bad value.
    reader.Real(KeyName(key, index), value);
}

void KeyLoad::operator()(std::string_view key, int& value)
{
    reader.Int(KeyName(key, index), value);
}

void KeyLoad::operator()(std::string_view key, bool& value)
{
    reader.Flag(KeyName(key, index), value);
}

void KeyLoad::operator()(std::string_view key, std::string& value)
{
    reader.Text(KeyName(key, index), value);
}

void KeyStore::operator()(std::string_view key, double value)
{
    file.SetDouble(KeyName(key, index), value);
}

void KeyStore::operator()(std::string_view key, int value)
{
    file.SetInt(KeyName(key, index), value);
}

void KeyStore::operator()(std::string_view key, bool value)
{
    // Constant texts must arrive as std::string_view: a const char* would prefer this overload and
    // be stored as a flag.
    file.SetBool(KeyName(key, index), value);
}

void KeyStore::operator()(std::string_view key, const std::string& value)
{
    file.SetString(KeyName(key, index), value);
}

void KeyStore::operator()(std::string_view key, std::string_view value)
{
    file.SetString(KeyName(key, index), value);
}

int KeyReader::Report() const
{
    // The list is not cleared, so a second call reports the same keys again.
    if (bad_.empty())
        return 0;
    const std::string fileName = file_.GetName().filename().string();
    std::string keys;
    for (const BadValue& b : bad_) {
        LogMessage(kLogAlways | 2, "%s: unreadable value \"%s\" of %s, previous value kept", fileName.c_str(),
                   b.text.c_str(), b.key.c_str());
        if (!keys.empty())
            keys += ", ";
        keys += b.key;
    }
    Print(Translate("Unreadable values were left unchanged") + " (" + fileName + ": " + keys + ")");
    return static_cast<int>(bad_.size());
}

} // namespace talvex
