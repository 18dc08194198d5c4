/*
 * Builds the path of a translated PDF, logs it as a user action and passes it to the opener, whose
 * result goes back to the caller.
 */
#include "core/Manuals.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"

namespace talvex {

namespace {

bool OpenManualNamed(std::string_view baseName)
{
    // The copy supplies the terminating null that a string_view does not guarantee.
    const std::string path = ManualPath(std::string(baseName).c_str());
    LogMessage(kLogUserActions | 3, "Open PDF: %s", path.c_str());
    return OpenManual(path);
}

} // namespace

std::string ManualPath(const char* baseName)
{
    return GetHelpDir() + Translate(baseName) + ".pdf";
}

bool OpenUserManual()
{
    return OpenManualNamed(kUserManualName);
}

bool OpenReferenceManual()
{
    return OpenManualNamed(kReferenceManualName);
}

} // namespace talvex
