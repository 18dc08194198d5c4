#pragma once
// The rules of a numeric entry field, apart from any toolkit: which typed keys can still lead to a
// number inside the field's range, how the text is rewritten when the operator leaves the field,
// and how it is read back when the dialog is accepted. Texts are UTF-8, positions byte offsets.
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace talvex {

enum class EntryKind { Float, Int, Hex };

// The text and insertion point once a typed key has replaced the selection.
struct EntryEdit {
    std::string text;
    std::size_t insertionPoint = 0;
};

// Removes the selected bytes [from, to) and moves the insertion point with them: inside the
// selection it goes to its start, at or after its end it moves back by the selection's length.
EntryEdit RemoveSelection(const std::string& text, std::size_t insertionPoint, std::size_t from,
                          std::size_t to);

class EntryRule {
public:
    // A float field: 0 .. the largest double unless given.
    static EntryRule Float(double minimum = 0.0, double maximum = std::numeric_limits<double>::max());
    // A decimal integer field: 0 .. INT_MAX unless given.
    static EntryRule Int(int minimum = 0, int maximum = std::numeric_limits<int>::max());
    // A hexadecimal field; the shown digit count follows the maximum (SetMaxValue).
    static EntryRule Hex(int minimum = 0, int maximum = std::numeric_limits<int>::max());

    EntryKind Kind() const { return kind; }
    double Minimum() const { return minimum; }
    double Maximum() const { return maximum; }
    int Digits() const { return digits; }

    void SetMin(double value) { minimum = value; }
    void SetMax(double value) { maximum = value; }
    void SetRange(double low, double high);
    // Hexadecimal fields: sets the maximum and the digits shown: 2 below 256, 4 below 65536,
    // else 8. Other kinds only set the maximum.
    void SetMaxValue(double value);

    // Inside [minimum, maximum], or a first part of a number the operator is still typing:
    // 0 .. maximum when the whole range is positive, minimum .. 0 when it is negative.
    bool InRange(double value) const;

    // The key filter: true when the character may go into the text at the insertion point.
    bool IsCharOk(const std::string& text, std::size_t insertionPoint, char32_t character) const;
    // The whole filter for one typed key: characters without a glyph (0..31, 127) always pass;
    // any other replaces the selection [from, to) and must pass IsCharOk.
    bool AcceptsKey(const std::string& text, std::size_t insertionPoint, std::size_t from, std::size_t to,
                    char32_t character) const;

    // The value of a text that parses completely and passes InRange; none otherwise.
    std::optional<double> ReadStrict(const std::string& text) const;
    // The value a dialog may accept: it parses completely and lies inside the range itself
    // (a minimum above the maximum accepts the maximum alone); none otherwise.
    std::optional<double> ReadAccepted(const std::string& text) const;
    // The text read leniently (unreadable gives 0) and limited to the range; a minimum above
    // the maximum gives the maximum.
    double ReadClamped(const std::string& text) const;
    // ReadClamped for a text that holds a number; for one that holds none (emptied, a lone sign)
    // the value the field had, limited to the range the same way.
    double ReadClampedOr(const std::string& text, double kept) const;
    // The field's text form of a value: nine decimals trimmed, "%d", or the hexadecimal digits.
    std::string Format(double value) const;
    // What the field shows after the operator has left it.
    std::string TextOnLeave(const std::string& text) const { return Format(ReadClamped(text)); }
    // The translated message for a text that ReadAccepted refuses, naming the text and the range.
    std::string RejectionText(const std::string& text) const;
    // A limit as messages name it: the field's own form, or exponent form beyond what it writes.
    std::string LimitText(double value) const;

private:
    EntryRule(EntryKind kind, double minimum, double maximum);

    bool CanInsertMinus(const std::string& text, std::size_t insertionPoint) const;
    bool IsSeparator(const std::string& character) const;
    std::optional<double> Parse(const std::string& text) const;
    double Limited(double value) const;

    EntryKind kind;
    double minimum;
    double maximum;
    int digits = 8;
};

} // namespace talvex
