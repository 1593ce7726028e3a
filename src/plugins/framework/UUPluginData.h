#pragma once

// The data block that a plug-in's host-side object (the proxy) and its
// implementation object share, the procedures bound to a bundle, and the
// numbered messages in both directions.
//
// The block keeps the fields, their order and their text capacities of the
// 10440-byte record it comes from. Its pointers are as wide as this build's,
// so the struct is larger than the size word it carries; that word stays
// 10440 (kPluginDataSize) and only says which blocks have the same shape.

#include <cstdint>

namespace orvane {

class UUPlugin_Common;
struct UUPluginData;

/// The implementation's main procedure: (data block, message code) -> status.
using UUPluginImplementation_Main_Proc = int (*)(UUPluginData* data, int code);
/// Makes the implementation object of a bundle: (data block) -> status.
using UUPluginImplementation_CreateObject_Proc = int (*)(UUPluginData* data);
/// The host's answer to a plug-in: (data block, host message code) -> status.
using UUPluginHost_Proc = int (*)(UUPluginData* data, int hostMessage);

/// Size words of the blocks (not their size in memory, see above).
inline constexpr std::int32_t kPluginDataSize = 10440;
inline constexpr std::int32_t kMonitorParamsSize = 7088;
inline constexpr std::int32_t kInstrumentParamsSize = 6960;

/// Host-to-implementation messages every plug-in knows.
inline constexpr int kMessageSetup = 0;
inline constexpr int kMessageShutDown = 1;

/// Implementation-to-host messages.
namespace hostMessage {
inline constexpr int bind = 0;
inline constexpr int alert = 1;       ///< show the alert record; the host answers 2
inline constexpr int notice = 2;      ///< the host answers 0
inline constexpr int notice3 = 3;
inline constexpr int notice4 = 4;
inline constexpr int playSound = 5;   ///< the sound file of the request area
inline constexpr int soundValues = 6; ///< the two 64-bit values of the request area
inline constexpr int instrumentProgress = 101;
inline constexpr int instrumentDone = 102;
} // namespace hostMessage

/// The host answers of alerts and progress.
inline constexpr std::int32_t kHostAnswerOk = 2;
inline constexpr std::int32_t kHostAnswerCancel = 1;

/// The request area of an alert, a question or a sound.
struct UUHostRequest {
    std::int32_t alertKind;     ///< 1 error alert, 3 question with two buttons
    std::int32_t alertStyle;    ///< 2
    char textLine1[256];
    char title[256];
    char message[512];
    char firstButton[64];
    char secondButton[64];
    char moreButtons[76];
    char soundPath[1024];       ///< host message 5
    std::int32_t soundOption;   ///< host message 5
};

struct UUPluginData {
    char bundlePath[1024];      ///< ends in "/"
    char executablePath[1024];  ///< "WIN/Executable", joined to the bundle folder
    char imagePath[1024];       ///< "Image", joined to the bundle folder
    char name[256];             ///< "Name"
    char uiName[256];           ///< "UIName", else the Name
    std::int32_t traceFlag;
    UUPluginImplementation_Main_Proc mainProc;
    UUPluginImplementation_CreateObject_Proc createProc;
    std::int32_t reserved1;
    double dataVersion;
    std::int32_t dataSize;
    void* implementationData;   ///< the implementation's own data block
    double paramsVersion;
    std::int32_t paramsSize;
    void* implementationParams; ///< the implementation's own parameter block
    char implementationClassName[256];
    double implementationVersion;
    UUPlugin_Common* hostObject;
    UUPlugin_Common* implementationObject;
    UUPluginHost_Proc hostCallback;
    std::int32_t reserved2;
    std::uint8_t muteAlerts;    ///< host message 1 is not sent
    std::uint8_t muteProgress;  ///< host messages 2 and 3 are not sent
    std::int32_t alertField1;   ///< -1 with every alert
    std::int32_t alertField2;   ///< -1 with every alert
    UUHostRequest request;      ///< cleared by sendSoundValues
    std::int64_t soundValues[2];
    std::int32_t hostAnswer;    ///< 2 after host message 1, 0 after host message 2
    std::uint8_t answerArea[132];
    char topViewImagePath[1024];
    std::int16_t hotSpotX;
    std::int16_t hotSpotY;
    std::int32_t delay;         ///< "Delay", 50 by default
    std::int32_t delayPortrait; ///< "DelayPortrait", the Delay by default
    std::uint8_t automatic;     ///< "Automatic" = 1
    char loadCalibrationFile[1024];
    char loadCalibration[2034];
};

/// Blocks are zero-filled memory of at least the struct's size; a larger size
/// word than the nominal one adds the difference at the end.
std::size_t blockBytes(std::int32_t sizeWord, std::int32_t nominalSize, std::size_t structSize);

/// Clears the alert texts, the sound request and the host answer (from the
/// first text line up to the top-view image path).
void clearAlertArea(UUPluginData& data);

} // namespace orvane
