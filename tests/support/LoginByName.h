#pragma once
// A login dialog that logs the named account in with an empty password, or nobody when the
// name is not offered.
#include "core/users/UserManagement.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {

class LoginByName : public LoginPort {
public:
    explicit LoginByName(std::string name) : name_(std::move(name)) {}
    std::optional<LoginAnswer> AskLogin(const std::vector<LoginOffer>& offers, int) override
    {
        for (const LoginOffer& offer : offers)
            if (offer.name == name_)
                return LoginAnswer{offer.position, ""};
        return std::nullopt;
    }

private:
    std::string name_;
};

} // namespace talvex::test
