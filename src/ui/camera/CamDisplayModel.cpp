#include "ui/camera/CamDisplayModel.h"

#include "core/Logging.h"

namespace talvex {

bool CamDisplayModel::PressMoveToggle()
{
    // A hand-commanded X/Y move.
    if (!window_.CheckRight(Rights::ActionJog))
        return down_;
    const bool towards = !down_;
    // Only a move that started changes sides: a refused one or a stop must not make the next
    // press move by minus the offset.
    if (window_.MoveToCamera(towards))
        down_ = towards;
    return down_;
}

void CamDisplayModel::PressOffset()
{
    window_.SetOffsetToCamera();
}

void CamDisplayModel::JogPress(int direction)
{
    LogMessage(kLogUserActions | 3, "UserAction: CameraDisplay JogMouseClick");
    if (!window_.CheckRight(Rights::ActionJogZ))
        return;
    jogActive_ = window_.JogStart(kAxisZ, direction >= 0 ? 1 : -1);
}

void CamDisplayModel::JogRelease()
{
    if (!jogActive_)
        return;
    window_.JogStop();
    jogActive_ = false;
}

} // namespace talvex
