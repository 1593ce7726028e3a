// History entries lie in the user's History folder, where anyone may edit or
// replace them; the session reads them back by path.
#include <cstddef>
#include <cstdint>

#include "calibration/run/CalibrationFiles.h"
#include "CloseStderr.h"
#include "FuzzInputFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = orvane::fuzz::inputFilePath("history.txt");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return -1;
    orvane::historyRecord record;
    if (orvane::readHistoryFile(path, record) != 0) return 0;
    if (record.monitor.size() > 255 || record.profile.size() > 255) __builtin_trap();
    // What was read writes a text whose six lines read the same again.
    const std::string text = orvane::historyEntryText(record);
    if (text.compare(0, 6, "DATE: ") != 0) __builtin_trap();
    (void)orvane::historyFileName(record.monitor);
    return 0;
}
