#pragma once
// The safety test apart from its window: one phase waits until the first module's emergency
// stop input has shown the wanted state (pressed or released) on four polls in a row; an
// operator of rank Administrator or above may pass a machine with a redundant safety circuit
// with the password of the account. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvex {

class IoModule;
class IoModuleBase;
class UserManagement;

class EstopTestModel {
public:
    static constexpr int kMaxOverrideTries = 5;

    struct Ports {
        // A forced keep-alive, so the next status reply is fresh; its result is not used.
        std::function<void(std::uint32_t moduleId)> keepAlive;
        // The module's 24 input bits; false when the driver refuses.
        std::function<bool(std::uint32_t moduleId, std::uint32_t& inputs)> getInputs;
        // The logged-in user: level, name and whether the typed text opens the account.
        std::function<int()> userLevel;
        std::function<std::string()> userName;
        std::function<bool(std::string_view typed)> verifyPassword;
    };

    EstopTestModel(Ports ports, int redundantCircuit);
    // The user ports over the account manager: the logged-in user's level and name, and a
    // password check that an account without a password never passes.
    static void BindUsers(Ports& ports, const UserManagement& users);

    // A phase waiting for the button pressed (true) or released (false) on the given first
    // module (none, or one without a pin model: the polls do nothing). The count starts from 0.
    void StartPhase(bool press, const IoModule* module);
    // One poll; true when the phase has passed.
    bool Poll();
    int MatchCount() const { return count_; }
    bool Pressing() const { return press_; }
    std::string Prompt() const { return PromptText(press_); }
    static std::string PromptText(bool press);

    // The "Machine has redundant safety circuit" box.
    bool RedundantBoxEnabled() const { return redundantCircuit_ != 0; }
    bool RedundantTicked() const { return ticked_; }
    void SetRedundantTicked(bool ticked);
    bool PasswordFieldEnabled() const;
    // Enter in the password field: true when the override is accepted; a refusal counts as a
    // try. Every try is logged.
    bool TryOverride(const std::string& typed);
    int WrongTries() const { return wrongTries_; }
    static const char* RefusalText() { return "Password not accepted or safety circuit\nis not configured correctly"; }

private:
    Ports ports_;
    int redundantCircuit_ = 0;
    bool press_ = true;
    const IoModuleBase* module_ = nullptr;
    int count_ = 0;
    bool ticked_ = false;
    int wrongTries_ = 0;
};

} // namespace talvex
