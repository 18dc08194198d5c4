/*
 * Counts nested suspends so that only the first one turns the input devices off and only the last
 * resume turns them on again.
 */
#include "ui/main/control/ModalGuard.h"

#include "core/Logging.h"
#include "machine/BackEnd.h"

namespace talvex {

void ModalGuard::Suspend()
{
    if (count_++ > 0)
        return;
    if (state_.ActionState == kActionHandwheel) {
        if (BackEnd* backEnd = ActiveBackEnd())
            backEnd->HandwheelJog(false, 0, 0.0, 0.0, true);
        // The ended jog must release the action state, since a new jog starts only from
        // kActionNone.
        state_.ActionState = kActionNone;
    }
    devices_.EnableHotkeys(false);
    devices_.EnableUsbHandwheel(false);
    devices_.ClearKeyFilterMemory();
}

void ModalGuard::Resume()
{
    if (count_ == 0) {
        // A negative count would leave the hotkeys live during the next dialog.
        LogMessage(0x12, "ResumeInputDevices without SuspendInputDevices ignored");
        return;
    }
    if (--count_ > 0)
        return;
    devices_.ClearKeyFilterMemory();
    devices_.EnableHotkeys(true);
    devices_.EnableUsbHandwheel(true);
}

} // namespace talvex
