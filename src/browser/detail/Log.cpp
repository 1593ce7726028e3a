/*
 * Builds the "browser" log channel on first use and returns that same object on later calls.
 */
#include "browser/detail/Log.h"

namespace orvane {

const LogChannel& browserLog()
{
    static const LogChannel channel{"browser"};
    return channel;
}

} // namespace orvane
