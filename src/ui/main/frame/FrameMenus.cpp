// The main window's menu bar with its six menus, the status bar, the message lists' popup and
// the three file dialogs. Labels and help texts are catalog keys; ids are allocated by name.
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/main/control/roads/ProgramRoad.h"

#include <algorithm>
#include <array>
#include <string>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

namespace talvex {

namespace {

// Between a status field's border and its text, on either side.
constexpr int kStatusTextMargin = 2;
// The longest span the time field is sized for: three digits of hours.
constexpr std::int64_t kLongestStatusSpan = 999 * 3600 + 59 * 60 + 59;

wxMenuItem* AddItem(wxMenu* menu, const char* id, const char* label, const char* help = "", bool enabled = true)
{
    auto* item = new wxMenuItem(menu, ControlId(id), PageText(label), *help ? PageText(help) : wxString(),
                                wxITEM_NORMAL);
    menu->Append(item);
    if (!enabled)
        item->Enable(false);
    return item;
}

wxFileDialog* FrameFileDialog(wxWindow* parent, const char* title, const wxString& wildcard, long style)
{
    return new wxFileDialog(parent, PageText(title), wxEmptyString, wxEmptyString, wildcard, style,
                            wxDefaultPosition, wxDefaultSize, "wxFileDialog");
}

} // namespace

void Talvex2Frame::BuildMenus()
{
    menuBar = new wxMenuBar();

    fileMenu = new wxMenu(0L);
    menuOpenNcFile = AddItem(fileMenu, "ID_MENU_OPEN_NC_FILE", "Open NC-File...", "open program file");
    menuCreateNcFile = AddItem(fileMenu, "ID_MENU_CREATE_NC_FILE", "Create NC-File", "Create a empty NC-file");
    menuImportDrawing =
        AddItem(fileMenu, "ID_MENU_IMPORT_DRAWING", "Import Drawing", "Import plt,dxf,ai,eps,ps files");
    menuCloseNcFile = AddItem(fileMenu, "ID_MENU_CLOSE_NC_FILE", "Close NC-File");
    fileMenu->AppendSeparator();
    menuImportSettings = AddItem(fileMenu, "ID_MENU_IMPORT_SETTINGS", "Import settings", "load parameter settings");
    menuExportSettings = AddItem(fileMenu, "ID_MENU_EXPORT_SETTINGS", "Export settings", "save parameter settings");
    menuQuit = AddItem(fileMenu, "ID_MENU_QUIT", "Quit\tAlt-F4", "Quit the application");
    menuBar->Append(fileMenu, PageText("&File"));

    configMenu = new wxMenu(0L);
    menuMachine = AddItem(configMenu, "ID_MENU_MACHINE", "Machine...", "configure machine parameters");
    menuOffsets = AddItem(configMenu, "ID_MENU_OFFSETS", "Offsets...", "edit workpiece offsets G54..G59");
    menuTools = AddItem(configMenu, "ID_MENU_TOOLS", "Tools...");
    menuHardware = AddItem(configMenu, "ID_MENU_HARDWARE", "Hardware...", "select controller hardware");
    menuModbus = AddItem(configMenu, "ID_MENU_MODBUS", "MODBUS...", "configure MODBUS devices and registers");
    menuCameras = AddItem(configMenu, "ID_MENU_CAMERAS", "Cameras...", "Show and setup cameras", false);
    menuHotkeys = AddItem(configMenu, "ID_MENU_HOTKEYS", "Hotkeys...");
    menuMacros = AddItem(configMenu, "ID_MENU_MACROS", "Macros...");
    menuUser = AddItem(configMenu, "ID_MENU_USER", "User...", "select User and Rights", false);
    menuLanguage = AddItem(configMenu, "ID_MENU_LANGUAGE", "Language...");
    calibrationMenu = new wxMenu(0L);
    menuCalibPwm = AddItem(calibrationMenu, "ID_MENU_CALIB_PWM", "PWM output");
    menuAxisScale = AddItem(calibrationMenu, "ID_MENU_CALIB_AXIS_SCALE", "Axis Scale");
    menuSpindleMapping = AddItem(calibrationMenu, "ID_MENU_CALIB_SPINDLE_MAPPING", "Spindle mapping", "", false);
    menuCalibration = new wxMenuItem(configMenu, ControlId("ID_MENU_CALIBRATION"), PageText("Calibration"),
                                     wxEmptyString, wxITEM_NORMAL, calibrationMenu);
    configMenu->Append(menuCalibration);
    menuGuiSettings = AddItem(configMenu, "ID_MENU_GUI_SETTINGS", "GUI-Settings");
    menuBar->Append(configMenu, PageText("Configuration"));

    userMenu = new wxMenu(0L);
    menuLogin = AddItem(userMenu, "ID_MENU_LOGIN", "Login...", "Login as User", false);
    menuLogout = AddItem(userMenu, "ID_MENU_LOGOUT", "Logout...", "Logout", false);
    menuBar->Append(userMenu, PageText("User"));

    supportMenu = new wxMenu(0L);
    menuUpdate = AddItem(supportMenu, "ID_MENU_UPDATE", "Update", "Download Update");
    menuSendRequest = AddItem(supportMenu, "ID_MENU_SEND_REQUEST", "Send Request", "Send a support request");
    menuLogfileOptions = AddItem(supportMenu, "ID_MENU_LOGFILE_OPTIONS", "Logfile options...");
    menuBar->Append(supportMenu, PageText("Support"));

    helpMenu = new wxMenu(0L);
    menuUserManual = AddItem(helpMenu, "ID_MENU_USER_MANUAL", "User Manual");
    menuReferenceManual = AddItem(helpMenu, "ID_MENU_REFERENCE_MANUAL", "Reference Manual");
    menuAbout = AddItem(helpMenu, "ID_MENU_ABOUT", "About\tF1", "Show info about this application");
    menuBar->Append(helpMenu, PageText("Help"));

    toolbarMenu = new wxMenu(0L);
    menuShowToolbar = AddItem(toolbarMenu, "ID_MENU_SHOW_TOOLBAR", "Show Toolbar");
    menuBar->Append(toolbarMenu, PageText("Toolbar"));

    SetMenuBar(menuBar);
}

void Talvex2Frame::BuildStatusBar()
{
    statusBar1 = new wxStatusBar(this, ControlId("ID_STATUSBAR1"), wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE,
                                 "ID_STATUSBAR1");
    // The time field holds its longest text in the language and font in use; the texts clip
    // without an ellipsis, and the seconds would go first.
    statusTimeWidth_ = 150;
    for (const std::string& text : ProgramRoad::TimeStatusTexts(kLongestStatusSpan))
        statusTimeWidth_ = std::max(statusTimeWidth_, StatusFieldWidth(wxString::FromUTF8(text)));
    const int styles[5] = {wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL};
    statusBar1->SetFieldsCount(5);
    statusBar1->SetStatusStyles(5, styles);
    FitStatusFields();
    SetStatusBar(statusBar1);
}

int Talvex2Frame::StatusFieldWidth(const wxString& text) const
{
    return statusBar1->GetTextExtent(text).x + 2 * (statusBar1->GetBorderX() + kStatusTextMargin);
}

void Talvex2Frame::FitStatusFields()
{
    // The user, line and modal fields as wide as their texts, the time field as its longest;
    // the file name takes what they leave, and gives way where the bar is too narrow for all.
    std::array<int, 5> widths = {-1, 0, 0, 0, 0};
    for (int field = 1; field < 5; ++field)
        widths[static_cast<std::size_t>(field)] = StatusFieldWidth(statusBar1->GetStatusText(field));
    widths[3] = std::max(widths[3], statusTimeWidth_);
    if (widths == statusFieldWidths_)
        return;
    statusFieldWidths_ = widths;
    statusBar1->SetStatusWidths(5, statusFieldWidths_.data());
}

void Talvex2Frame::BuildFileDialogs()
{
    newFileDialog = FrameFileDialog(this, "New NC-File...", wxFileSelectorDefaultWildcardStr,
                                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // A save-style dialog lets a new name be typed; a typed name of an existing file is asked
    // about, since the finished download replaces that file.
    updateFileDialog =
        FrameFileDialog(this, "Save Updatefile", PageText("*.exe"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

void Talvex2Frame::BuildProgramFileDialog()
{
    programFileDialog = FrameFileDialog(this, "Select NC program file", wxFileSelectorDefaultWildcardStr,
                                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

} // namespace talvex
