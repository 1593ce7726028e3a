#include "devices/vendor/spotread/SpotreadDevice.h"

namespace orvane::spotread {

namespace {
// A connect lists, opens and asks for the name within moments; an instrument
// plugged in later is found once this has passed.
constexpr auto kListingLife = std::chrono::seconds(5);

SpotreadResult notOpen()
{
    SpotreadResult r;
    r.outcome = Outcome::noInstrument;
    r.text = "no instrument is open";
    return r;
}
} // namespace

SpotreadDevice::SpotreadDevice(Family family, SpotreadSettings settings)
    : myFamily(family), mySession(std::move(settings))
{
}

const SpotreadListing& SpotreadDevice::listing()
{
    const auto now = std::chrono::steady_clock::now();
    if (!myHaveListing || now - myListed > kListingLife) {
        myListing = listSpotreadInstruments(mySession.settings());
        myListed = std::chrono::steady_clock::now();
        // A cancelled listing knows nothing: the next run lists again.
        myHaveListing = !myListing.cancelled;
    }
    return myListing;
}

int SpotreadDevice::count()
{
    int n = 0;
    for (const SpotreadPort& port : listing().ports)
        if (port.family == myFamily) ++n;
    return n;
}

bool SpotreadDevice::open(int index)
{
    int seen = 0;
    for (const SpotreadPort& port : listing().ports) {
        if (port.family != myFamily) continue;
        if (seen++ == index) {
            if (port.number != myPort) mySession.close();
            myPort = port.number;
            myConfig.port = port.number;
            return true;
        }
    }
    return false;
}

void SpotreadDevice::close()
{
    mySession.close();
    myPort = 0;
}

SpotreadResult SpotreadDevice::read()
{
    if (!isOpen()) return notOpen();
    return mySession.read(myConfig);
}

SpotreadResult SpotreadDevice::calibrate()
{
    if (!isOpen()) return notOpen();
    return mySession.calibrate(myConfig);
}

SpotreadResult SpotreadDevice::apply()
{
    if (!isOpen()) return notOpen();
    return mySession.open(myConfig);
}

std::string SpotreadDevice::displayType(const std::vector<std::string>& words, const std::vector<std::string>& without)
{
    return displayTypeWith(listing(), words, without);
}

std::string SpotreadDevice::version()
{
    // Only what a listing already told: asking for the version alone (a
    // plug-in's close does) must not run spotread.
    return myHaveListing ? myListing.version : std::string();
}

std::string SpotreadDevice::portName()
{
    for (const SpotreadPort& port : listing().ports)
        if (port.number == myPort) return port.name;
    return {};
}

} // namespace orvane::spotread
