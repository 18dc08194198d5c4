#pragma once
// "Select Controller Hardware": the detected modules beside the connected ones, with Scan
// Network, Connect, Disconnect, Up, Down and "Demo mode"; "Save" takes the choice into use,
// with the safety test when the primary module is new. The lists and rules live in
// HardwareSelectionModel, taking the choice into use in HardwareApply.
#include "ui/hardware/HardwareSelectionModel.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxStaticText;

namespace talvex {

class HardwareDialog : public wxDialog {
public:
    HardwareDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~HardwareDialog() override;

    // Shows the dialog modally and applies "Save" or restores on Cancel; true only when a
    // usable configuration was applied and written.
    bool RunModal();
    // The applied primary module is another one than at the start.
    bool PrimaryChanged() const { return primaryChanged_; }
    // Identify's fast blinking runs.
    bool IsIdentifying() const { return identifyTimer.IsRunning(); }

    HardwareSelectionModel& Model() { return *model_; }
    wxListBox* DetectedList() const { return detectedList_; }
    wxListBox* ConnectedList() const { return connectedList_; }
    wxStaticText* ScanResult() const { return scanResult_; }
    wxCheckBox* DemoBox() const { return demoBox_; }
    wxButton* ScanButton() const { return scan_; }
    wxButton* IdentifyButton() const { return identify_; }
    wxButton* TestButton() const { return test_; }
    wxButton* UpdateButton() const { return update_; }
    wxButton* RenameButton() const { return rename_; }
    wxButton* ConnectButton() const { return connect_; }
    wxButton* UpButton() const { return up_; }
    wxButton* DownButton() const { return down_; }
    wxButton* DisconnectButton() const { return disconnect_; }

private:
    HardwareSelectionModel::Ports MakePorts();
    // Both list boxes, their selections, the scan result, the buttons and the box from the model.
    void ShowModel();
    void UpdateButtons();
    bool RunSafetyTest();

    void OnDetectedSelect(wxCommandEvent& event);
    void OnConnectedSelect(wxCommandEvent& event);
    void OnScanNetwork(wxCommandEvent& event);
    void OnConnect(wxCommandEvent& event);
    void OnDisconnect(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnDemoMode(wxCommandEvent& event);
    void OnIdentify(wxCommandEvent& event);
    void OnIdentifyTimer(wxTimerEvent& event);
    void OnTest(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);

    wxTimer identifyTimer;
    std::unique_ptr<HardwareSelectionModel> model_;
    bool primaryChanged_ = false;
    wxListBox* detectedList_ = nullptr;
    wxListBox* connectedList_ = nullptr;
    wxStaticText* scanResult_ = nullptr;
    wxCheckBox* demoBox_ = nullptr;
    wxButton* scan_ = nullptr;
    wxButton* identify_ = nullptr;
    wxButton* test_ = nullptr;
    wxButton* update_ = nullptr;
    wxButton* rename_ = nullptr;
    wxButton* connect_ = nullptr;
    wxButton* up_ = nullptr;
    wxButton* down_ = nullptr;
    wxButton* disconnect_ = nullptr;
};

} // namespace talvex
