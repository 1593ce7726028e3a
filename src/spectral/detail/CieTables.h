#pragma once

// The published tables behind the built-in illuminants and observers.

namespace orvane::detail {

inline constexpr int kDaylightBasisCount = 107; // 300..830 nm at 5 nm
inline constexpr int kIlluminantBCount = 87;    // 340..770 nm
inline constexpr int kIlluminantCCount = 97;    // 300..780 nm
inline constexpr int kIlluminantF2Count = 81;   // 380..780 nm
inline constexpr int kIlluminantUVCount = 75;   // 380..750 nm
inline constexpr int kObserverCount = 85;       // 360..780 nm

extern const float kDaylightS0[kDaylightBasisCount];
extern const float kDaylightS1[kDaylightBasisCount];
extern const float kDaylightS2[kDaylightBasisCount];
extern const float kIlluminantBTable[kIlluminantBCount];
extern const float kIlluminantCTable[kIlluminantCCount];
extern const float kIlluminantF2Table[kIlluminantF2Count];
extern const float kIlluminantUVTable[kIlluminantUVCount];
extern const float kObserver2Table[kObserverCount][3];
extern const float kObserver10Table[kObserverCount][3];

} // namespace orvane::detail
