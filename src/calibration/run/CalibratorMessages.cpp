// The calibrator's error codes and their messages, the translation set the
// page fills, and the status records the bridge reads.
#include <cstdio>

#include "calibration/run/Calibrator.h"
#include "calibration/run/CalibratorMessages.h"
#include "devices/drivers/Instrument.h"
#include "devices/instruments/UUPluginInstrument.h"

namespace orvane {

// Turns error codes into texts, gathers them in myHost until they are fetched, and keeps the
// translation table and the loaded profile's status text. calibratorErrorText() looks a code up
// here, may prefer the instrument's own words, and adds the result to the pending text;
// lastErrorOrWarning() then hands that text over and resets it, so it is delivered once. Codes
// without a case, 16 among them, give "unknown error: 16" and the like.
std::string calibratorErrorMessage(std::int16_t code)
{
    switch (code) {
    case 1: return "Not implemented yet";
    case 2: return "Invalid parameter";
    case 3: return "No sensor currently selected";
    case 4: return "No sensor currently connected";
    case 5: return "Sensor connection error.\nUnplug and select a different USB port.\nUse a direct USB port if possible.";
    case 6: return "Sensor could not be properly disconnected";
    case 7: return "Sensor failed to set aperture";
    case 8: return "Sensor failed to set measurement type";
    case 9: return "Sensor calibration error.\nMake sure the sensor is connected and ready.";
    case 10: return "Sensor measurement error";
    case 11: return "No sensor plugin available.\nPlease check your installation";
    case 12: return "Sensor plugin not found";
    case 13: return "No display currently selected";
    case 14: return "Invalid display name";
    case 15: return "Uninitialized display";
    case 17: return "No monitor plugin available.\nPlease check your installation";
    case 18: return "Monitor plugin not found";
    case 19: return "Monitor plugin connection error.\nThe selected plugin is incompatible with the display";
    case 20: return "Error creating monitor folder. Please verify your user permissions";
    case 21: return "Error loading the system profile";
    case 22: return "Error while setting the calibration parameters";
    case 23: return "Error writting result file.\nPlease verify your user permissions";
    default: return "unknown error: " + std::to_string(code);
    }
}

// Joins messages with line breaks and drops one already contained in the pending text, so a
// repeated error shows once. An empty message adds nothing.
void appendErrorMessage(std::string& text, const std::string& message)
{
    if (text.empty()) text = message;
    else if (text.find(message) == std::string::npos) text += "\n" + message;
}

// Replaces the whole table. Each entry is split at its first "=", so "a=b=c" maps "a" to "b=c"; a
// repeated key keeps the last value. A bad entry is logged and skipped, the others are still
// taken, and the answer is false.
bool parseTranslationEntries(const std::vector<std::string>& entries, std::map<std::string, std::string>& table,
                             const myLogger& log)
{
    table.clear();
    bool allTaken = true;
    for (const std::string& entry : entries) {
        const auto equals = entry.find('=');
        if (entry.empty() || equals == std::string::npos) {
            log.print("setTranslationSet invalid entry:%s\n", entry.c_str());
            allTaken = false;
            continue;
        }
        table[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return allTaken;
}

// ---- the calibrator's operations --------------------------------------------

void QVLCalibratorPrivate::calibratorErrorText(std::int16_t code)
{
    // Holds just the latest code, while the texts accumulate.
    myHost.lastErrorCode = code;
    std::string message = calibratorErrorMessage(code);
    // For these sensor errors the instrument's own text replaces the general one. The driver is
    // asked before the plug-in, and an empty answer keeps the general text.
    if (code == 4 || code == 5 || code == 9) {
        std::string own;
        if (myDriver) own = myDriver->errorText();
        else if (myPlugin) own = myPlugin->lastErrorText();
        if (!own.empty()) {
            message = own;
            std::fprintf(stderr, "Returning a sensor Error from sensor SDK itself: %s\n", own.c_str());
        }
    }
    appendErrorMessage(myHost.lastErrorText, message);
}

std::string QVLCalibratorPrivate::lastErrorOrWarning()
{
    std::string text;
    // Swapping with an empty string takes the text and clears the pending one in a single step.
    text.swap(myHost.lastErrorText);
    myHost.lastErrorCode = 0;
    return text;
}

qvlMeasurementStatus* QVLCalibratorPrivate::measurementStatus()
{
    // The qualifier is needed: without it the name would find this member, which would call
    // itself.
    return &orvane::measurementStatus();
}

// Points into the calibrator, so it is valid only while the calibrator lives.
const qvlCalibrationReport* QVLCalibratorPrivate::calibrationReportData()
{
    return &myCalibrationReport;
}


std::string QVLCalibratorPrivate::loadedProfileStatus()
{
    // The lock is held while the returned copy is made, so a concurrent setLoadedProfileStatus()
    // cannot change the text halfway.
    myMutexLock lock(myLoadedProfileLock);
    return myLoadedProfileStatus;
}

void QVLCalibratorPrivate::setLoadedProfileStatus(const std::string& text)
{
    myMutexLock lock(myLoadedProfileLock);
    myLoadedProfileStatus = text;
}

void QVLCalibratorPrivate::setTranslationSet(const std::vector<std::string>& entries)
{
    parseTranslationEntries(entries, myTranslations, myLog);
}

std::string QVLCalibratorPrivate::translate(const std::string& text)
{
    // Looks for the exact text, case included; one without a translation comes back unchanged.
    const auto found = myTranslations.find(text);
    return found == myTranslations.end() ? text : found->second;
}

// Gives the text back as it came, without consulting myTranslations; translate() does the look-up.
std::string QVLCalibratorPrivate::translateText(const std::string& text)
{
    return text;
}

} // namespace orvane
