// Validation result files lie in the user's History folder and are read back
// for the host's result rows.
#include <cstddef>
#include <cstdint>
#include <memory>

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
    const std::string& path = orvane::fuzz::inputFilePath("validation.txt");
    if (!orvane::fuzz::writeInputFile(path, data, size)) return -1;
    auto results = std::make_unique<orvane::validationResultSet>();
    if (!orvane::readValidationResultsFile(path, *results)) return 0;
    if (results->count > orvane::kValidationResultLimit || results->monitor.size() > 255) __builtin_trap();
    // The set as read writes out with no more rows than it holds.
    const std::string text = orvane::validationResultsText(*results, "p");
    std::size_t rows = 0;
    for (std::size_t at = text.find("\n> "); at != std::string::npos; at = text.find("\n> ", at + 1)) ++rows;
    if (rows != results->count) __builtin_trap();
    return 0;
}
