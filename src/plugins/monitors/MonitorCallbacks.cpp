/*
 * Starts from an all-default record, so hooks not set here stay null.
 */
#include "plugins/monitors/MonitorCallbacks.h"

namespace orvane {

qvlMonitorCallbacks presetMonitorCallbacks()
{
    qvlMonitorCallbacks record;
    record.flags[2] = 1;
    record.flags[3] = 1;
    record.value120 = 10;
    record.value124 = 0.5f;
    return record;
}

} // namespace orvane
