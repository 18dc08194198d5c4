/*
 * Makes and tests the password fields of user accounts with the yescrypt method of libcrypt.
 * ClassifyPasswordField() sorts a field first, and PasswordMatches() hashes typed text only when
 * the field is a usable hash. Both hashing paths work on a copy of the text and in a CryptState,
 * and wipe both afterwards.
 */
#include "core/users/PasswordHash.h"

#include <algorithm>
#include <crypt.h>
#include <cstring>
#include <memory>

namespace talvex {

namespace {

// crypt_data holds the intermediate state of a hash: cleared before it is freed.
struct CryptState {
    crypt_data data{};
    // The optimizer may drop a memset() on an object about to end, but not explicit_bzero().
    ~CryptState() { explicit_bzero(&data, sizeof data); }
};

bool IsHashable(std::string_view password)
{
    return !password.empty() && password.size() < CRYPT_MAX_PASSPHRASE_SIZE &&
           password.find('\0') == std::string_view::npos;
}

// Equal texts of equal length, in a time that depends on the length alone.
bool ConstantTimeEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

PasswordField ClassifyPasswordField(std::string_view field)
{
    if (field == kNoPasswordMarker)
        return PasswordField::NoPassword;
    if (field == kLockedMarker)
        return PasswordField::Locked;
    // Only the method this program writes; older and weaker crypt methods are not trusted.
    if (field.starts_with("$y$") && field.find('\0') == std::string_view::npos &&
        crypt_checksalt(std::string(field).c_str()) == CRYPT_SALT_OK)
        return PasswordField::Hash;
    return PasswordField::Invalid;
}

std::string HashPassword(std::string_view password, int cost)
{
    if (!IsHashable(password))
        return {};
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    const unsigned long count = static_cast<unsigned long>(std::clamp(cost, kMinHashCost, kMaxHashCost));
    // Without random bytes passed in, the library takes the salt from the system, so two accounts
    // with the same password get different fields.
    if (!crypt_gensalt_rn("$y$", count, nullptr, 0, setting, sizeof setting))
        return {};
    auto state = std::make_unique<CryptState>();
    std::string phrase(password);
    const char* hash = crypt_rn(phrase.c_str(), setting, &state->data, sizeof state->data);
    WipeText(phrase);
    // crypt reports a failure as null or as a text starting with '*', which must never be stored
    // as a field.
    if (!hash || hash[0] == '*')
        return {};
    return hash;
}

bool PasswordMatches(std::string_view field, std::string_view typed)
{
    switch (ClassifyPasswordField(field)) {
    case PasswordField::NoPassword: return typed.empty();
    case PasswordField::Locked:
    case PasswordField::Invalid: return false;
    case PasswordField::Hash: break;
    }
    if (!IsHashable(typed))
        return false;
    auto state = std::make_unique<CryptState>();
    // The stored hash serves as the setting: its method, cost and salt make the right password
    // give the same whole text again.
    const std::string setting(field);
    std::string phrase(typed);
    const char* hash = crypt_rn(phrase.c_str(), setting.c_str(), &state->data, sizeof state->data);
    WipeText(phrase);
    return hash && hash[0] != '*' && ConstantTimeEqual(hash, field);
}

void WipeText(std::string& text)
{
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace talvex
