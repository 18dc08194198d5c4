#pragma once
// The loaded program as a list with one row per line: row i shows line i + 1 of the program text
// store. The list is virtual: rows are read from the store when they are drawn, so a program of
// millions of lines costs one row count. It marks the selected line (the line being executed or
// the one the operator picked), the line a stopped run stands at in black on yellow (so that a
// line picked after the stop is not taken for it) and, after a failed check, the error line in
// black on red.
// GUI thread only. The store is not owned: it must outlive its attachment (SetText with null
// before the store goes), and it may grow meanwhile (files loaded by a running program).
#include <functional>
#include <utility>
#include <wx/listctrl.h>

namespace talvex {

class TextControl;

class TextDisplay : public wxListView {
public:
    enum Mode : int { kModeNormal = 0, kModeRunning = 1, kModeError = 2 };

    // The report, virtual, no-header and single-selection styles are always added.
    TextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = wxASCII_STR(wxListCtrlNameStr));
    ~TextDisplay() override;

    // Shows the store from its first line (null: nothing). Rows are the lines of the store's
    // first file; the column holds the longest line whole and fills the list.
    void SetText(const TextControl* text);
    // Selects that line's row and scrolls it into view. Line 0, a line no file holds and a line
    // beyond the rows (a line of a sub-program file) leave the selection as it is.
    void SelectLine(int line);
    // The selected line, 0 when none.
    int GetSelectedLine() const { return selectedLine_; }
    // 0 normal, 1 program running: both clear the error mark; 2 keeps it. Selects the selected
    // line again.
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    // Mode 2 and the error mark on that line; column and length are kept, the whole row is marked.
    void SetErrorMark(int line, int column, int length);
    int GetErrorLine() const { return errorLine_; }
    int GetErrorColumn() const { return errorColumn_; }
    int GetErrorLength() const { return errorLength_; }
    // Where the line a stopped run stands at comes from (0: none), read whenever a row is drawn.
    void SetStopLineSource(std::function<int()> source) { stopLine_ = std::move(source); }
    // Number of lines of the file of the selected line; 0 without a store.
    int GetItemCountOfRange() const;

    // The text of line item + 1 (bytes that are not UTF-8 shown as Latin-1); the column is ignored.
    wxString OnGetItemText(long item, long column) const override;
    // The error look for the error line, the stop look for the stop line, else the list's own.
    wxItemAttr* OnGetItemAttr(long item) const override;

    // Widest column, in pixels, whatever the longest line.
    static constexpr int kMaxColumnWidth = 100000;

private:
    void Reset();
    void OnItemSelected(wxListEvent& event);
    int ColumnWidth() const;

    const TextControl* text_ = nullptr;
    int mode_ = kModeNormal;
    int selectedLine_ = 0;
    int firstLine_ = 0, lastLine_ = 0; // the file of the selected line
    int errorColumn_ = 0;
    int errorLength_ = 0;
    int errorLine_ = 0;
    int textWidth_ = 0; // the longest line's
    std::function<int()> stopLine_;
    mutable wxItemAttr errorAttr_;
    mutable wxItemAttr stopAttr_;
};

} // namespace talvex
