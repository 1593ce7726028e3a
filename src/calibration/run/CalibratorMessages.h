#pragma once

// The calibrator's coded messages and its translation set, as plain
// functions the calibrator object and the fuzz target share.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/Logger.h"

namespace orvane {

/// The fixed message of a calibrator error code; "unknown error: <code>"
/// for codes without one.
std::string calibratorErrorMessage(std::int16_t code);
/// Appends `message` to an accumulated error text ("\n" between), unless
/// the text already holds it.
void appendErrorMessage(std::string& text, const std::string& message);
/// Empties `table` and fills it from "key=value" entries, split at the first
/// "="; entries without one are logged on `log` and skipped. False when any
/// entry was skipped.
bool parseTranslationEntries(const std::vector<std::string>& entries, std::map<std::string, std::string>& table,
                             const myLogger& log);

} // namespace orvane
