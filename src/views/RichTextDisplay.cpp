/*
 * Puts a styled text control and a separate scroll bar inside a titled box and switches them
 * between an editor and a read-only layout. SetEditMode sets the flag that ApplyLayout and
 * SyncScroller go by, so it runs before any text is set and also decides whether the control
 * accepts changes. Colouring happens on demand: the control asks for styles up to a position, and
 * OnStyleNeeded feeds whole lines to GCodeStyler, carrying the comment state from line to line.
 * Scrolling runs both ways between the text and the bar.
 */
#include "views/RichTextDisplay.h"

#include "core/GuiParameters.h"
#include "core/ProgramConstants.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"
#include "views/GCodeStyler.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>
#include <wx/stc/stc.h>

namespace talvex {
namespace {

wxColour Colour(const Rgb& rgb)
{
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

constexpr int kLineNumberMarginWidth = 50;

} // namespace

MyScroller::MyScroller(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxScrollBar(parent, id, pos, size, wxSB_VERTICAL, wxDefaultValidator, wxASCII_STR(wxScrollBarNameStr))
{
}

RichTextDisplay::RichTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 const wxString& name, bool lexerOn)
    : wxStaticBox(parent, id, wxString::FromUTF8(Translate("G-Code")), pos, size, 0, name), lexerOn_(lexerOn)
{
    // Placed for real by the layout of the read-only mode below.
    text_ = new wxStyledTextCtrl(this, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), 0);
    scroller_ = new MyScroller(this, wxID_ANY, wxPoint(0, 0), wxSize(1, 1));

    SetEditMode(false);
    text_->SetWrapMode(wxSTC_WRAP_NONE);
    text_->SetEdgeMode(wxSTC_EDGE_LINE);
    SetStyles();
    // SetEditMode(false) has just made the control read-only, and a read-only control ignores
    // ClearAll; the lock returns at the end of the constructor.
    text_->SetReadOnly(false);
    text_->ClearAll();

    Bind(wxEVT_SIZE, &RichTextDisplay::OnSize, this);
    text_->Bind(wxEVT_STC_STYLENEEDED, &RichTextDisplay::OnStyleNeeded, this);
    // Focus follows the mouse, so keys reach the text without a click.
    text_->Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
        text_->SetFocus();
        event.Skip();
    });
    // The text can also move by keys or the wheel; this keeps the separate bar in step.
    text_->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& event) {
        SyncScroller();
        event.Skip();
    });
    scroller_->Bind(wxEVT_SCROLL_THUMBTRACK, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_CHANGED, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_LINEUP, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_LINEDOWN, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_PAGEUP, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_PAGEDOWN, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_TOP, &RichTextDisplay::OnScroll, this);
    scroller_->Bind(wxEVT_SCROLL_BOTTOM, &RichTextDisplay::OnScroll, this);
    text_->SetReadOnly(true);
}

void RichTextDisplay::SetStyles()
{
    const GuiParameters& settings = GetGuiParameters();
    text_->SetSelBackground(true, Colour(settings.colours[kSelBackColorN]));
    // The window behind the text; the text area itself is painted by the styles.
    text_->SetBackgroundColour(Colour(settings.colours[kBackColorNorm]));
    const wxFont font(wxFontInfo(settings.fontSize).Family(wxFONTFAMILY_TELETYPE).Bold());
    // Copies the default style over all the others, so it has to come before the loop that sets
    // them one by one.
    text_->StyleClearAll();
    // The container lexer makes the control raise the style-needed event; the null lexer leaves
    // the text in style 0.
    text_->SetLexer(lexerOn_ ? wxSTC_LEX_CONTAINER : wxSTC_LEX_NULL);
    text_->SetSelEOLFilled(true);
    text_->SetSelForeground(true, Colour(settings.colours[kSelForeColor]));
    for (const int style : kStyleSetupOrder) {
        const int source = StyleSettingsIndex(style);
        text_->StyleSetFont(style, font);
        text_->StyleSetForeground(style, Colour(settings.colours[static_cast<std::size_t>(source)]));
        const StyleEmphasis emphasis = EmphasisOfStyleValue(settings.styles[static_cast<std::size_t>(source)]);
        // Without emphasis to apply, the style keeps the bold that came with the font set above.
        if (emphasis.apply) {
            text_->StyleSetItalic(style, emphasis.italic);
            text_->StyleSetBold(style, emphasis.bold);
        }
    }
    // What was coloured by the old rules is styled again when it is shown.
    text_->ClearDocumentStyle();
}

void RichTextDisplay::SetEditMode(bool edit)
{
    editMode_ = edit;
    if (edit) {
        const int margin = GetGuiParameters().marginLineNumbers;
        // Affects only line ends typed from now on; those already in the text stay as they are.
        text_->SetEOLMode(wxSTC_EOL_LF);
        text_->SetMarginType(margin, wxSTC_MARGIN_NUMBER);
        text_->SetMarginWidth(margin, kLineNumberMarginWidth);
        text_->StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour(75, 75, 75));
        text_->StyleSetBackground(wxSTC_STYLE_LINENUMBER, wxColour(220, 220, 220));
        text_->SetUseVerticalScrollBar(true);
        text_->SetUseHorizontalScrollBar(true);
    } else {
        text_->SetMarginWidth(0, 0);
        text_->SetMarginType(0, wxSTC_MARGIN_TEXT);
        text_->SetUseVerticalScrollBar(false);
    }
    // The layout depends on editMode_, which is why the flag is set at the top.
    ApplyLayout();
    text_->Refresh();
    text_->SetReadOnly(!edit);
}

wxString RichTextDisplay::NewProgramHeader()
{
    return wxString::FromUTF8(NewNcFileHeader(static_cast<long long>(std::time(nullptr))));
}

bool RichTextDisplay::LoadForEdit(const wxString& fileName, bool newFile)
{
    SetEditMode(true);
    workingText_.clear();
    bool ok = true;
    if (newFile) {
        workingText_ = NewProgramHeader();
    } else {
        // Binary mode hands the decoder the file's bytes unchanged, line ends included.
        std::ifstream file(fileName.utf8_string(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that did not open also yields no bytes, so is_open tells it from an empty file,
        // which loads normally.
        ok = file.is_open() && !file.bad();
        if (ok) {
            const DecodedText decoded = DecodeText(bytes);
            ok = decoded.ok;
            if (ok)
                workingText_ = wxString::FromUTF8(decoded.text);
        }
    }
    // After a failure workingText_ is still empty, so the previous text does not stay in the
    // editor.
    text_->SetText(workingText_);
    // Otherwise the first undo would take back the load itself.
    text_->EmptyUndoBuffer();
    return ok;
}

void RichTextDisplay::SetTextForEdit(const wxString& text)
{
    SetStyles();
    SetEditMode(true);
    workingText_ = text;
    text_->SetText(workingText_);
}

wxString RichTextDisplay::GetText() const
{
    return text_->GetText();
}

void RichTextDisplay::ApplyLayout()
{
    // The children share the box with its frame and title: they stay inside them.
    int top = 0, other = 0;
    GetBordersForSizer(&top, &other);
    const wxSize client = GetClientSize();
    const int x = other, y = top;
    // The frame is taken off left, right and bottom, the title's border off the top: a client area
    // of 400 by 300 with top 15 and other 5 leaves 390 by 280.
    const int width = client.GetWidth() - 2 * other, height = client.GetHeight() - top - other;
    if (width <= 0 || height <= 0)
        return;
    const int ruler = GetGuiParameters().rulerWidth;
    if (editMode_) {
        // With an inner area of 390 by 280 and a ruler of 20, the text gets 365 by 250. The lower
        // bound of 1 keeps the size positive in a very small box.
        text_->SetSize(x, y, std::max(1, width - ruler - 5), std::max(1, height - ruler - 10));
        scroller_->SetSize(x + width - ruler, y, 1, 1);
        scroller_->Hide();
    } else {
        // In the same area the text is 369 wide and ends at x 374; the bar starts at 375, one
        // pixel further, and takes the full height.
        text_->SetSize(x, y, std::max(1, width - ruler - 1), height);
        scroller_->SetSize(x + width - ruler, y, std::max(1, ruler), height);
        scroller_->Show();
        // Comes after Show, because SyncScroller does nothing while the bar is hidden.
        SyncScroller();
    }
}

void RichTextDisplay::OnSize(wxSizeEvent& event)
{
    ApplyLayout();
    event.Skip();
}

void RichTextDisplay::OnStyleNeeded(wxStyledTextEvent& event)
{
    if (!lexerOn_)
        return;
    // Styling may have stopped in the middle of a line, but StyleLine needs a whole one, so work
    // restarts at the beginning of that line.
    int line = text_->LineFromPosition(text_->GetEndStyled());
    const int lastLine = text_->LineFromPosition(event.GetPosition());
    int state = line > 0 ? text_->GetLineState(line - 1) : GCodeStyler::kNormal;
    std::vector<std::uint8_t> styles;
    for (; line <= lastLine; ++line) {
        // The raw bytes are used because the control counts positions in bytes and StyleLine
        // returns one style per byte; counting characters would shift the colours after any
        // non-ASCII letter.
        const wxCharBuffer bytes = text_->GetLineRaw(line);
        const std::string_view text(bytes.data(), bytes.length());
        state = GCodeStyler::StyleLine(text, state, styles);
        text_->StartStyling(text_->PositionFromLine(line));
        text_->SetStyleBytes(static_cast<int>(styles.size()), reinterpret_cast<char*>(styles.data()));
        // Kept with the line so that a later request can resume from here without restyling the
        // text from the top.
        text_->SetLineState(line, state);
    }
}

void RichTextDisplay::SyncScroller()
{
    if (editMode_ || !scroller_->IsShown())
        return;
    const int lines = text_->GetLineCount();
    const int page = std::max(1, text_->LinesOnScreen());
    // With wrapping off, the bar counts in lines: 200 lines with 40 on screen give a range of 200,
    // a thumb of 40 and a last position of 160. A text of 10 lines gets a range of 40, so the
    // thumb fills the bar and cannot move.
    scroller_->SetScrollbar(text_->GetFirstVisibleLine(), page, std::max(lines, page), page);
}

void RichTextDisplay::OnScroll(wxScrollEvent& event)
{
    // The bar's position is the number of the top line, so every kind of scroll event can share
    // this handler.
    text_->SetFirstVisibleLine(event.GetPosition());
}

} // namespace talvex
