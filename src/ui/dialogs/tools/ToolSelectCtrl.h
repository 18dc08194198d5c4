#pragma once
// The tool list of the tool change and of the tool selection: the "no tool" row above the tool
// table, opened on the machine's current tool. One list in two layouts: the tool change's
// (ToolSelectCtrl, widths in dialog units) and the selection's (SelToolListCtrl, in pixels).
// The list keeps track of the row taken as selected itself; its owner sets the image list.
#include "ui/tools/ToolSelectModel.h"

#include <wx/listctrl.h>

namespace talvex {

class ToolSelectCtrl : public wxListCtrl {
public:
    ToolSelectCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_SINGLE_SEL,
                   const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);
    ~ToolSelectCtrl() override;

    // The tool number and place of the selected row; false, with both left alone, without one.
    bool GetSelection(int& number, int& place) const { return model_.GetSelection(number, place); }
    int SelectedRow() const { return model_.SelectedRow(); }

protected:
    enum class Widths { DialogUnits, Pixels };
    ToolSelectCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   const wxValidator& validator, const wxString& name, Widths widths);

private:
    // Columns and rows anew; the row taken as selected is highlighted and scrolled into view.
    void Fill();
    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);

    Widths widths_;
    ToolSelectModel model_;
};

class SelToolListCtrl : public ToolSelectCtrl {
public:
    SelToolListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxLC_REPORT | wxLC_SINGLE_SEL,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListCtrlNameStr);

    bool GetSelectedTool(int& number, int& place) const { return GetSelection(number, place); }
};

} // namespace talvex
