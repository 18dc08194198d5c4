#pragma once
// The main window: frame, root panel, notebook and the four pages (Program, Jog/Setup,
// Diagnostics, Custom) with every control, laid out and in their initial state. The controls
// are members named after their window names ("ID_BITMAPBUTTON4" is bitmapButton4, the lamp
// "ID_LED_BITMAPBUTTON23" is ledBitmapButton23); each also carries the window id ControlId gives
// its name. Menus, status bar, toolbar, bindings, the control registry and the back ends are
// added on top of this. GUI thread only.
#include "interp/GCodeParser.h"

#include <array>
#include <string_view>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/timer.h>

class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxFlexGridSizer;
class wxGauge;
class wxListBox;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxSlider;
class wxSpinButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;

namespace talvex {

class GCodeGrafic;
class MessageList;
class MessageMirror;
class PageBuilder;
class TextDisplay;
class wxImagePanel;
class wxLed;

class Talvex2Frame : public wxFrame {
public:
    // Only the parent is used; the frame is created with wxID_ANY and is not shown.
    explicit Talvex2Frame(wxWindow* parent, const wxString& parameterSetFile = wxString(), wxWindowID id = -1);
    ~Talvex2Frame() override;

    // A control by its window name (lamps by the name of their id); null when there is none or
    // it is of another type.
    template <class T = wxWindow>
    T* FindControl(std::string_view name) const
    {
        return dynamic_cast<T*>(FindControlWindow(name));
    }

    // ---- members built before the window ------------------------------------------------
    GCodeParser parser; // the embedded interpreter, built first
    wxMenu messagePopup{0L};
    wxTimer timer1; // main poll; owner, id and interval are set later
    wxTimer timer2; // statistics
    wxImageList pictures64{64, 64, false, 0};

    // ---- frame ----------------------------------------------------------------------------
    wxBoxSizer* frameSizer = nullptr;
    wxPanel* panel1 = nullptr; // root panel
    wxBoxSizer* rootSizer = nullptr;
    wxNotebook* notebook1 = nullptr;
    // The Coordinates grid of each page for its coordinate display: 0 Program, 1 Jog/Setup,
    // 2 Diagnostics, 3 Custom.
    std::array<wxFlexGridSizer*, 4> coordinateGrids{};

    // ---- Program page ---------------------------------------------------------------------
    wxPanel* panel2 = nullptr;
    wxBoxSizer* programSizer = nullptr;
    GCodeGrafic* glCanvas1 = nullptr;
    wxImagePanel* imagePanel1 = nullptr;
    wxBitmapButton *bitmapButton4 = nullptr, *bitmapButton5 = nullptr, *bitmapButton6 = nullptr,
                   *bitmapButton7 = nullptr, *bitmapButton8 = nullptr, *bitmapButton9 = nullptr;
    TextDisplay* listCtrl4 = nullptr;
    wxPanel *panel7 = nullptr, *panel8 = nullptr;
    wxPanel *panel6 = nullptr, *panel11 = nullptr, *panel12 = nullptr;
    wxBitmapButton *bitmapButton13 = nullptr, *bitmapButton11 = nullptr, *bitmapButton12 = nullptr;
    wxBitmapButton *bitmapButton16 = nullptr, *bitmapButton14 = nullptr, *bitmapButton15 = nullptr;
    wxBitmapButton *bitmapButton52 = nullptr, *bitmapButton53 = nullptr, *bitmapButton54 = nullptr;
    wxSlider *slider2 = nullptr, *slider1 = nullptr, *slider3 = nullptr;
    wxCheckBox* checkBox5 = nullptr;
    wxTextCtrl *textCtrl6 = nullptr, *textCtrl1 = nullptr;
    wxBitmapButton *bitmapButton21 = nullptr, *bitmapButton22 = nullptr;
    wxBitmapButton *bitmapButton10 = nullptr, *bitmapButton17 = nullptr;
    wxLed *ledBitmapButton23 = nullptr, *ledBitmapButton18 = nullptr, *ledBitmapButton20 = nullptr,
          *ledBitmapButton1 = nullptr, *ledBitmapButton19 = nullptr;
    wxBitmapButton *bitmapButton23 = nullptr, *bitmapButton18 = nullptr, *bitmapButton20 = nullptr,
                   *bitmapButton1 = nullptr, *bitmapButton19 = nullptr;
    wxBitmapButton *bitmapButton58 = nullptr, *bitmapButton57 = nullptr, *bitmapButton56 = nullptr;
    wxBitmapButton *bitmapButton64 = nullptr, *bitmapButton63 = nullptr, *bitmapButton25 = nullptr,
                   *bitmapButton24 = nullptr, *bitmapButton33 = nullptr;
    wxBitmapButton *bitmapButton2 = nullptr, *bitmapButton3 = nullptr;
    std::array<wxBitmapButton*, 7> offsetButtons{}; // ID_BITMAPBUTTON26 (G53) to ID_BITMAPBUTTON32 (G59)
    wxLed *ledStaticText20 = nullptr, *ledStaticText21 = nullptr;
    wxStaticText *staticText20 = nullptr, *staticText21 = nullptr;
    wxBitmapButton* bitmapButton62 = nullptr; // power off
    wxStaticBitmap* staticBitmap2 = nullptr;
    MessageList* listCtrl2 = nullptr;

    // ---- Jog/Setup page -------------------------------------------------------------------
    wxPanel* panel3 = nullptr;
    wxBoxSizer* jogSizer = nullptr;
    wxBitmapButton *xDownYUp = nullptr, *jogYUp = nullptr, *xUpYUp = nullptr, *jogXDown = nullptr,
                   *jogXUp = nullptr, *xDownYDown = nullptr, *jogYDown = nullptr, *xUpYDown = nullptr;
    wxBitmapButton *jogZUp = nullptr, *jogACcw = nullptr, *jogBCcw = nullptr, *jogCCcw = nullptr,
                   *jogWUp = nullptr;
    wxBitmapButton *jogZDown = nullptr, *jogACw = nullptr, *jogBCw = nullptr, *jogCCw = nullptr,
                   *jogWDown = nullptr;
    wxBitmapButton *jogVUp = nullptr, *jogUDown = nullptr, *jogUUp = nullptr, *jogVDown = nullptr;
    wxStaticBitmap* staticBitmap6 = nullptr;
    wxStaticText *staticText2 = nullptr, *staticText13 = nullptr, *staticText12 = nullptr,
                 *staticText3 = nullptr, *staticText24 = nullptr, *staticText25 = nullptr;
    wxStaticText *staticText5 = nullptr, *staticText4 = nullptr, *staticText15 = nullptr;
    wxListBox *listBox1 = nullptr, *listBox2 = nullptr;
    wxCheckBox *checkBox4 = nullptr, *checkBox3 = nullptr;
    wxTextCtrl *textCtrl5 = nullptr, *textCtrl7 = nullptr;
    wxSpinButton* spinButton1 = nullptr;
    wxButton* button1 = nullptr;
    wxLed *ledBitmapButton51 = nullptr, *ledBitmapButton47 = nullptr, *ledBitmapButton48 = nullptr,
          *ledBitmapButton49 = nullptr, *ledBitmapButton50 = nullptr;
    wxBitmapButton *bitmapButton51 = nullptr, *bitmapButton47 = nullptr, *bitmapButton45 = nullptr,
                   *bitmapButton48 = nullptr, *bitmapButton44 = nullptr, *bitmapButton49 = nullptr,
                   *bitmapButton46 = nullptr, *bitmapButton50 = nullptr, *bitmapButton55 = nullptr;
    wxBitmapButton *bitmapButton59 = nullptr, *bitmapButton60 = nullptr, *bitmapButton61 = nullptr;
    wxBitmapButton *bitmapButton37 = nullptr, *bitmapButton34 = nullptr;
    wxTextCtrl* textCtrl8 = nullptr;
    wxToggleButton *toggleButton4 = nullptr, *toggleButton5 = nullptr;
    wxChoice *choice5 = nullptr, *choice2 = nullptr;
    wxPanel *panel9 = nullptr, *panel10 = nullptr;
    wxLed *ledStaticText18 = nullptr, *ledStaticText19 = nullptr;
    wxStaticText *staticText18 = nullptr, *staticText19 = nullptr;
    wxCheckBox* checkBox1 = nullptr;
    wxStaticBitmap *staticBitmap1 = nullptr, *staticBitmap5 = nullptr;
    MessageMirror* listCtrl3 = nullptr;

    // ---- Diagnostics page -----------------------------------------------------------------
    wxPanel* panel5 = nullptr;
    wxBoxSizer* diagnosticsSizer = nullptr;
    wxCheckListBox *checkListBox2 = nullptr, *checkListBox1 = nullptr; // inputs, outputs
    wxStaticText *staticText1 = nullptr, *staticText10 = nullptr, *staticText11 = nullptr;
    wxTextCtrl *textCtrl2 = nullptr, *textCtrl3 = nullptr, *textCtrl4 = nullptr;
    wxBitmapButton *bitmapButton40 = nullptr, *bitmapButton41 = nullptr;
    wxPanel* panel14 = nullptr;
    wxStaticText *staticText6 = nullptr, *staticText14 = nullptr, *staticText16 = nullptr,
                 *staticText17 = nullptr;
    wxBitmapButton *bitmapButton39 = nullptr, *bitmapButton36 = nullptr;
    wxChoice* choice3 = nullptr;
    wxStaticText* staticText9 = nullptr;
    wxGauge* gauge1 = nullptr;
    wxLed *ledStaticText7 = nullptr, *ledStaticText8 = nullptr;
    wxStaticText *staticText7 = nullptr, *staticText8 = nullptr;
    wxCheckBox* checkBox2 = nullptr;
    wxStaticBitmap *staticBitmap4 = nullptr, *staticBitmap3 = nullptr;
    MessageMirror* listCtrl1 = nullptr;

    // ---- Custom page ----------------------------------------------------------------------
    wxPanel* panel4 = nullptr;
    wxBoxSizer* customSizer = nullptr;
    wxListCtrl* listCtrl5 = nullptr; // user macros
    wxBitmapButton *bitmapButton42 = nullptr, *bitmapButton43 = nullptr;
    wxPanel* panel13 = nullptr;
    wxBitmapButton *bitmapButton38 = nullptr, *bitmapButton35 = nullptr;
    wxChoice* choice4 = nullptr;
    wxLed *ledStaticText23 = nullptr, *ledStaticText22 = nullptr;
    wxStaticText *staticText23 = nullptr, *staticText22 = nullptr;
    wxStaticBitmap* staticBitmap8 = nullptr;
    MessageMirror* listCtrl6 = nullptr;

private:
    wxWindow* FindControlWindow(std::string_view name) const;

    void BuildProgramPage(PageBuilder& page);
    void BuildJogPage(PageBuilder& page);
    void BuildDiagnosticsPage(PageBuilder& page);
    void BuildCustomPage(PageBuilder& page);
    void AssembleNotebook();
};

} // namespace talvex
