#pragma once

// Colorimeter readings are repeated until two in a row agree: their CIE
// 1976 difference in Lab (D50 white) below 0.2. A difference that is not a
// number (a reading of nothing) also ends the repeating.

namespace orvane {

inline constexpr float kSettledDeltaE = 0.2f;

/// The CIE 1976 difference of two XYZ readings in D50 Lab.
float readingDifference(const float previous[3], const float next[3]);
/// Whether a difference ends the re-reading.
inline bool readingsSettled(float difference) { return !(difference >= kSettledDeltaE); }

} // namespace orvane
