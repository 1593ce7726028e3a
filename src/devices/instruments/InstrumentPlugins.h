#pragma once

// The instrument plug-ins compiled into the program: the proxy class of an
// instrument bundle by its folder name, the implementation by its Name, and
// the host callback that binds them.

#include <span>
#include <string>

#include "plugins/framework/UUPluginData.h"

namespace orvane {

class UUPlugin_Common;

/// A bundle Name and its create procedure. `bySubstring` accepts every Name
/// that contains the text; a null procedure accepts the Name without a
/// plug-in (its set-up fails and the bundle drops out).
struct InstrumentPluginEntry {
    const char* name;
    bool bySubstring;
    UUPluginImplementation_CreateObject_Proc create;
};
std::span<const InstrumentPluginEntry> instrumentPluginEntries();

/// A folder-name text and the proxy class of the bundles whose folder names
/// contain it, tried in order; a null maker skips the bundle.
struct InstrumentBundleKind {
    const char* folderText;
    UUPlugin_Common* (*makeProxy)();
};
std::span<const InstrumentBundleKind> instrumentBundleKinds();

/// The proxy for a bundle folder name, or null when none is made for it.
UUPlugin_Common* makeInstrumentProxy(const std::string& folderName);

/// The host callback of instrument plug-ins: message 0 binds a proxy of
/// type INST whose Name the table accepts; 1 and 101 answer 2, 2 answers 0,
/// 3, 4 and 102 do nothing, 5 and 6 are the sound messages; others 7001.
int acceptInstrumentPlugin(UUPluginData* data, int hostMessage);

/// The UIName an instrument bundle is listed under (the makers' current names
/// for three of them).
std::string listedInstrumentName(const std::string& uiName);

} // namespace orvane
