#pragma once
// "Milling Wizards": a grid of picture buttons with a label under each, one per wizard. It is a
// form without function yet: a press changes nothing and only Cancel or the close box end it.
// Nothing opens it.
#include <wx/dialog.h>

#include <array>
#include <string>

class wxBitmapButton;
class wxStaticText;

namespace talvex {

class MillWizards : public wxDialog {
public:
    static constexpr int kWizardCount = 8;

    // Position and size are not used: the form takes the size of its contents, centred.
    MillWizards(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~MillWizards() override;

    // The wizards' pictures are read below the resources; a missing one leaves its button empty.
    static std::string PictureFile(const std::string& name);

    const std::array<wxBitmapButton*, kWizardCount>& Buttons() const { return buttons_; }
    const std::array<wxStaticText*, kWizardCount>& Labels() const { return labels_; }

private:
    void OnFaceMilling(wxCommandEvent& event);
    void OnCirclePocket(wxCommandEvent& event);

    std::array<wxBitmapButton*, kWizardCount> buttons_{};
    std::array<wxStaticText*, kWizardCount> labels_{};
};

} // namespace talvex
