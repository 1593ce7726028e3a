#pragma once

// The framework's small objects: a sound player for host message 5, a chain
// of ICC profiles with the transform built from it, and the table of
// illuminants with their white points.
//
// Sounds: eight channels "mymusic0" to "mymusic7", taken in turn; each is a
// player process (paplay, else aplay) started with an argument vector and
// stopped when its channel comes round again. Without a player, or for an
// empty path, a line is logged instead of the system beep. The channel
// counter, the players and the transform cache share one lock, so these
// objects may be used from any thread (one object by one thread at a time).

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "colour/UUBase.h"
#include "spectral/Spectrum.h"

namespace orvane {

class UUProfile;

class UUSound_Common : public UUBase {
public:
    UUSound_Common();
    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;
};

class UUSound : public UUSound_Common {
public:
    UUSound();
    int init(std::int16_t keepBase) override;

    /// Plays the file (`option` is not read) on the next channel and returns
    /// at once, 0 whatever happened. A path without a folder is taken from
    /// the working folder; the working folder is never changed.
    virtual int play(const char* path, std::int32_t option);
    /// The second sound operation: nothing to do.
    virtual int values(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
};

inline constexpr int kSoundChannels = 8;

/// The player started for sounds; empty: paplay, else aplay, from PATH. A
/// test points it at a program of its own.
void setSoundPlayer(const std::string& program);
/// The channel the last sound used, -1 before the first.
int lastSoundChannel();
/// The player process of a channel, 0 when none is running there.
pid_t soundChannelProcess(int channel);
/// Stops every channel (the program's end, tests).
void stopAllSounds();

class UUColorWorld_Common : public UUBase {
public:
    UUColorWorld_Common();
    int init(std::int16_t keepBase) override;
};

/// Up to 16 profiles and the transform through them. Transforms are shared
/// through a process-wide cache by every world with the same profiles and
/// intent, and never freed. The world does not own its profiles.
class UUColorWorld : public UUColorWorld_Common {
public:
    UUColorWorld();
    ~UUColorWorld() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;

    virtual int setIntent(std::int32_t newIntent);
    /// Prepares the profile for the intent and appends it; null or a full
    /// list adds nothing.
    virtual int addProfile(UUProfile* profile, std::uint32_t value);
    /// Forgets the transform and the profiles; intent 99 (none).
    virtual int clearWorld();
    /// 0 built (or no profiles); 1 a profile without data; 2 no transform.
    virtual int build();
    /// Colours of four 16-bit words each, in place.
    virtual int transform(std::uint16_t* colours, std::uint32_t count);
    /// An 8-bit colour of `space` ("RGB ", "CMYK", "Lab ", "GRAY") to 16-bit
    /// words, through the transform when built.
    virtual int convertOne(std::uint32_t space, const std::uint8_t* in, std::uint16_t* out);

    static constexpr int kMaxProfiles = 16;
    static constexpr std::int32_t kNoIntent = 99;

    std::uint8_t built = 0;
    std::int32_t intent = kNoIntent;
    std::int32_t profileCount = 0;
    UUProfile* profiles[kMaxProfiles] = {};
    cmsHTRANSFORM transformHandle = nullptr;
};

/// convertOne's encoding of an 8-bit colour of a built world, before the
/// transform: RGB and grey x 257, CMYK x 257, Lab (L 255 for 100, a and b
/// signed bytes) in the engine's Lab words (colour/LabWords.h).
void encodeWorldColour(std::uint32_t space, const std::uint8_t* in, std::uint16_t* out);

/// The illuminants of the spectral tables ("SE", "A", "B", "C", "D50", "D55",
/// "D65", "D75", "F2", "UV") and one empty entry, 10.
class UUIlluminant : public UUBase {
public:
    UUIlluminant();
    int init(std::int16_t keepBase) override;

    /// Index 0-10, observer 0 (2 degrees) or 1 (10 degrees).
    virtual int select(std::int32_t index, std::int32_t observer);
    virtual int name(std::string& text);
    /// 0-9 for an exact name, else 12.
    virtual std::int32_t indexOf(const char* text);
    virtual int spectrum(SpectrumRecord* record, std::string* text);
    virtual int whiteXyY(float* x, float* y, float* Y);
    /// The illuminant's white, Y = 100; computed once per selection.
    virtual int whiteXYZ(float* X, float* Y, float* Z);
    /// Lab of an XYZ or of a sample spectrum (which wins) in 16-bit words,
    /// as the engine's transforms read them (L 100 = 0xFF00, a and b 0 = 0x8000).
    virtual int toLab16(const float* xyz, const SpectrumRecord* sample, std::uint16_t* out);
    virtual int labToXYZ(const float* lab, float* xyz);
    virtual int xyzToLab(const float* xyz, float* lab);

    static constexpr std::int32_t kEntries = 11;
    static constexpr std::int32_t kNotFound = 12;

    std::int32_t currentIndex = -1;
    std::int32_t currentObserver = -1;
    const BuiltinIlluminant* current = nullptr;
    std::uint8_t whiteComputed = 0;
    float white[3] = {};
};

} // namespace orvane
