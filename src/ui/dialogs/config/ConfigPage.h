#pragma once
// One page of the machine configuration dialog: a panel on the dialog's notebook. The dialog
// asks every page, in page order, to load its controls when it opens and to store them when it
// saves; it tells every page when the operator picked another machine kind and when the working
// axis map was rebuilt; and it lets a page refuse "Save". The dialog itself marks a change when
// the operator changes a control (ConfigDialog): a page neither marks nor clears it for that.
#include <wx/panel.h>

namespace talvex {

class ConfigDialog;
class ConfigModel;

class ConfigPage : public wxPanel {
public:
    // `name` is the panel's window name ("ID_PANEL2" ...).
    ConfigPage(ConfigDialog& dialog, wxWindow* notebook, const char* name);

    // The controls from the model: the machine settings and the working copies. Loading writes
    // with ChangeValue, SetSelection and SetValue, which send no event, so it changes nothing.
    virtual void Load() {}
    // The controls into the machine settings and the working copies (numbers through
    // ConfigDialog::ReadNumberField); the model commits after the last page.
    virtual void Store() {}
    // The operator picked another machine kind (ConfigModel::Kind).
    virtual void KindChanged() {}
    // The working axis map was rebuilt (ConfigModel::Map).
    virtual void MapChanged() {}
    // False refuses "Save": the page has told the operator why, and the dialog shows the page.
    virtual bool CanSave() { return true; }

protected:
    ConfigDialog& Dialog() const { return dialog_; }
    ConfigModel& Model() const;

private:
    ConfigDialog& dialog_;
};

} // namespace talvex
