#pragma once

// Regular grids of printer characterisation targets: an n x n x n cube of
// RGB or CMY levels, or one such cube per black level for CMYK. The target
// is put into grid order and its measurements smoothed along the ramps and
// the grid axes (CIEData::findGrids, smoothRamps, smoothGridAxis and
// blendSmoothed are members of CIEData).

#include "spectral/CIEData.h"

#include <cstdint>
#include <vector>

namespace orvane {

/// Rewrites an RGB, CMY or CMYK table in grid order (channel 0 slowest,
/// channel 2 fastest, black grids ascending), keeping only the patches of
/// complete grids.
std::int16_t sortIntoGrid(CIEData& table);
/// Prunes `levels` to a complete grid at `black` and appends that grid's
/// patches to `target` from `*writePosition` on, which then advances.
std::int16_t extractGrid(const CIEData& source, CIEData& target, std::vector<float>& levels, float black,
                         std::int32_t* writePosition);

/// The distinct values of a channel, ascending (RGB, CMY or CMYK tables).
std::int16_t collectChannelLevels(const CIEData& table, int channel, std::vector<float>* levels);
/// The same over the patches at one black level (CMYK only).
std::int16_t collectChannelLevelsAtBlack(const CIEData& table, int channel, float black, std::vector<float>* levels);
/// The distinct black (channel 3) values, ascending (CMYK only).
std::int16_t collectBlackLevels(const CIEData& table, std::vector<float>* levels);

/// How many of channels 0..2 of all patches hold `value` (RGB or CMY).
std::int16_t countLevelUses(const CIEData& table, float value, std::int32_t* count);
/// The same over the patches at one black level (CMYK only).
std::int16_t countLevelUsesAtBlack(const CIEData& table, float value, std::int32_t* count, float black);

} // namespace orvane
