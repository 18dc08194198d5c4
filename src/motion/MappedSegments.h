#pragma once
// Paths that are not straight in machine coordinates (surface-mapped or distorted levels) run as
// straight pieces of about one step's travel each; both back ends lay them by these rules.
namespace talvex {

// A piece is laid again when it comes out longer or shorter than this band around one step's
// travel, at most kPieceFits times before it is taken as it is.
inline constexpr double kPieceTooLong = 1.4;
inline constexpr double kPieceTooShort = 0.7;
inline constexpr int kPieceFits = 20;

} // namespace talvex
