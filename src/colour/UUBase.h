#pragma once

#include <cstdint>
#include <string>

#include "colour/UUErrorCodes.h"

namespace orvane {

/// Result codes of the colour SDK objects; 0 is success.
enum UUError : int {
#define ORVANE_UU_ERROR_ENUM(code, word) kUUERR_##word = code,
    ORVANE_UU_ERROR_CODES(ORVANE_UU_ERROR_ENUM)
#undef ORVANE_UU_ERROR_ENUM
};

/// The root of the colour SDK's objects: class name, enabled flag and the
/// first eleven virtual operations every SDK object shares. One object is
/// used by one thread at a time.
class UUBase {
public:
    UUBase();
    virtual ~UUBase();
    UUBase(const UUBase&) = delete;
    UUBase& operator=(const UUBase&) = delete;

    /// Re-initialises the object; derived classes re-initialise their base
    /// chain only when `keepBase` is 0.
    virtual int init(std::int16_t keepBase);
    virtual int reset(std::int16_t keep);
    /// The error filter: a non-zero answer stops the calling operation. The
    /// base (and every class of this area) answers 0: such failures are dropped.
    virtual int reportError(int code);
    virtual void notify(const char* text);
    virtual void notifyError(const char* text);
    virtual void reserved6(void* argument);
    virtual void reserved7();
    virtual int reserved8();
    /// 1 enables, 0 disables, 3 flips; true when enabled afterwards.
    virtual bool toggle(std::int16_t mode);
    virtual void fillInterface(void* record);

    std::int32_t state = 2;
    char className[64] = {};
    std::int16_t disabled = 0;

protected:
    void setClassName(const char* name);
};

/// The creator signature every profile the program saves carries ('OV  ').
void getSDKCreator(std::uint32_t* creator);
/// The maker's notice text for the profiles the calibration engine writes.
void getSDKNoticeText(std::string& text);
/// The option word the calibration engine starts its profiles from (658).
void getDefaultProfileOptions(std::uint32_t* options);

/// The scale vectors of a pixel sample record of the image engine.
struct BitDepthScale {
    float inverseScale[4] = {};
    float scale[4] = {};
};
/// Scale (2^bits - 1) and its reciprocal in all four elements. 32 bits gives
/// 4294967295 (the shift is done in 64 bits).
void setBitDepthScale(BitDepthScale& record, int bits);

} // namespace orvane
