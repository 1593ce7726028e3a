// Measurement files feed the table operations of calibration and
// evaluation: white finding, normalising, averaging, pairing with a
// reference, control patches and the hue table. The first byte picks the
// control-patch interval; the rest is the file, read twice as measurement
// and reference.
#include <cstddef>
#include <cstdint>
#include <string>

#include "spectral/CIEFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 14)) return -1;
    const int interval = data[0] % 16;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    orvane::CIEData table;
    if (orvane::collectCIEText(text, table) != 0) return 0;
    orvane::CIEData reference;
    if (orvane::collectCIEText(text, reference) != 0) return 0;
    orvane::SpectrumRecord d50;
    orvane::copySpectrum(orvane::builtinIlluminants()[orvane::kIlluminantD50], &d50);

    float white[3], black[3], whiteLab[3], blackLab[3], blackDevice[4] = {};
    (void)table.findWhiteAndBlack(white, black, whiteLab, blackLab, blackDevice);
    (void)table.averageDuplicates(d50);
    (void)table.normalizeToWhite((data[0] & 0x10) != 0);
    float lab[3], xyz[3];
    for (std::int32_t i = 0; i < table.patchCount && i < 4; ++i) {
        (void)table.getLab(i, lab);
        (void)table.getXYZ(i, xyz);
    }
    if (table.patchCount > 0) table.removePatch(table.patchCount / 2);
    (void)table.alignToReference(reference);
    (void)reference.copyDeviceValuesTo(table);
    (void)table.insertControlPatches(interval, (data[0] & 0x20) != 0);

    // The hue table is made when a table that has one is copied.
    reference.hueTable.reset(new float[1]());
    orvane::CIEData copy;
    (void)copy.copyFrom(reference);
    (void)table.rgbToCMY();
    return 0;
}
