/*
 * Keeps the rows that have a control, in the order added, and leads a control id back to its row's
 * index.
 */
#include "ui/camera/CamPropertyRows.h"

namespace talvex {

CamRowKind CamPropertyRows::KindFor(int kind)
{
    switch (kind) {
    case 1:
    case 3:
        return CamRowKind::Slider;
    case 2:
        return CamRowKind::Check;
    default:
        return CamRowKind::None;
    }
}

bool CamPropertyRows::Add(const CamPropertyRow& row)
{
    if (row.kind == CamRowKind::None)
        return false;
    rows_.push_back(row);
    return true;
}

int CamPropertyRows::Find(int controlId) const
{
    // Ids left unset are 0, so a search for 0 can hit such a row.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].valueControl == controlId || rows_[i].defaultButton == controlId)
            return static_cast<int>(i);
    return -1;
}

} // namespace talvex
