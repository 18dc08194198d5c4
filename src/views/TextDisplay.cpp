#include "views/TextDisplay.h"

#include "interp/TextControl.h"
#include "views/DisplayText.h"

#include <algorithm>

namespace talvex {
namespace {

constexpr long kTextDisplayStyle = wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxLC_SINGLE_SEL;
// The list draws a row's text inside its column with a margin at either end.
constexpr int kColumnMargin = 24;

} // namespace

TextDisplay::TextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxValidator& validator, const wxString& name)
    : wxListView(parent, id, pos, size, style | kTextDisplayStyle, validator, name)
{
    Reset();
    errorAttr_.SetTextColour(*wxBLACK);
    errorAttr_.SetBackgroundColour(*wxRED);
    stopAttr_.SetTextColour(*wxBLACK);
    stopAttr_.SetBackgroundColour(*wxYELLOW);
    Bind(wxEVT_LIST_ITEM_SELECTED, &TextDisplay::OnItemSelected, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (GetColumnCount() > 0)
            SetColumnWidth(0, ColumnWidth());
        event.Skip();
    });
}

int TextDisplay::ColumnWidth() const
{
    // Short lines still fill the list, so a selected row is marked across it.
    return std::max(textWidth_, GetClientSize().x);
}

TextDisplay::~TextDisplay()
{
    text_ = nullptr;
}

void TextDisplay::Reset()
{
    text_ = nullptr;
    mode_ = kModeNormal;
    selectedLine_ = 0;
    firstLine_ = 0;
    lastLine_ = 0;
    errorColumn_ = 0;
    errorLength_ = 0;
    errorLine_ = 0;
    textWidth_ = 0;
    ClearAll();
}

void TextDisplay::SetText(const TextControl* text)
{
    Reset();
    if (text == nullptr) {
        SetItemCount(0);
        firstLine_ = 1;
        lastLine_ = 0;
        return;
    }
    text_ = text;
    // Lines are not measured one by one (a program may have millions): each character counts
    // as wide as the widest a program line is likely to hold.
    int perCharacter = 0;
    for (const char* widest : {"W", "M", "%", "@", "0"})
        perCharacter = std::max(perCharacter, GetTextExtent(widest).x);
    const long long width = static_cast<long long>(text->GetMaxLineLength()) * perCharacter + kColumnMargin;
    textWidth_ = static_cast<int>(std::min<long long>(width, kMaxColumnWidth));
    AppendColumn(wxString(), wxLIST_FORMAT_LEFT, ColumnWidth());
    text->GetFileRange(1, firstLine_, lastLine_);
    SetItemCount(lastLine_ - firstLine_ + 1);
    SelectLine(1);
}

void TextDisplay::SelectLine(int line)
{
    if (text_ == nullptr)
        return;
    int first = firstLine_, last = lastLine_;
    if ((line < first || line > last) && !text_->GetFileRange(line, first, last))
        return;
    if (line < 1 || line > GetItemCount())
        return; // no row shows it
    // One row is picked: a single-selection list takes a row off only while it is the focused
    // one, so rows picked before a click moved the focus would stay marked.
    if (GetSelectedItemCount() != 1 || !IsSelected(line - 1))
        SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    selectedLine_ = line;
    firstLine_ = first;
    lastLine_ = last;
    Select(line - 1, true);
    EnsureVisible(line - 1);
}

void TextDisplay::SetMode(int mode)
{
    mode_ = mode;
    if (mode != kModeError) {
        errorLine_ = 0;
        errorColumn_ = 0;
        errorLength_ = 0;
        Refresh();
    }
    SelectLine(selectedLine_);
}

void TextDisplay::SetErrorMark(int line, int column, int length)
{
    SetMode(kModeError);
    errorLength_ = length;
    errorColumn_ = column;
    errorLine_ = line;
    Refresh();
}

int TextDisplay::GetItemCountOfRange() const
{
    return text_ != nullptr ? lastLine_ - firstLine_ + 1 : 0;
}

wxString TextDisplay::OnGetItemText(long item, long) const
{
    if (text_ == nullptr || item < 0 || item >= GetItemCount())
        return {};
    const char* line = text_->GetLine(static_cast<int>(item) + 1);
    return line != nullptr ? DisplayString(line) : wxString();
}

wxItemAttr* TextDisplay::OnGetItemAttr(long item) const
{
    if (errorLine_ > 0 && item + 1 == errorLine_)
        return &errorAttr_;
    const int stopLine = stopLine_ ? stopLine_() : 0;
    return stopLine > 0 && item + 1 == stopLine ? &stopAttr_ : nullptr;
}

void TextDisplay::OnItemSelected(wxListEvent& event)
{
    // The operator picked a row: the line to start from.
    if (text_ != nullptr && event.GetIndex() >= 0)
        selectedLine_ = static_cast<int>(event.GetIndex()) + 1;
    event.Skip();
}

} // namespace talvex
