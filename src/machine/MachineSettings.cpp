/*
 * Moves the machine settings between their members, a parameter file and single key texts, using
 * one table of keys for every direction. ForEachKey walks the table and calls a visitor with the
 * key and the member, and the member's type picks the visitor's overload. Load and Save pass the
 * file visitors of KeyReader, while SetKey, KeyText and IsTextKey pass small visitors defined here
 * that look for one wanted key. Load and Save also run Validate, which the single-key access does
 * not.
 */
#include "machine/MachineSettings.h"

#include "core/Directories.h"
#include "core/ParaFile.h"
#include "core/Parameters.h"
#include "core/ProgramConstants.h"
#include "machine/KeyReader.h"

#include <string_view>

namespace talvex {

namespace {

// Every key in the order of writing; `Visit` is called with the key and the member (or, for the
// two keys that are written and never read, a constant text).
template <class Settings, class Visit> void ForEachKey(Settings& s, bool withAddress, Visit&& v)
{
    // A member listed here takes part in loading, saving and single-key access at once; one left
    // out is in none of them. The quoted key is what stored files hold, so after renaming it an
    // old file's value is no longer found and the member keeps what it had.
    v("Language", s.Language);
    v("MachineType", s.MachineType);
    v("MachineDescr", s.MachineDescr);
    // Passed as constant text, which KeyLoad ignores: saving writes the running program's value,
    // and loading an older file changes nothing.
    v("Version", kProgramVersion);
    v("AppName", kProgramName);
    v("Multithread", s.Multithread);
    v("RemoteMode", s.RemoteMode);
    v("StopOnError", s.StopOnError);
    v("ignoreZPreview", s.ignoreZPreview);
    v("DisplayF", s.DisplayF);
    v("DisplayOvr", s.DisplayOvr);
    v("DisplayS", s.DisplayS);
    v("DisplayM4", s.DisplayM4);
    v("DisplayM7", s.DisplayM7);
    v("CvAccLimited", s.CvAccLimited);
    v("MaxStopAngle", s.MaxStopAngle);
    v("MaxBendAngle", s.MaxBendAngle);
    v("CvAcceler", s.CvAcceler);
    v("TrajectTol", s.TrajectTol);
    v("CenterTolerance", s.CenterTolerance);
    v("CenterAbs", s.CenterAbs);
    v("InvertPwm", s.InvertPwm);
    v("DefaultRotDia", s.DefaultRotDia);
    v("DefaultFeed", s.DefaultFeed);
    v("DefaultRPM", s.DefaultRPM);
    v("PwmFreq", s.PwmFreq);
    v("SCurveTime", s.SCurveTime);
    v("SCurveRate", s.SCurveRate);
    v("SCurveSpeed", s.SCurveSpeed);
    v("ThcGain", s.ThcGain);
    v("ThcDivider", s.ThcDivider);
    v("ThcMinVolt", s.ThcMinVolt);
    v("ThcMaxVolt", s.ThcMaxVolt);
    v("ThcUseLimits", s.ThcUseLimits);
    v("ThcDeadband", s.ThcDeadband);
    v("ThcJogSpeed", s.ThcJogSpeed);
    v("ThcAutoMode", s.ThcAutoMode);
    v("MinS", s.MinS);
    v("MaxS", s.MaxS);
    v("SpindleDelay", s.SpindleDelay);
    v("SpindleRamp", s.SpindleRamp);
    v("CoolantDelay", s.CoolantDelay);
    v("MinPwmDuty", s.MinPwmDuty);
    v("MaxPwmDuty", s.MaxPwmDuty);
    v("MaxPwmVolt", s.MaxPwmVolt);
    v("DemoMode", s.DemoMode);
    // Without the address the key is neither read nor written, so the member and the file each
    // keep their own value.
    if (withAddress)
        v("ControllerAdr", s.ControllerAdr);
    v("ToolChangeMode", s.ToolChangeMode);
    v("ToolChangeInt", s.ToolChangeInt);
    v("AlwaysG79", s.AlwaysG79);
    v("RetractZ", s.RetractZ);
    v("TreatWasZ", s.TreatWasZ);
    v("SaveZReset", s.SaveZReset);
    v("SpindleOff", s.SpindleOff);
    v("CoolantOff", s.CoolantOff);
    v("DefaultCv", s.DefaultCv);
    v("IgnoreD", s.IgnoreD);
    v("HomeAfterStop", s.HomeAfterStop);
    v("RedundantCircuit", s.RedundantCircuit);
    v("EnablePermanent", s.EnablePermanent);
    v("SafetyDoorMode", s.SafetyDoorMode);
    v("WarnHomeMode", s.WarnHomeMode);
    v("ReducedSpeed", s.ReducedSpeed);
    v("BrakeDelay", s.BrakeDelay);
    v("EnforceSoftLimits", s.EnforceSoftLimits);
    v("MacroDir", s.MacroDir);
    v("IconDir", s.IconDir);
    v("TanStopAngle", s.TanStopAngle);
    v("TanSkipAngle", s.TanSkipAngle);
    v("TangentialMode", s.TangentialMode);
    v("FoamWireLen", s.FoamWireLen);
    v("LaserBias", s.LaserBias);
    v("DoReplaceF", s.DoReplaceF);
    v("DoReplaceS", s.DoReplaceS);
    v("ReplacePerm", s.ReplacePerm);
    v("ReplaceFby", s.ReplaceFby);
    v("ReplaceSby", s.ReplaceSby);
    v("WatchFileMode", s.WatchFileMode);
    v("WatchFileDir", s.WatchFileDir);
    v("RestoreTransformation", s.RestoreTransformation);
    v("DisplayInch", s.DisplayInch);
    for (int i = 0; i < 3; ++i) {
        // The key gets its index here, so the visitor's own index must stay at -1, or KeyName
        // would add a second one.
        v(ParaFile::IndexedKey("AtcKeepoutMin", i), s.AtcKeepoutMin.At(i));
        v(ParaFile::IndexedKey("AtcKeepoutMax", i), s.AtcKeepoutMax.At(i));
    }
    v("AtcHasKeepout", s.AtcHasKeepout);
    v("AtcKeepoutMask", s.AtcKeepoutMask);
    v("SaveJogSettings", s.SaveJogSettings);
    v("LoadLastJob", s.LoadLastJob);
    v("StartupOnEsRel", s.StartupOnEsRel);
    v("MaintOpHours", s.MaintOpHours);
    v("MaintTotDays", s.MaintTotDays);
    v("MaintPdfName", s.MaintPdfName);
    v("MaintDsiplayPdf", s.MaintDsiplayPdf);
    v("LubeOpMins", s.LubeOpMins);
    v("LubeTotMins", s.LubeTotMins);
    v("LubeDistM", s.LubeDistM);
    v("LubePulsSecs", s.LubePulsSecs);
    v("ModalG53", s.ModalG53);
    v("MistNozzles", s.MistNozzles);
}

} // namespace

void MachineSettings::Load(ParaFile& file, bool withAddress)
{
    KeyReader reader(file);
    ForEachKey(*this, withAddress, KeyLoad{reader});
    // The replacement switches survive a restart only when they are meant to be permanent.
    if (!ReplacePerm) {
        // Comes after the whole table is read, because ReplacePerm stands behind both switches in
        // it. Stored values of 1, 1 and ReplacePerm 0 end as false, false.
        DoReplaceF = false;
        DoReplaceS = false;
    }
    // The members take the resolved folders first, so the settings and the directory functions
    // below are given the same text.
    MacroDir = UsableSubFolder(MacroDir, "MacroDir", "macros");
    IconDir = UsableSubFolder(IconDir, "IconDir", "icons");
    SetMacroDir(MacroDir);
    SetIconDir(IconDir);
    reader.Report();
    // Needed even when every value was readable: a missing or rejected key keeps its old value,
    // which may not fit the newly read ones.
    Validate();
}

void MachineSettings::Save(ParaFile& file, bool withAddress)
{
    // Limits the members themselves, not just the written text, so memory and file agree after
    // saving.
    Validate();
    ForEachKey(*this, withAddress, KeyStore{file});
}

void MachineSettings::Validate()
{
    if (ThcDivider < 1)
        ThcDivider = 1;
    // The minimum wins: 120 and 80 become 120 and 120. The span can be zero but never negative.
    if (ThcMaxVolt < ThcMinVolt)
        ThcMaxVolt = ThcMinVolt;
    if (ThcJogSpeed < 1)
        ThcJogSpeed = 1;
}

namespace {

// Sets the member of one key from text; the constant texts are no settings.
struct KeyFromText {
    std::string_view wanted;
    const std::string& text;
    // Stays kUnknownKey when no key matches, and also for the two constant texts, whose overload
    // does nothing.
    MachineSettings::KeyResult result = MachineSettings::KeyResult::kUnknownKey;

    void operator()(std::string_view key, double& value)
    {
        // ParseReal stores the number itself and leaves the member alone on failure; Found just
        // records the outcome.
        if (key == wanted)
            Found(KeyReader::ParseReal(text, value));
    }
    void operator()(std::string_view key, int& value)
    {
        if (key == wanted)
            Found(KeyReader::ParseInt(text, value));
    }
    void operator()(std::string_view key, bool& value)
    {
        int flag = 0;
        if (key != wanted)
            return;
        const bool read = KeyReader::ParseInt(text, flag);
        if (read)
            value = flag != 0;
        Found(read);
    }
    void operator()(std::string_view key, std::string& value)
    {
        if (key != wanted)
            return;
        // Taken as it stands, blanks included, so a text key cannot end in kBadValue.
        value = text;
        Found(true);
    }
    void operator()(std::string_view, std::string_view) {}
    void Found(bool read)
    {
        result = read ? MachineSettings::KeyResult::kSet : MachineSettings::KeyResult::kBadValue;
    }
};

// The text of one key as the file would hold it.
struct KeyToText {
    std::string_view wanted;
    std::string& text;
    bool found = false;

    void operator()(std::string_view key, double value) { Take(key, ParaFile::FormatDouble(value)); }
    void operator()(std::string_view key, int value) { Take(key, std::to_string(value)); }
    // The same digits that Flag and SetKey read back, so a flag's text can be passed to SetKey
    // again.
    void operator()(std::string_view key, bool value) { Take(key, value ? "1" : "0"); }
    void operator()(std::string_view key, const std::string& value) { Take(key, value); }
    void operator()(std::string_view, std::string_view) {}
    void Take(std::string_view key, const std::string& value)
    {
        if (key != wanted)
            return;
        // Written on a match alone; for an unknown key the caller's text stays as it was.
        text = value;
        found = true;
    }
};

// Finds whether a key is one of the texts.
struct TextKeyProbe {
    std::string_view wanted;
    bool text = false;

    void operator()(std::string_view, double&) {}
    void operator()(std::string_view, int&) {}
    void operator()(std::string_view, bool&) {}
    // The walk does not stop at a match, so an earlier hit has to be carried through the remaining
    // keys.
    void operator()(std::string_view key, std::string&) { text = text || key == wanted; }
    // Constant texts count as text here, although SetKey answers kUnknownKey for them.
    void operator()(std::string_view key, std::string_view) { text = text || key == wanted; }
};

} // namespace

bool MachineSettings::IsTextKey(std::string_view key)
{
    // The overloads look at types and not at values, so a default-built object serves and no live
    // settings are touched.
    MachineSettings probe;
    TextKeyProbe visit{key};
    ForEachKey(probe, true, visit);
    return visit.text;
}

MachineSettings::KeyResult MachineSettings::SetKey(std::string_view key, const std::string& text)
{
    KeyFromText visit{key, text};
    // Passed as a named object, which ForEachKey takes by reference, so the result can be read
    // from it afterwards. Validate does not run: a ThcDivider set to "0" stays 0 until the next
    // Load, Save or Validate.
    ForEachKey(*this, true, visit);
    return visit.result;
}

bool MachineSettings::KeyText(std::string_view key, std::string& text)
{
    KeyToText visit{key, text};
    ForEachKey(*this, true, visit);
    return visit.found;
}

MachineSettings& GetMachineSettings()
{
    // Built on the first call and never deleted, so destructors of other static objects can still
    // use it at program end.
    static MachineSettings* const settings = new MachineSettings;
    return *settings;
}

void PublishConfigVariables(const MachineSettings& settings, Parameters& variables)
{
    variables.SetVarByLetter('F', settings.DefaultFeed);
    variables.SetVarByLetter('S', settings.DefaultRPM);
    // Starts the voltage in the middle of the allowed range: limits of 100 and 140 give 120.
    variables.SetVarByLetter('V', (settings.ThcMinVolt + settings.ThcMaxVolt) / 2);
}

} // namespace talvex
