#pragma once
// A toolkit choice as the list of an axis-letter choice (AxisChoiceEntry): the entry binds it and
// keeps its items in letter order.
#include "machine/AxisMap.h"

class wxChoice;

namespace talvex {

class WxAxisChoice : public AxisChoiceControl {
public:
    explicit WxAxisChoice(wxChoice* choice) : choice_(choice) {}

    wxChoice* Choice() const { return choice_; }

    void Clear() override;
    int GetCount() const override;
    void Insert(const std::string& text, int position) override;
    void Delete(int position) override;
    int GetSelection() const override;
    void SetSelection(int position) override;
    std::string GetString(int position) const override;

private:
    wxChoice* choice_; // owned by its window
};

} // namespace talvex
