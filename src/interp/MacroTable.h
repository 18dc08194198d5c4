#pragma once
// What the system knows about its macros without running them: the 36 built-in macros with
// their names and default descriptions, the 20 user macros after them, the file of each macro
// in the macro folder, and the description its file's first line may carry after "#LABEL".
// Each call looks at the file again; nothing is cached, created or changed.
#include <array>
#include <string>

namespace talvex {

// Macro indexes: 0..35 built in, 36..55 user macros 1..20.
inline constexpr int kBuiltInMacroCount = 36;
inline constexpr int kUserMacroCount = 20;
inline constexpr int kMacroCount = kBuiltInMacroCount + kUserMacroCount;

// "M6", "G74", "Startup", ... for 0..35; "User01".."User20" for 36..55; empty outside.
std::string GetMacroName(int index);
// The file's label, or the default description; translated.
std::string GetMacroDescription(int index);
// User macro number 0..19 (file User01..User20).
std::string GetUserMacroDescription(int number);
// Any file-system entry named "UserNN.txt" in the macro folder counts.
bool UserMacroExists(int number);
// The macro file's path in the macro folder.
std::string GetMacroFilePath(int index);
// The line that runs the start-up macro, CALL "Startup.txt", or empty when the macro folder
// holds no such file: a new installation has none yet, and that is no error.
std::string StartupMacroLine();

// The description a macro file's first line carries after "#LABEL": trimmed, one enclosing
// pair of double quotes removed; empty when it has none.
std::string MacroLabelOf(const std::string& firstLine);

// The texts of the standard macro files as catalog keys, so that they are translated; the
// program itself reads none of them.
inline constexpr int kMacroCatalogTextCount = 116;
extern const std::array<const char*, kMacroCatalogTextCount> MacroCatalogTexts;

} // namespace talvex
