/*
 * Decides poll by poll whether the emergency stop button has reached the wanted state, and whether
 * a password may stand in for that proof. The owner fills the ports, begins a phase with
 * StartPhase and calls Poll until it returns true. TryOverride is a separate road with its own
 * counter of refusals, which a new phase does not reset. The input bits and the account data come
 * in through the ports.
 */
#include "ui/hardware/EstopTestModel.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "io/IoModule.h"

#include <utility>

namespace talvex {

EstopTestModel::EstopTestModel(Ports ports, int redundantCircuit)
    : ports_(std::move(ports)), redundantCircuit_(redundantCircuit)
{
}

void EstopTestModel::BindUsers(Ports& ports, const UserManagement& users)
{
    // The lambdas hold `users` by reference, so it must outlive the ports. The user id is looked
    // up at each call, so a change of login takes effect at once.
    ports.userLevel = [&users] { return users.GetCurrentUserLevel(); };
    ports.userName = [&users] { return users.GetUserName(users.GetCurrentUserId()); };
    ports.verifyPassword = [&users](std::string_view typed) {
        const int id = users.GetCurrentUserId();
        return !users.HasNoPassword(id) && users.VerifyPassword(id, typed);
    };
}

void EstopTestModel::StartPhase(bool press, const IoModule* module)
{
    press_ = press;
    module_ = dynamic_cast<const IoModuleBase*>(module);
    count_ = 0;
}

std::string EstopTestModel::PromptText(bool press)
{
    return FormatTranslated("Please %s the emergency stop button at the machine",
                            Translate(press ? "PRESS" : "RELEASE").c_str());
}

bool EstopTestModel::Poll()
{
    if (module_ == nullptr)
        return false;
    const std::uint32_t id = module_->GetModuleId();
    ports_.keepAlive(id);
    std::uint32_t inputs = 0;
    if (!ports_.getInputs(id, inputs))
        return false;
    // The module's class is its type; asking the type again would query the driver.
    const int pin = dynamic_cast<const NetWix2Module*>(module_) != nullptr ? 20 : 11;
    const int bit = module_->InputBit(pin);
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such a pin
    // ends the poll.
    if (bit < 0 || bit > 31)
        return false;
    // The input is 0 while the button is pressed.
    const bool pressed = ((inputs >> bit) & 1u) == 0;
    // One poll in the other state starts the count again: match, match, miss and then four matches
    // pass on the seventh poll.
    count_ = pressed == press_ ? count_ + 1 : 0;
    return count_ > 3;
}

void EstopTestModel::SetRedundantTicked(bool ticked)
{
    if (RedundantBoxEnabled())
        ticked_ = ticked;
}

bool EstopTestModel::PasswordFieldEnabled() const
{
    const int level = ports_.userLevel();
    return RedundantBoxEnabled() && ticked_ && level >= kLevelSuperuser && level <= kLevelAdministrator &&
           wrongTries_ < kMaxOverrideTries;
}

bool EstopTestModel::TryOverride(const std::string& typed)
{
    // The gate the window shows also guards the call itself, so five refusals end the override for
    // this object.
    if (!PasswordFieldEnabled())
        return false;
    const std::string user = ports_.userName();
    if (ports_.verifyPassword(typed)) {
        LogMessage(kLogAlways | kLogUserActions | 3, "Safety test passed by override of user %s", user.c_str());
        return true;
    }
    ++wrongTries_;
    LogMessage(kLogAlways | kLogUserActions | 2, "Safety test override refused for user %s (try %d)", user.c_str(),
               wrongTries_);
    return false;
}

} // namespace talvex
