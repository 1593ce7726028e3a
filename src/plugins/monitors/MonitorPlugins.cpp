/*
 * Links a monitor bundle's Name to the procedure that creates its plug-in. On a bind message the
 * table is searched and a match wires both the proxy and the data block; other messages go to the
 * common answerer.
 */
#include "plugins/monitors/MonitorPlugins.h"

#include <cstring>

#include "plugins/framework/UUPluginMgr.h"
#include "plugins/framework/UUPlugin.h"
#include "plugins/monitors/GenericMonitors.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"
#include "plugins/monitors/eizo/EizoMonitor.h"
#include "plugins/monitors/nec/UUPluginMonitor_NEC_LCD.h"

namespace orvane {

namespace {

// The NEC plug-in gets its procedures with its own code; until then its
// bundle drops out as GenericCRT does.
const MonitorPluginEntry kMonitorPlugins[] = {
    {"Generic_LCD", createGenericLCD},
    {"Native", createGenericLCD},
    {"LCD_Brightness", createGenericLCD},
    {"LCD_BrightnessGains", createGenericLCD},
    {"Apple_LCD", createAppleLCD},
    {"Apple_XDR", createAppleLCD},
    {"Eizo_LCD", createEizoLCD},
    {"NEC_LCD", createNECLCD},
    {"BENQ_LCD", createBENQLCD},
    {"GenericCRT", nullptr},
    {"Quato_LCD", nullptr},
};

} // namespace

std::span<const MonitorPluginEntry> monitorPluginEntries() { return kMonitorPlugins; }

int acceptMonitorPlugin(UUPluginData* data, int message)
{
    if (!data) return 0;
    if (message == hostMessage::bind) {
        UUPlugin_Common* proxy = data->hostObject;
        // A missing proxy or one of another type is left untouched, with the same 0 as a
        // successful bind.
        if (!proxy || proxy->typeCode != kTypeCodeMonitor) return 0;
        for (const MonitorPluginEntry& entry : kMonitorPlugins) {
            // The match is exact and case-sensitive; an unlisted Name leaves the procedures as
            // they were.
            if (std::strcmp(entry.name, data->name) != 0) continue;
            proxy->mainCaller = callPluginMainProc;
            data->mainProc = monitorPluginMainProc;
            data->createProc = entry.create;
            break;
        }
        return 0;
    }
    int status = 0;
    // status counts only when the common answerer took the message.
    if (answerCommonHostMessage(data, message, &status)) return status;
    return kUUERR_notImplemented;
}

} // namespace orvane
