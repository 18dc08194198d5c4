#pragma once
// The styled G-code text control: a framed box titled "G-Code" holding a styled text control that
// colours the program dialect (GCodeStyler) in the look of the GUI settings, and a separate
// vertical scroll bar for the read-only layout. Editors of programs and macro files and the
// colour preview of the GUI settings use it. GUI thread only.
#include <string>
#include <wx/scrolbar.h>
#include <wx/statbox.h>

class wxStyledTextCtrl;
class wxStyledTextEvent;

namespace talvex {

// The separate scroll bar of the read-only layout; it scrolls the text.
class MyScroller : public wxScrollBar {
public:
    MyScroller(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
};

class RichTextDisplay : public wxStaticBox {
public:
    // Empty and read-only after construction. With lexerOn the text is coloured as G-code,
    // otherwise everything is shown in the default style.
    RichTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    const wxString& name, bool lexerOn);

    // Applies the font, the colours and the 24 styles of the GUI settings.
    void SetStyles();
    // Editor layout (line numbers, own scroll bars, editable) or read-only layout.
    void SetEditMode(bool edit);
    // Editor layout, then the file's text (decoded from its bytes), or for a new file the header
    // of a new program. False when the file cannot be read or decoded: the editor is then empty.
    bool LoadForEdit(const wxString& fileName, bool newFile);
    // SetStyles, the editor layout, then the text.
    void SetTextForEdit(const wxString& text);
    wxString GetText() const;

    bool IsEditMode() const { return editMode_; }
    bool IsLexerOn() const { return lexerOn_; }
    wxStyledTextCtrl* GetTextControl() const { return text_; }
    MyScroller* GetScroller() const { return scroller_; }

    // The first lines of a new program: its creator and the time, then the start mark "%".
    static wxString NewProgramHeader();

private:
    void ApplyLayout();
    void OnSize(wxSizeEvent& event);
    void OnStyleNeeded(wxStyledTextEvent& event);
    void OnScroll(wxScrollEvent& event);
    void SyncScroller();

    wxStyledTextCtrl* text_ = nullptr;
    MyScroller* scroller_ = nullptr;
    bool editMode_ = false;
    bool lexerOn_ = false;
    wxString workingText_;
};

} // namespace talvex
