#pragma once

// BenQ models by their display names: the tests that choose a scaler,
// brightness ranges and contrast factors, and the normalised name by which
// two names are the same model.

#include <string>

namespace orvane {

bool isP3200Model(const std::string& name);
/// "SW240" but not "SW2401".
bool isSW240Model(const std::string& name);
bool isSW2700Model(const std::string& name);
bool isSW270CModel(const std::string& name);
/// "SW271" but not "SW271C".
bool isSW271Model(const std::string& name);
bool isSW271CModel(const std::string& name);
bool isSW320Model(const std::string& name);
bool isSW321CModel(const std::string& name);
/// A scaler identification beginning with "M"; without one, the models
/// known to have an MST scaler (SW270C, SW321C, SW271C).
bool isMSTModel(const std::string& name, const std::string& scalerId);

/// The name without the maker's word, with the PT models' short names
/// (SW2700PT is SW2700, PV3200PT P3200) and without a " 1".." 4" or
/// "_1".."_4" suffix: "BenQ SW2700PT_2" is "SW2700".
std::string normalizeDisplayName(const std::string& name);
/// Whether both names are the same model (their normalised names are equal).
bool sameDisplayModel(const std::string& a, const std::string& b);

/// The old-firmware answer: false without "SW" in the name, else false
/// exactly for the firmware text "V002_20160726".
bool isOldFirmware(const std::string& name, const std::string& firmware);

} // namespace orvane
