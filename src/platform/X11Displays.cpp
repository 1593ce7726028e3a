/*
 * Reads the monitor layout, EDID blocks and gamma tables through RandR, and reads and writes byte
 * properties on the root window. Callers reach it through displayBackend, which builds the X11
 * backend on first use unless setDisplayBackend has put another in place. A head's id is its CRTC
 * id, so an id from listHeads is what the gamma calls expect back. Gamma tables go through
 * resampleTable in both directions, since the caller's table and the hardware's may differ in
 * length. An output whose EDID RandR does not give is looked up in the kernel's DRM folder.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "foundation/Handle.h"
#include "platform/Displays.h"
#include "platform/detail/X11Connection.h"

namespace orvane::platform {
namespace {

// The platform layer lies below the log channels: failures go back as
// values, and the caller's area logs them.
Error fail(Errc code, std::string text)
{
    return Error{code, std::move(text)};
}

// Guards both theBackend and theDrmFolder. listHeads takes it through edidFromDrm while holding
// its own mutex, so code that holds this lock must not call into a backend: the reverse order
// could deadlock.
std::mutex theBackendMutex;
std::shared_ptr<DisplayBackend> theBackend;
std::string theDrmFolder = "/sys/class/drm";

using ScreenResources = Handle<XRRScreenResources, XRRFreeScreenResources>;
using CrtcInfo = Handle<XRRCrtcInfo, XRRFreeCrtcInfo>;
using OutputInfo = Handle<XRROutputInfo, XRRFreeOutputInfo>;
using CrtcGamma = Handle<XRRCrtcGamma, XRRFreeGamma>;

// An empty result means RandR has no usable EDID for the output; listHeads then turns to
// edidFromDrm.
std::vector<std::uint8_t> outputEdid(Display* display, RROutput output)
{
    // True looks the atom up without creating it: None tells that nothing on this server has named
    // such a property, so no output can have one.
    Atom edidAtom = XInternAtom(display, "EDID", True);
    if (edidAtom == None) return {};
    unsigned char* data = nullptr;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    // 32768 longs is far more than any EDID with its extension blocks.
    if (XRRGetOutputProperty(display, output, edidAtom, 0, 32768, False, False, AnyPropertyType, &type, &format,
                             &count, &remaining, &data) != Success)
        return {};
    std::vector<std::uint8_t> bytes;
    // EDID is a string of bytes, so data in 16- or 32-bit items is ignored. The buffer is Xlib's
    // and is freed whether or not it was used.
    if (data && format == 8 && count > 0) bytes.assign(data, data + count);
    if (data) XFree(data);
    return bytes;
}

class X11DisplayBackend : public DisplayBackend {
public:
    // Walks the CRTCs, not the outputs: two monitors that mirror one CRTC come back as one head
    // with two outputs. With no active CRTC the list is empty, which is not an error.
    Result<std::vector<DisplayHead>> listHeads() override
    {
        Display* display = detail::x11Display();
        if (!display) return fail(Errc::deviceLost, "no X display");
        std::lock_guard lock(myMutex);
        // A display unplugged during the walk makes its queries fail; Xlib's
        // default handler would end the process, the trap lets them give null.
        detail::X11ErrorTrap trap(display);
        Window root = DefaultRootWindow(display);
        int eventBase = 0, errorBase = 0;
        if (!XRRQueryExtension(display, &eventBase, &errorBase))
            return fail(Errc::unsupported, "the X server has no RandR");
        // The Current variant answers from the server's state; the plain one
        // probes the hardware and can take a second.
        ScreenResources resources{XRRGetScreenResourcesCurrent(display, root)};
        if (!resources) return fail(Errc::deviceLost, "RandR gives no screen resources");
        RROutput primary = XRRGetOutputPrimary(display, root);
        std::vector<DisplayHead> heads;
        for (int c = 0; c < resources->ncrtc; ++c) {
            CrtcInfo crtc{XRRGetCrtcInfo(display, resources.get(), resources->crtcs[c])};
            // A CRTC without a mode or without outputs shows nothing. The null test comes first,
            // as a CRTC that vanished during the walk has no fields to read.
            if (!crtc || crtc->mode == None || crtc->noutput == 0) continue;
            DisplayHead head;
            head.id = resources->crtcs[c];
            head.x = crtc->x;
            head.y = crtc->y;
            head.width = int(crtc->width);
            head.height = int(crtc->height);
            head.gammaSize = XRRGetCrtcGammaSize(display, resources->crtcs[c]);
            for (int o = 0; o < crtc->noutput; ++o) {
                OutputInfo info{XRRGetOutputInfo(display, resources.get(), crtc->outputs[o])};
                // The head stays in the list even if one of its outputs cannot be read.
                if (!info) continue;
                DisplayOutput out;
                // The name is taken by its stated length; a negative one would turn into a huge
                // size_t, hence the clamp to 0.
                out.name.assign(info->name, std::size_t(std::max(info->nameLen, 0)));
                out.connected = info->connection == RR_Connected;
                out.mmWidth = int(info->mm_width);
                out.mmHeight = int(info->mm_height);
                out.edid = outputEdid(display, crtc->outputs[o]);
                if (out.edid.empty()) out.edid = edidFromDrm(out.name);
                // One primary output makes the whole head primary, also when other outputs mirror
                // it.
                if (crtc->outputs[o] == primary) head.primary = true;
                head.outputs.push_back(std::move(out));
            }
            heads.push_back(std::move(head));
        }
        // Without a primary output the server treats the first head as the main one.
        if (!heads.empty() && std::none_of(heads.begin(), heads.end(), [](const DisplayHead& h) { return h.primary; }))
            heads.front().primary = true;
        return heads;
    }

    // Gives 256 entries per channel, whatever the length of the hardware's table.
    Result<GammaRamp> getGammaRamp(std::uint64_t head) override
    {
        Display* display = detail::x11Display();
        if (!display) return fail(Errc::deviceLost, "no X display");
        std::lock_guard lock(myMutex);
        detail::X11ErrorTrap trap(display);
        int size = XRRGetCrtcGammaSize(display, RRCrtc(head));
        // The sync brings in an error of the size query before the size is used. A table of 0 or 1
        // entries leaves nothing to interpolate between.
        if (trap.sync() != 0 || size <= 1) return fail(Errc::unsupported, "the display has no gamma table");
        CrtcGamma gamma{XRRGetCrtcGamma(display, RRCrtc(head))};
        // The lambda below reads size values from each channel, so a table of another length must
        // not get that far.
        if (trap.sync() != 0 || !gamma || gamma->size != size)
            return fail(Errc::deviceLost, "the display's gamma table cannot be read");
        auto channel = [&](const unsigned short* values) {
            return resampleTable(std::vector<std::uint16_t>(values, values + size), 256);
        };
        return GammaRamp{channel(gamma->red), channel(gamma->green), channel(gamma->blue)};
    }

    // Fits the ramp to the hardware's length. The three channels may differ in length, as each is
    // resampled on its own.
    Result<void> setGammaRamp(std::uint64_t head, const GammaRamp& ramp) override
    {
        Display* display = detail::x11Display();
        if (!display) return fail(Errc::deviceLost, "no X display");
        if (ramp.red.size() < 2 || ramp.green.size() < 2 || ramp.blue.size() < 2)
            return fail(Errc::badData, "a gamma ramp needs at least two entries per channel");
        std::lock_guard lock(myMutex);
        detail::X11ErrorTrap trap(display);
        int size = XRRGetCrtcGammaSize(display, RRCrtc(head));
        if (trap.sync() != 0 || size <= 1) return fail(Errc::unsupported, "the display has no gamma table");
        CrtcGamma gamma{XRRAllocGamma(size)};
        if (!gamma) return fail(Errc::ioFailed, "no memory for a gamma table");
        const auto r = resampleTable(ramp.red, std::size_t(size));
        const auto g = resampleTable(ramp.green, std::size_t(size));
        const auto b = resampleTable(ramp.blue, std::size_t(size));
        std::copy(r.begin(), r.end(), gamma->red);
        std::copy(g.begin(), g.end(), gamma->green);
        std::copy(b.begin(), b.end(), gamma->blue);
        // This request has no reply, so a refusal shows only at the sync after it.
        XRRSetCrtcGamma(display, RRCrtc(head), gamma.get());
        if (int code = trap.sync(); code != 0)
            return fail(Errc::deviceLost, "the display refused the gamma table (X error " +
                                                   std::to_string(code) + ")");
        return {};
    }

    // Replaces the property with the bytes as 8-bit CARDINAL items. Empty bytes delete it, so a
    // later getRootProperty answers notFound and not an empty value.
    Result<void> setRootProperty(const std::string& name, const std::vector<std::uint8_t>& bytes) override
    {
        Display* display = detail::x11Display();
        if (!display) return fail(Errc::deviceLost, "no X display");
        std::lock_guard lock(myMutex);
        detail::X11ErrorTrap trap(display);
        Atom atom = detail::x11Atom(display, name.c_str());
        Window root = DefaultRootWindow(display);
        if (bytes.empty())
            XDeleteProperty(display, root, atom);
        else
            XChangeProperty(display, root, atom, XA_CARDINAL, 8, PropModeReplace, bytes.data(), int(bytes.size()));
        if (int code = trap.sync(); code != 0)
            return fail(Errc::ioFailed, "the root window refused " + name + " (X error " + std::to_string(code) +
                                                 ")");
        return {};
    }

    Result<std::vector<std::uint8_t>> getRootProperty(const std::string& name) override
    {
        Display* display = detail::x11Display();
        if (!display) return fail(Errc::deviceLost, "no X display");
        std::lock_guard lock(myMutex);
        Atom atom = XInternAtom(display, name.c_str(), True);
        if (atom == None) return Error{Errc::notFound, name + " is not set"};
        unsigned char* data = nullptr;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        // Length in 32-bit units: 64 MiB covers any profile.
        if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, 16 * 1024 * 1024, False, AnyPropertyType,
                               &type, &format, &count, &remaining, &data) != Success)
            return fail(Errc::ioFailed, "cannot read " + name);
        std::vector<std::uint8_t> bytes;
        // An atom can exist while the root window has no such property; the server then answers
        // with type None. A property in 16- or 32-bit items counts as found but gives no bytes.
        bool found = type != None;
        if (data && format == 8) bytes.assign(data, data + count);
        if (data) XFree(data);
        if (!found) return Error{Errc::notFound, name + " is not set"};
        return bytes;
    }

private:
    std::mutex myMutex;
};

} // namespace

// The reference does not keep the backend alive: setDisplayBackend lets go of the old one, so do
// not hold the reference across a replacement.
DisplayBackend& displayBackend()
{
    std::lock_guard lock(theBackendMutex);
    if (!theBackend) theBackend = makeX11DisplayBackend();
    return *theBackend;
}

// After a null backend the next displayBackend call builds the X11 one again.
void setDisplayBackend(std::shared_ptr<DisplayBackend> backend)
{
    std::lock_guard lock(theBackendMutex);
    theBackend = std::move(backend);
}

std::shared_ptr<DisplayBackend> makeX11DisplayBackend()
{
    return std::make_shared<X11DisplayBackend>();
}

// Interpolates linearly and keeps both ends. {0, 100} stretched to 3 entries has a step of 0.5 and
// gives 0, 50, 100. An empty table gives count zeros; a table of one entry, or a count of 1,
// repeats the first entry.
std::vector<std::uint16_t> resampleTable(const std::vector<std::uint16_t>& table, std::size_t count)
{
    std::vector<std::uint16_t> out(count, 0);
    if (table.empty() || count == 0) return out;
    if (table.size() == 1 || count == 1) {
        std::fill(out.begin(), out.end(), table.front());
        return out;
    }
    const double step = double(table.size() - 1) / double(count - 1);
    for (std::size_t i = 0; i < count; ++i) {
        double at = double(i) * step;
        // The last position falls on the final entry, where low + 1 would leave the table. Held
        // one lower, low gets a frac of 1 and yields that same entry: with 2 entries and at = 1,
        // low is 0 and the value is table[1].
        auto low = std::min(std::size_t(at), table.size() - 2);
        double frac = at - double(low);
        double value = table[low] + (double(table[low + 1]) - double(table[low])) * frac;
        // The cast cuts the fraction off, so adding 0.5 first rounds to the nearest: 49.7 becomes
        // 50.
        out[i] = std::uint16_t(std::clamp(value + 0.5, 0.0, 65535.0));
    }
    return out;
}

void setDrmFolder(const std::string& folder)
{
    std::lock_guard lock(theBackendMutex);
    theDrmFolder = folder;
}

// Returns the first non-empty edid file whose connector folder matches the output name, or nothing
// if the folder cannot be opened or no such file is found.
std::vector<std::uint8_t> edidFromDrm(const std::string& outputName)
{
    std::string folder;
    {
        std::lock_guard lock(theBackendMutex);
        // Copied out so that the file reading below runs without the lock.
        folder = theDrmFolder;
    }
    // The kernel names connectors "card0-HDMI-A-1" where XRandR says "HDMI-1"
    // (or "HDMI-A-1" with the modesetting driver): compare without the card
    // prefix and with the connector-type letter dropped.
    auto plain = [](const std::string& name) {
        std::string out;
        // At the first dash of "HDMI-A-1" the test sees "-A-": the dash is kept, the letter and
        // the second dash are skipped, and "HDMI-1" is left. "eDP-1" passes unchanged.
        for (std::size_t i = 0; i < name.size(); ++i) {
            out += name[i];
            bool letter = i + 2 < name.size() && name[i] == '-' && (name[i + 1] == 'A' || name[i + 1] == 'B') &&
                          name[i + 2] == '-';
            if (letter) i += 2;
        }
        return out;
    };
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) != 0) continue;
        // The cards' own entries, such as "card0", have no dash and are no connectors.
        auto dash = name.find('-');
        if (dash == std::string::npos) continue;
        std::string connector = name.substr(dash + 1);
        if (connector != outputName && plain(connector) != plain(outputName)) continue;
        std::ifstream in(entry.path() / "edid", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file is empty when the kernel has no EDID for the connector. The search then goes
        // on, as another card may have a connector of the same plain name.
        if (!bytes.empty()) return bytes;
    }
    return {};
}

} // namespace orvane::platform
