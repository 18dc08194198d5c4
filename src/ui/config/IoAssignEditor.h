#pragma once
// The I/O assignment editor as the configuration dialog's "Input/Output" page uses it: one
// editor per action, shown modally once per call. The page gets its editors from a factory the
// dialog's opener hands over, so the page is tested with a scripted editor.
#include "io/IoSignal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace talvex {

class IoAssignEditor {
public:
    static constexpr int kEditMode = 0; // the number is fixed
    static constexpr int kAddMode = 1;  // the number can be changed

    virtual ~IoAssignEditor() = default;

    // Shows the editor with the values; true only on OK with a source chosen, and then the
    // values hold the operator's choice. `freePin` is listed with the free pins although the
    // mapping holds it: the signal's own pin while it stays assigned during an edit (none for
    // an addition). The entered ranges are kept for GetAnalogRange.
    virtual bool EditInputSignal(int mode, int& number, IoPin& pin, std::string& description, bool& inverted,
                                 const IoPin& freePin) = 0;
    // The same for an output, without inversion; the level is shown. In add mode the number
    // can be changed only from 100 up.
    virtual bool EditOutputSignal(int mode, int& number, IoPin& pin, std::string& description,
                                  int safetyLevel) = 0;
    // The editor's type and ranges; a digital signal gets 0.0..1.0 and 0..1.
    virtual void SetAnalogRange(bool analog, double minVal, double maxVal, std::uint32_t minReg,
                                std::uint32_t maxReg) = 0;
    virtual void GetAnalogRange(double& minVal, double& maxVal, std::uint32_t& minReg,
                                std::uint32_t& maxReg) = 0;
    // The type choice is "analog/range".
    virtual bool IsAnalog() = 0;
};

// Null, or an empty factory, counts as an editor the operator cancelled.
using IoAssignEditorFactory = std::function<std::unique_ptr<IoAssignEditor>()>;

} // namespace talvex
