#pragma once
// The password field of a user account: no password, locked, or a salted one-way hash in crypt
// form (yescrypt). A password is never stored, logged or given back, only tested.
#include <string>
#include <string_view>

namespace talvex {

// The field of an account without password; it takes no typed text but the empty one.
inline constexpr std::string_view kNoPasswordMarker = "--";
// The field of a locked account, which no typed text opens.
inline constexpr std::string_view kLockedMarker = "!";

// Work factor of new hashes, 1 (fast, for tests) to 11; 5 takes a few tens of milliseconds.
inline constexpr int kDefaultHashCost = 5;
inline constexpr int kMinHashCost = 1;
inline constexpr int kMaxHashCost = 11;

enum class PasswordField { NoPassword, Locked, Hash, Invalid };

PasswordField ClassifyPasswordField(std::string_view field);

// A fresh salted hash of a non-empty password, or an empty text when it cannot be made (a NUL
// or an overlong text, no random source).
std::string HashPassword(std::string_view password, int cost);

// True when the typed text opens the field: the empty text the no-password marker, any other
// text the hash it gives (compared in constant time). A locked or invalid field opens to none.
bool PasswordMatches(std::string_view field, std::string_view typed);

// Overwrites a text that held a password before it is released.
void WipeText(std::string& text);

} // namespace talvex
