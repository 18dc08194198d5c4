#pragma once
// The hardware selection dialog apart from its window: the detected and connected module
// lists, their selections, whether the connected list is a usable configuration, the button
// states and the moves between and within the lists. The driver and the alias cache are
// reached through ports, so the lists can be built from module records given as tables.
// GUI thread only.
#include "driver/DriverRecords.h"
#include "io/MacAddress.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

class HardwareSelectionModel {
public:
    // One configured module: its record, or only its MAC when the record cannot be read.
    struct Configured {
        std::optional<ModuleInfoRecord> record;
        MacBytes mac{};
    };
    struct Ports {
        // Records of the free and down modules on the network; unreadable ones are left out.
        std::function<std::vector<ModuleInfoRecord>()> scan;
        // Closes the link of an open module.
        std::function<void(std::uint32_t moduleId)> closeModule;
        // Alias cache: the alias (empty when none), storing one, the list text of a module.
        std::function<std::string(const ModuleInfoRecord&)> alias;
        std::function<void(const ModuleInfoRecord&, const std::string&)> setAlias;
        std::function<std::string(const ModuleInfoRecord&)> description;
        // Side questions: a message with OK, a question with OK and Cancel, the name prompt
        // (no value on Cancel).
        std::function<void(const std::string& text, const std::string& caption)> message;
        std::function<bool(const std::string& text, const std::string& caption)> confirm;
        std::function<std::optional<std::string>(const std::string& label)> askName;
    };
    struct Buttons {
        bool identify = false, test = false, update = false, rename = false, connect = false;
        bool up = false, down = false, disconnect = false;
        bool demoEnabled = false;
    };

    // Loads the configured modules and scans the network.
    HardwareSelectionModel(const std::vector<Configured>& configured, Ports ports);

    // Rebuilds the detected list; true when it is then empty (the view may show the
    // network notice).
    bool ScanNetwork();

    void SelectDetected(int index);
    void SelectConnected(int index);
    void Connect();
    void Disconnect();
    void Up();
    void Down();
    // "Rename": the selected module of either list gets the text `ask` answers for its alias
    // (none on Cancel; an empty text keeps the alias), and its item shows the stored alias.
    void Rename(const std::function<std::optional<std::string>(const std::string& oldAlias)>& ask);

    const std::vector<ModuleInfoRecord>& DetectedModules() const { return detected_; }
    const std::vector<ModuleInfoRecord>& ConnectedModules() const { return connected_; }
    const std::vector<std::string>& DetectedItems() const { return detectedItems_; }
    const std::vector<std::string>& ConnectedItems() const { return connectedItems_; }
    bool DetectedListEnabled() const { return detectedEnabled_; }
    const std::string& ScanResult() const { return scanResult_; }
    int DetectedSel() const { return detectedSel_; }
    int ConnectedSel() const { return connectedSel_; }
    bool ConfigValid() const { return configValid_; }
    bool ConfigValidAtStart() const { return configValidAtStart_; }
    const MacAddress& PrimaryMacAtStart() const { return primaryMacAtStart_; }
    int PrimaryTypeAtStart() const { return primaryTypeAtStart_; }
    // "Demo mode": the box is checked whenever it is disabled; the view keeps the operator's
    // mark otherwise.
    bool DemoChecked() const { return demoChecked_; }
    void SetDemoChecked(bool checked);
    Buttons ButtonStates() const;

    // Text of a connected entry; false for a problem entry.
    bool ConnectedEntryText(const ModuleInfoRecord& record, std::string& text) const;
    static int IndexByMac(const std::vector<ModuleInfoRecord>& list, const ModuleInfoRecord& record);
    static bool HasSameName(const std::vector<ModuleInfoRecord>& list, const ModuleInfoRecord& record);
    bool PrimaryIsAxisController() const;
    bool TopMayChange() const;

private:
    void LoadConnectedList(const std::vector<Configured>& configured);
    void UpdateDemoState();
    void RemoveProblemEntries();
    void SwapConnected(int a, int b);

    Ports ports_;
    std::vector<ModuleInfoRecord> detected_;
    std::vector<ModuleInfoRecord> connected_;
    std::vector<std::string> detectedItems_;
    std::vector<std::string> connectedItems_;
    bool detectedEnabled_ = true;
    std::string scanResult_;
    int detectedSel_ = -1;
    int connectedSel_ = -1;
    bool configValid_ = false;
    bool configValidAtStart_ = false;
    bool demoChecked_ = true;
    MacAddress primaryMacAtStart_;
    int primaryTypeAtStart_ = 0;
};

} // namespace talvex
