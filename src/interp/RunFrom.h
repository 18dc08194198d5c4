#pragma once
// Resuming an interrupted program from a chosen line: which warnings the operator sees, the
// three ways to continue, and the approach settings (safe Z level, rapid XY, feed) that the
// choice stores. The dialog shows this form; the logic stays here so it runs without a display.
// GUI thread only.
#include <cstdint>
#include <string>

namespace talvex {

// The F register of the active machine view, or the machine's default feed when that is 0 or
// less; mm/min.
double GetRunFromFeed();
// The safe Z level of the axis parameters, mm.
double GetRunFromSafeZ();

// What the dialog shows for the execution-state flags.
struct RunFromWarnings {
    bool cautionPicture = false; // the machine moved since the interruption
    bool caution = false;
    bool cursorPicture = false; // another line selected, machine not moved
    bool cursorWarning = false;
};
RunFromWarnings RunFromWarningsFor(std::uint32_t flags);

// Retract, move and plunge is the work of the "PrgResume" macro: why it cannot run without it,
// naming the file.
std::string ResumeMacroMissingText();

class RunFromForm {
public:
    enum Choice { kRetractMovePlunge, kStartImmediately, kCursorBack };
    // What Accept answers; Cancel is 0.
    static constexpr int kCancel = 0;
    static constexpr int kResultStartImmediately = 1;
    static constexpr int kResultRetractMovePlunge = 2;
    static constexpr int kResultCursorBack = 3;

    static constexpr double kSafeZMin = -999.999;
    static constexpr double kSafeZMax = 999.999;
    // The feed entry's range ends at the path feed maximum in mm/min.
    static double FeedMax();

    // Retract-move-plunge selected, the rapid box showing the stored choice. Without the
    // approach (its macro missing) start immediately is selected and retract cannot be.
    explicit RunFromForm(bool approachAvailable = true);
    // The approach's macro file is there, under any case of its name.
    static bool ResumeMacroFound();

    // Retract-move-plunge shows the stored rapid choice again and enables the box; start
    // immediately stores the box in the axis parameters, then clears and disables it (a
    // diagonal approach has no rapid leg). The cursor choice leaves the box as it is.
    // Retract is ignored without the approach.
    void Select(Choice choice);
    // A click on the box; ignored while it is disabled.
    void SetRapidChecked(bool checked);

    Choice GetChoice() const { return choice; }
    bool IsApproachAvailable() const { return approachAvailable; }
    bool IsRapidChecked() const { return rapidChecked; }
    bool IsRapidEnabled() const { return rapidEnabled; }

    // The operator's OK: the safe Z level and the rapid choice go into the axis parameters and
    // "ParameterTable.txt", the feed into the F register of the active view; texts that are no
    // number read as 0. Answers 1 start immediately, 2 retract-move-plunge, 3 cursor back.
    int Accept(const std::string& safeZText, const std::string& feedText) const;

private:
    Choice choice = kRetractMovePlunge;
    bool rapidChecked = false;
    bool rapidEnabled = true;
    bool approachAvailable = true;
};

} // namespace talvex
