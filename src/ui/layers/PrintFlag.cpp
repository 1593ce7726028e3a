#include "ui/layers/PrintFlag.h"

#include <atomic>

namespace orvane {

namespace {
std::atomic<bool> thePrintRendering{false};
} // namespace

bool isPrintRendering() { return thePrintRendering.load(); }
void setPrintRendering(bool on) { thePrintRendering = on; }

} // namespace orvane
