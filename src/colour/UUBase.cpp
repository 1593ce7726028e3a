/*
 * Sets up the root object's name, state and enabled flag and supplies defaults for its virtual
 * hooks, where an answer of 0 lets the calling operation go on; free functions beside it hand out
 * fixed header words and fill scale vectors.
 */
#include "colour/UUBase.h"

#include <cstdio>

namespace orvane {

namespace {
// Kept as a data word: the calibration engine copies it into every header.
const std::uint32_t kSDKCreator = 0x4F562020;  // 'OV  '
} // namespace

UUBase::UUBase() { init(0); }

UUBase::~UUBase() = default;

void UUBase::setClassName(const char* name) { std::snprintf(className, sizeof className, "%s", name); }

int UUBase::init(std::int16_t)
{
    setClassName("UUBase");
    state = 2;
    disabled = 0;
    return 0;
}

int UUBase::reset(std::int16_t) { return 0; }
int UUBase::reportError(int) { return 0; }
void UUBase::notify(const char*) {}
void UUBase::notifyError(const char*) {}
void UUBase::reserved6(void*) {}
void UUBase::reserved7() {}
int UUBase::reserved8() { return 0; }

// A mode other than 0, 1 or 3 leaves the flag alone, so the call then only asks whether the object
// is enabled.
bool UUBase::toggle(std::int16_t mode)
{
    if (mode == 1) disabled = 0;
    else if (mode == 0) disabled = 1;
    else if (mode == 3) disabled = disabled ? 0 : 1;
    return disabled == 0;
}

void UUBase::fillInterface(void*) {}

void getSDKCreator(std::uint32_t* creator)
{
    if (creator) *creator = kSDKCreator;
}

void getSDKNoticeText(std::string& text) { text = "Copyright (c) Orvane. All rights reserved."; }

void getDefaultProfileOptions(std::uint32_t* options)
{
    if (options) *options = 658;
}

void setBitDepthScale(BitDepthScale& record, int bits)
{
    // A 32-bit shift of 1 is undefined; in 64 bits 32 bits gives 2^32 - 1.
    const double scale = bits >= 0 && bits < 64 ? double((std::uint64_t(1) << bits) - 1) : 0.0;
    for (int i = 0; i < 4; ++i) {
        record.scale[i] = float(scale);
        // Bits of 0 or outside 0..63 give scale 0, and the reciprocal is then 0 instead of a
        // division by zero; 8 bits give 255 and 1/255.
        record.inverseScale[i] = scale != 0 ? float(1.0 / scale) : 0.0f;
    }
}

} // namespace orvane
