#pragma once

// Synthetic spot tints: from a spot's solid spectrum, the 33 rows a
// spot-definitions file needs (eleven tints on paper, over a 50 % black and
// over solid black), with the paper and black spectra of a printing
// condition taken from its ICC profile when it carries them. And the two
// rewrites of a spot-definitions file that the channels panel makes.
// One caller at a time (the profile manager's transform slots are used).

#include "spectral/CIEData.h"
#include "spectral/Spectrum.h"

#include <cstdint>
#include <string>

namespace orvane {

/// Appends the 33 rows of `spotName` at *rowIndex (the table grows to
/// *rowIndex + 33) and advances the index. A null background is
/// reconstructed from a neutral; a tone factor of -1 means 1. 0, -108, or
/// -1 for a solid without a spectral range (no rows are added then).
std::int16_t synthesizeSpotTints(const SpectrumRecord& solid, float lightnessFactor, float toneFactor,
                                 const std::string& spotName, CIEData& table, std::int32_t* rowIndex,
                                 const SpectrumRecord* paper, const SpectrumRecord* halfBlack,
                                 const SpectrumRecord* solidBlack);

/// Builds the profile's device-to-Lab transform in the profile manager's slot
/// (kept for the caller) and the condition's paper, half-black and
/// solid-black spectra; a null path takes the standard CMYK profile. Data
/// the profile lacks is reconstructed, so after the transform this gives 0.
std::int16_t preparePrintingCondition(const std::string& folder, const char* profilePath, int intent,
                                      SpectrumRecord* paper, SpectrumRecord* halfBlack, SpectrumRecord* solidBlack);

/// The three spectra from an open profile: its 'wtsp' tag, else the target
/// tag pairs written to temporary files in `folder`. 0; 1 without patches;
/// 7005 without usable data; 7014 when a temporary file can't be written; a
/// reader code.
std::int16_t writeTemporaryCIEFiles(const std::string& folder, void* profile, SpectrumRecord* paper,
                                    SpectrumRecord* halfBlack, SpectrumRecord* solidBlack);

/// The paper spectrum from the 'wtsp' tag, or from the media white point
/// when the tag's start is 0 or less. 0, or the tag read's code.
std::int16_t readPaperSpectrumFromProfile(void* profile, SpectrumRecord* paper, SpectrumRecord* second);
/// The same from the tag bytes as the profile manager hands them out (type
/// and reserved word, then big-endian start, end, interval, count and 16.16
/// values). False when the tag is too short or its start is 0 or less.
bool paperSpectrumFromWtsp(const std::uint8_t* tag, std::uint32_t size, SpectrumRecord* paper,
                           SpectrumRecord* second);

/// The spectrum of the black-only patch nearest `blackPercent` (equally near
/// ones averaged); unchanged without black-only patches.
void nearestBlackSpectrum(const CIEData& device, const CIEData& spectral, float blackPercent,
                          SpectrumRecord* spectrum);
/// Multiplies every value (31 of them when the interval is 0).
void scaleSpectrum(SpectrumRecord* spectrum, double factor);

/// Rewrites the spot from its own "PAPER_100" row under `newSpotName`. 0, 1
/// for an unreadable file or a failed synthesis, or the writer's code.
std::int16_t buildSpotCharacterisation(const std::string& spotName, const std::string& newSpotName,
                                       const std::string& inputPath, const std::string& outputPath);
/// Rewrites the spot from a measured solid under the profile's printing
/// condition.
std::int16_t rewriteSpotFromMeasurement(const std::string& spotName, const std::string& newSpotName,
                                        const std::string& inputPath, const std::string& outputPath,
                                        const char* profilePath, int intent, const SpectrumRecord& measured);

} // namespace orvane
