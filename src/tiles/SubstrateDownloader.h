#pragma once

// What the tile engine asks of the downloader that fetches a substrate
// pyramid (the paper under an image's tiles) from the proof server. The image
// documents' fileDownloader is one: the documents area's start-up installs
// the maker, so the engine never reaches up into the documents. Without a
// maker no substrate is fetched.
//
// Threads: made and asked on the viewer thread (painting); deliveries reach
// the downloader on the main thread, as its own header says.

#include <functional>
#include <memory>
#include <string>

namespace orvane {

class SubstrateDownloader {
public:
    virtual ~SubstrateDownloader() = default;
    /// Asks for a file of the server (the pyramid's description).
    virtual void requestFile(std::string url) = 0;
    /// Asks for the tile file at this local path (a provider's missing tile).
    virtual void requestTile(std::string localTilePath) = 0;
    /// Requests under way.
    virtual int requestedCount() const = 0;
    /// The tile folder below the local folder.
    virtual std::string getTileFolder() = 0;
    /// The local folder the pyramid is written into.
    virtual std::string downloadFolder() const = 0;
};

/// Where a substrate pyramid comes from and goes to.
struct SubstrateFolders {
    std::string serverFolder;      ///< the pyramid's folder on the server
    std::string localFolder;       ///< its copy, below the temporary folder
    std::string missingTileFolder; ///< where the stand-in for a tile the server lacks is
};

using SubstrateDownloaderMaker = std::function<std::shared_ptr<SubstrateDownloader>(const SubstrateFolders&)>;
/// Installed by the documents area's start-up; empty removes it. Any thread.
void setSubstrateDownloaderMaker(SubstrateDownloaderMaker maker);
/// A new downloader for the folders; null without a maker.
std::shared_ptr<SubstrateDownloader> makeSubstrateDownloader(const SubstrateFolders& folders);

} // namespace orvane
