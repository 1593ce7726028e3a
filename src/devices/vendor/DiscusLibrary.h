#pragma once

// The Discus library layer: the DISCUSdll calls the Discus plug-in makes,
// answered by a backend. No packaged program speaks to a Discus, so without
// a simulated one in the set-up there is no backend: DISCUSopen fails and
// the instrument is not connected.
//
// Results: 0 success; a reading's record carries its own status (0 good,
// negative an error).
//
// Threads: the calibration run's sensor lock serialises every call.

#include <cstdint>
#include <memory>

namespace orvane {

using DiscusHandle = std::intptr_t;

/// What DISCUSautomeas fills.
struct DiscusMeasurement {
    float X, Y, Z;
    std::int32_t status;
};

inline constexpr int kDiscusCalibrations = 38;
/// Room for one device calibration name.
inline constexpr int kDiscusNameSize = 256;

class DiscusBackend {
public:
    virtual ~DiscusBackend() = default;
    virtual int open(DiscusHandle* handle, int option) = 0;
    virtual int close(DiscusHandle handle) = 0;
    virtual int deviceCalibrationName(DiscusHandle handle, int index, char* name) = 0;
    virtual int currentDeviceCalibration(DiscusHandle handle, int* index) = 0;
    virtual int setPrecision(DiscusHandle handle, int precision) = 0;
    virtual int selectDeviceCalibration(DiscusHandle handle, int index) = 0;
    virtual int autoCalibrate(DiscusHandle handle) = 0;
    virtual int autoMeasure(DiscusHandle handle, DiscusMeasurement* measurement) = 0;
};

std::shared_ptr<DiscusBackend> discusBackend();
void setDiscusBackend(std::shared_ptr<DiscusBackend> backend);

int DISCUSopen(DiscusHandle* handle, int option);
int DISCUSclose(DiscusHandle handle);
/// `name` has room for kDiscusNameSize characters.
int DISCUSgetdevicecalname(DiscusHandle handle, int index, char* name);
int DISCUSgetcurrentdevicecal(DiscusHandle handle, int* index);
int DISCUSsetprecision(DiscusHandle handle, int precision);
int DISCUSselectdevicecal(DiscusHandle handle, int index);
int DISCUSautocal(DiscusHandle handle);
int DISCUSautomeas(DiscusHandle handle, DiscusMeasurement* measurement);

} // namespace orvane
