#pragma once
// How the configuration dialog's controls map to stored values: a choice shows the stored number
// as its entry or, outside its entries, nothing and keeps the number; a numeric field is read as
// leaving it would leave it. Without the toolkit.
#include "core/EntryRule.h"

#include <string>
#include <vector>

namespace talvex {

// The text of a number field as the program shows it: nine decimals, trailing zeros trimmed
// down to one.
std::string FieldText(double value);

// The entry a choice of `count` entries shows for a stored number; -1 (none) outside them.
int ChoiceEntry(int stored, int count);
// What a choice stores: its entry, or the stored number while it shows none.
int ChoiceValue(int entry, int stored);

// A numeric field's number. Text the operator edited reads as leaving the field would leave it:
// leniently (unreadable text is 0) and limited to the field's range. Text the program put there
// reads as it stands, so a stored value outside the range is kept.
double ReadNumberText(const std::string& text, bool edited, const EntryRule& rule);

// The entry of `name` in `list`, letter case aside; -1 when none matches.
int FindNoCase(const std::vector<std::string>& list, const std::string& name);

} // namespace talvex
