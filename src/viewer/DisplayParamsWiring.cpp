// The viewer's display-parameter loading reads through the calibration
// run's database.
#include "viewer/DisplayParamsWiring.h"

#include "calibration/run/DisplayParams.h"
#include "viewer/DisplayArrangement.h"

namespace orvane {

void installDisplayParamsReader()
{
    setDisplayParamsReader([](const std::string& path) { (void)readDisplayParamsAt(path); });
}

namespace {
const bool theReaderInstalled = [] {
    installDisplayParamsReader();
    return true;
}();
} // namespace

} // namespace orvane
