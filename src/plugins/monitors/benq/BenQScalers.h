#pragma once

// The scaler chip of a BenQ display keeps its calibration per calibration
// mode: a pre-gamma table (input linearisation), a 3x3 matrix, a post-gamma
// table (output tone curve) and an EEPROM copy. The chips of the models
// differ in table sizes, number formats, page sizes and in how long they
// need between writes, so every write goes through the scaler object chosen
// when the display is connected. MST scalers take plain 16-bit tables; RTK
// scalers take tables packed in their own formats, prepared into buffers
// that persist between writes (BenQRTKScalers.cpp).
//
// The waits between writes are part of the behaviour (seconds per table);
// they go through the engine clock. Progress goes to the plug-in's progress
// cell, which the calibrator fills.
//
// Threads: the calibration thread (through the plug-in's hooks) or the
// thread calling the plug-in; the abort flag alone is set from another
// thread (the cancel hook).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/vendor/benq/BenQTableFormat.h"
#include "foundation/Logger.h"
#include "plugins/monitors/MonitorCallbacks.h"

namespace orvane {

struct LUTRecord;

/// The geometry a scaler sizes and pages its tables by, from the display's
/// 19 bytes: value widths in bits, entries (for the RTK family byte counts:
/// the packed pre-gamma table without its checksum, one post-gamma channel
/// block) and page sizes (bytes one library write carries). Numbers rather
/// than the bytes, so a page of 256 bytes can be stated too.
struct BenQScalerGeometry {
    int preBits = 0;
    int preEntries = 0;
    int prePageSize = 0;
    int postBits = 0;
    int postEntries = 0;
    int postPageSize = 0;

    static BenQScalerGeometry fromLutInfo(const BenQLutInfoBytes& info);
};

struct BenQPreGammaSpecs {
    int entries = 0;
    int maximum = 0;
    int channels = 0;
};

struct BenQPostGammaSpecs {
    int deviceEntries = 0;
    int inputEntries = 0;
    int maximum = 0;
    int channels = 0;
};

/// The identity table of n entries a channel up to `maximum`, channel after channel.
std::vector<std::uint16_t> benqIdentityTable(int channels, int n, int maximum);

/// The process-wide progress cell of the BenQ plug-in, which the hook
/// record points the calibrator at.
MonitorProgressCell& benqProgressCell();

class BenQScaler {
public:
    BenQScaler();
    virtual ~BenQScaler();
    BenQScaler(const BenQScaler&) = delete;
    BenQScaler& operator=(const BenQScaler&) = delete;

    virtual bool coarseBrightness() const { return false; }
    virtual bool needsExtraWait() const { return false; }
    /// Every table of the calibration mode back to identity; clears the abort flag.
    virtual void resetToLinear() = 0;
    /// Tables of 16-bit values channel after channel, sized by the specs;
    /// null sends the identity. False when a page failed twice, the write
    /// was aborted or the table cannot be sent.
    virtual bool sendPreGammaLUT(const std::uint16_t* table) = 0;
    virtual bool sendPostGammaLUT(const std::uint16_t* table) = 0;
    /// The 18-byte register image (nine values, high byte first); null the identity.
    virtual bool sendCalibMatrix(const std::uint8_t* bytes) = 0;
    virtual BenQPreGammaSpecs preGammaSpecs() const = 0;
    virtual BenQPostGammaSpecs postGammaSpecs() const = 0;
    virtual bool isRTKScaler() const = 0;
    virtual bool isMSTScaler() const = 0;
    /// The nine register values of a row-major matrix.
    virtual std::array<int, 9> encodeMatrix(const float matrix[9]) const = 0;
    virtual double defaultGamma() const { return 2.35; }
    virtual bool oldFirmware() const { return myOldFirmware; }
    virtual void setOldFirmware(bool flag) { myOldFirmware = flag; }
    /// Identity tables and matrix through the writes; clears the abort flag.
    virtual bool sendDefaultTables() = 0;

    /// A pre-gamma power curve (sRGB's for a gamma of 2.222; the default
    /// gamma for 0) over [maximum x contrastFactor, maximum].
    bool sendGammaCurvePreGamma(double gamma, double contrastFactor);
    /// A video LUT resampled to the post-gamma input entries and rescaled to
    /// the post-gamma maximum.
    bool sendVideoLUTPostGamma(const LUTRecord* videoLut);

    /// The display's geometry as it stood at connection.
    void setGeometry(const BenQScalerGeometry& geometry) { myGeometry = geometry; }
    const BenQScalerGeometry& geometry() const { return myGeometry; }
    void setCalibrationMode(int mode) { myCalibrationMode = mode; }
    int calibrationMode() const { return myCalibrationMode; }

    /// Set by the cancel hook; ends an RTK table write at its next page.
    void abort() { myAbort = true; }
    bool aborted() const { return myAbort; }

protected:
    void clearAbort() { myAbort = false; }
    void wait(int milliseconds) const;
    void progress(int current, int total) const { benqProgressCell().report(current, total); }
    /// A page write under the rule for library writes: a failure is repeated
    /// once at once (announced by `retryText` when given), 300 ms after a
    /// repeat that succeeds, 100 ms after every page. False after two failures.
    bool writePage(bool pre, int page, int channel, const std::vector<std::uint8_t>& bytes, const char* retryText);
    /// The library reset of the calibration mode's tables.
    void libraryReset();

    const myLogger& log() const { return myLog; }

private:
    BenQScalerGeometry myGeometry;
    bool myOldFirmware = false;
    int myCalibrationMode = 1;
    myLogger myLog;
    std::atomic<bool> myAbort{false};
};

class MSTScaler : public BenQScaler {
public:
    void resetToLinear() override;
    bool sendPreGammaLUT(const std::uint16_t* table) override;
    bool sendPostGammaLUT(const std::uint16_t* table) override;
    bool sendCalibMatrix(const std::uint8_t* bytes) override;
    BenQPreGammaSpecs preGammaSpecs() const override;
    BenQPostGammaSpecs postGammaSpecs() const override;
    bool isRTKScaler() const override { return false; }
    bool isMSTScaler() const override { return true; }
    std::array<int, 9> encodeMatrix(const float matrix[9]) const override;
    bool sendDefaultTables() override;

private:
    bool sendTable(bool pre, const std::uint16_t* table);
};

class P3200_MSTScaler : public MSTScaler {
public:
    bool needsExtraWait() const override { return true; }
    void resetToLinear() override { sendDefaultTables(); }
    std::array<int, 9> encodeMatrix(const float matrix[9]) const override;
};

class SW270C_MSTScaler : public MSTScaler {
public:
    bool needsExtraWait() const override { return calibrationMode() == 3; }
};

class RTKScaler : public BenQScaler {
public:
    void resetToLinear() override;
    bool sendPreGammaLUT(const std::uint16_t* table) override;
    bool sendPostGammaLUT(const std::uint16_t* table) override;
    bool sendCalibMatrix(const std::uint8_t* bytes) override;
    BenQPreGammaSpecs preGammaSpecs() const override;
    BenQPostGammaSpecs postGammaSpecs() const override;
    bool isRTKScaler() const override { return true; }
    bool isMSTScaler() const override { return false; }
    std::array<int, 9> encodeMatrix(const float matrix[9]) const override;
    bool sendDefaultTables() override;

    virtual bool needsFullRewrite() const { return false; }
    /// 4096 entries (null: identity) packed into the pre-gamma entries' bytes
    /// plus a checksum; false, with nothing stored, when that count is below
    /// the 197 bytes the packing fills.
    virtual bool preparePreGammaLUT(const std::uint16_t* table);
    /// Three channels of 2^20 entries (null: identity) as 1100 points each.
    virtual bool preparePostGammaLUT(const std::uint16_t* table);
    virtual bool prepareCalibMatrix(const std::uint8_t* bytes);
    virtual bool writePreGammaBuffer();
    virtual bool writePostGammaBuffer();
    virtual bool writeCalibMatrixBuffer();
    void storePreGammaBuffer(const std::uint8_t* bytes, std::size_t length) { myPre.assign(bytes, bytes + length); }
    void storePostGammaBuffer(const std::uint8_t* bytes, std::size_t length) { myPost.assign(bytes, bytes + length); }
    void storeCalibMatrixBuffer(const std::uint8_t* bytes, std::size_t length) { myMatrix.assign(bytes, bytes + length); }

    const std::vector<std::uint8_t>& preGammaBuffer() const { return myPre; }
    const std::vector<std::uint8_t>& postGammaBuffer() const { return myPost; }
    const std::vector<std::uint8_t>& calibMatrixBuffer() const { return myMatrix; }

private:
    std::vector<std::uint8_t> myPost;
    std::vector<std::uint8_t> myPre;
    std::vector<std::uint8_t> myMatrix;
};

class SW320_RTKScaler : public RTKScaler {
public:
    void resetToLinear() override { sendDefaultTables(); }
};

/// The slower RTK scalers: a 128-entry pre-gamma table in 199 bytes.
class RTKScaler_Slow : public RTKScaler {
public:
    void resetToLinear() override { sendDefaultTables(); }
    BenQPreGammaSpecs preGammaSpecs() const override;
    bool preparePreGammaLUT(const std::uint16_t* table) override;
    bool writePreGammaBuffer() override;
};

class SW240_RTKScaler : public RTKScaler_Slow {};
class SW271_RTKScaler : public RTKScaler_Slow {};

/// With a post-gamma channel block of 2052 bytes it takes 1024 entries a channel.
class SW2700_RTKScaler : public RTKScaler_Slow {
public:
    BenQPostGammaSpecs postGammaSpecs() const override;
    bool preparePostGammaLUT(const std::uint16_t* table) override;
    bool preparePostGammaLUT1024(const std::uint16_t* table);

private:
    bool framed() const { return geometry().postEntries == 2052; }
};

/// The scaler of a type number: 0 RTK, 1 SW2700, 2 SW271, 3 SW240, 4 SW320,
/// 6 P3200, 7 SW270C, any other MST.
std::unique_ptr<BenQScaler> createBenQScaler(int type);

} // namespace orvane
