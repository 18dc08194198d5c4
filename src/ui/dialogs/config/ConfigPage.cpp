/*
 * Places a page on the notebook as a named panel with tab traversal and reaches the model through
 * the dialog.
 */
#include "ui/dialogs/config/ConfigPage.h"

#include "ui/dialogs/config/ConfigDialog.h"

namespace talvex {

ConfigPage::ConfigPage(ConfigDialog& dialog, wxWindow* notebook, const char* name)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), dialog_(dialog)
{
}

ConfigModel& ConfigPage::Model() const
{
    return dialog_.Model();
}

} // namespace talvex
