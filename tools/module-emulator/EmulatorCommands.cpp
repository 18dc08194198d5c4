/*
 * Turns a typed line into an action on the emulator's modules and into text to print.
 * RunCommandLine splits the line and picks a handler by its first word; the handler checks its
 * words before it touches a module, then walks the modules by index and gathers their lines. A
 * refusal comes back as a result with ok false, not as an exception. StatusLine stands apart from
 * the commands and takes a single module. Nothing is kept here between calls.
 */
#include "module-emulator/EmulatorCommands.h"

#include "driver/EtherFrame.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <vector>

namespace talvex::emu {

namespace {

// Any run of white space separates words, so a blank line gives an empty vector, which
// RunCommandLine takes as nothing to do.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A whole word as a number, nothing left over.
bool WholeNumber(const std::string& word, int& value)
{
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value);
    // "12x" parses as 12 but leaves at on the x and is refused; a number too large for int sets
    // error. "-3" passes, so the range of a pin is for SetInputPin to judge.
    return error == std::errc() && at == end;
}

bool Switch(const std::string& word, bool& on)
{
    if (word != "0" && word != "1")
        return false;
    on = word == "1";
    return true;
}

// Text beyond 255 characters is cut. The values pass through C varargs, so callers hand over
// c_str() and cast integers to the width the format names.
std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

CommandResult Refused(std::string why)
{
    return {false, std::move(why)};
}

CommandResult Input(ModuleEmulator& emulator, const std::vector<std::string>& words)
{
    int pin = 0;
    bool on = false;
    // The count is tested first, so words[1] and words[2] exist when they are read.
    if (words.size() != 3 || !WholeNumber(words[1], pin) || !Switch(words[2], on))
        return Refused("usage: input PIN 0|1");
    CommandResult result;
    std::string types;
    for (size_t i = 0; i < emulator.ModuleCount(); ++i) {
        EmulatedModule& m = emulator.Module(i);
        // A module that does not take the pin only adds its name for the refusal below, which is
        // given when no module took it.
        if (!m.SetInputPin(pin, on)) {
            types += (types.empty() ? "" : ", ") + m.Identity().name;
            continue;
        }
        result.text += Format("%s pin %d = %d, inputs %06X\n", MacText(m.Identity().mac).c_str(), pin, on ? 1 : 0,
                              static_cast<unsigned>(m.Inputs()));
    }
    if (result.text.empty())
        return Refused(Format("pin %d is no input of %s", pin, types.empty() ? "any module" : types.c_str()));
    result.text.pop_back();
    return result;
}

CommandResult Silent(ModuleEmulator& emulator, const std::vector<std::string>& words)
{
    bool on = false;
    if (words.size() != 2 || !Switch(words[1], on))
        return Refused("usage: silent 0|1");
    CommandResult result;
    for (size_t i = 0; i < emulator.ModuleCount(); ++i) {
        EmulatedModule& m = emulator.Module(i);
        m.SetSilent(on);
        result.text += MacText(m.Identity().mac) + (on ? " silent\n" : " answers again\n");
    }
    // Without modules the text is empty, and pop_back on an empty string is undefined.
    if (!result.text.empty())
        result.text.pop_back();
    return result;
}

CommandResult Dump(ModuleEmulator& emulator, const std::vector<std::string>& words)
{
    if (words.size() != 1)
        return Refused("usage: dump");
    CommandResult result;
    // Each counter is fetched under its own lock, so frames arriving meanwhile can make the
    // figures differ slightly in age.
    result.text = Format("frames=%zu records=%zu duplicates=%zu malformed=%zu bad-records=%zu", emulator.FrameCount(),
                         emulator.RecordCount(), emulator.Duplicates(), emulator.Malformed(), emulator.BadRecords());
    for (size_t i = 0; i < emulator.ModuleCount(); ++i) {
        EmulatedModule& m = emulator.Module(i);
        // One copy, so the motion figures of a line belong to the same moment.
        const MotionStats s = m.Motion();
        result.text += Format("\n%s executed=%llu buffered=%d dry=%llu overruns=%llu lowest=%d ref=%d inputs=%06X",
                              MacText(m.Identity().mac).c_str(), static_cast<unsigned long long>(s.positionsExecuted),
                              m.Gauge(), static_cast<unsigned long long>(s.dryRuns),
                              static_cast<unsigned long long>(s.overruns), s.lowestLevel, m.LastRef(),
                              static_cast<unsigned>(m.Inputs()));
    }
    return result;
}

} // namespace

std::string StatusLine(EmulatedModule& module)
{
    const MotionStats s = module.Motion();
    std::string line = Format("%s link=%s level=%d ref=%d status=%02X executed=%llu dry=%llu",
                              MacText(module.Identity().mac).c_str(), module.LinkOpen() ? "open" : "closed",
                              module.Gauge(), module.LastRef(), module.Status(),
                              static_cast<unsigned long long>(s.positionsExecuted),
                              static_cast<unsigned long long>(s.dryRuns));
    // Appended piece by piece, outside Format's limit: axes at 0, 150 and -20 give "
    // counts=0,150,-20".
    if (!module.Identity().handwheel && module.Identity().axes > 0) {
        line += " counts=";
        for (int axis = 0; axis < module.Identity().axes; ++axis)
            line += (axis > 0 ? "," : "") + std::to_string(module.AxisCount(axis));
    }
    if (module.Silent())
        line += " silent";
    return line;
}

CommandResult RunCommandLine(ModuleEmulator& emulator, const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    // A default result has ok true and no text: success with nothing to print.
    if (words.empty())
        return {};
    if (words[0] == "input")
        return Input(emulator, words);
    if (words[0] == "silent")
        return Silent(emulator, words);
    if (words[0] == "dump")
        return Dump(emulator, words);
    return Refused("unknown command \"" + words[0] + "\": input PIN 0|1, silent 0|1 or dump");
}

// The pins named here repeat the tables of InputBitOfPin and EstopPinOf; a change there needs one
// here.
const char* CommandHelp()
{
    return "Commands on standard input, one a line, for every module:\n"
           "  input PIN 0|1   sets (1) or clears (0) the input of a local pin, as the module type\n"
           "                  numbers its pins (a CncBrik's inputs are pins 10-13, 15, 22-33 and 35)\n"
           "                  The emergency stop is pin 11 (pin 20 on a NetWix2), 1 while released,\n"
           "                  as the modules start: 'input 11 0' presses it, 'input 11 1' releases it\n"
           "  silent 0|1      1: the modules ignore everything, RESCOM included, as when switched\n"
           "                  off; 0: they hear and answer again\n"
           "  dump            the counters of what was received: frames, records, repeated\n"
           "                  packets, malformed packets, bad records; per module the positions\n"
           "                  executed and buffered, dry runs, overruns, the lowest buffer level,\n"
           "                  the last reference and the input word\n";
}

} // namespace talvex::emu
