#pragma once
// The texts of the machine stop reasons -101..-105 composed from the live machine: which
// switch, which alarm input, which drives. They read inputs through the active back end and
// names from the process-wide I/O mapping, so they describe the moment of the call.
#include "core/Error.h"

#include <string>

namespace talvex {

// The e-stop input wins over the code; else the first active limit switch of a used axis
// gives -102 with its display name. An e-stop never read (detail kEstopUnread) says so while no
// input explains it.
std::string EmergencyStopText(int code, int detail = 0);
std::string AlarmInputText(int signalId);
// The letters of the used axes set in the mask.
std::string ServoNotReadyText(int mask);
// The composer installed for -101..-105 (SetLiveErrorText).
std::string ComposeStopText(const Error_t& error);

} // namespace talvex
