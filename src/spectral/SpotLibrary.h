#pragma once

// A colour library of spot colours as the channels panel reads it: per entry
// a name (at most 127 characters, in a 128-byte slot), the spectra of its
// eight tints and a description. A plain value; the reader fills it.

#include <string>
#include <vector>

#include "spectral/Spectrum.h"

namespace orvane {

struct SpotLibrary {
    struct Entry {
        char name[128] = {};
        SpectrumRecord tints[8];
        std::string description;
    };
    std::vector<Entry> entries;
};

} // namespace orvane
