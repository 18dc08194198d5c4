#pragma once
// The video-property rows of the camera setup dialog without their controls: which row a
// property's kind gets, which row a control belongs to, and what its controls send and show.
#include <vector>

namespace talvex {

enum class CamRowKind : int { None, Slider, Check };

struct CamPropertyRow {
    int property = 0;
    int defaultValue = 0;
    CamRowKind kind = CamRowKind::None;
    int valueControl = 0;  // the slider's or the check box's id
    int defaultButton = 0; // the "Default Value" or "Default" button's id
};

class CamPropertyRows {
public:
    // Kinds 1 and 3 give a slider row, 2 a check-box row, any other kind none.
    static CamRowKind KindFor(int kind);
    // What a check box sends, and whether a check row's default shows it on.
    static int CheckValue(bool on) { return on ? 1 : 0; }
    static bool CheckOn(int value) { return value != 0; }

    // False (nothing added) for a row of kind None.
    bool Add(const CamPropertyRow& row);
    // The index of the first row whose value control or default button has the id; -1 for none.
    int Find(int controlId) const;
    void Clear() { rows_.clear(); }
    const std::vector<CamPropertyRow>& Rows() const { return rows_; }

private:
    std::vector<CamPropertyRow> rows_;
};

} // namespace talvex
