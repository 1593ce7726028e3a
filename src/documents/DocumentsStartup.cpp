#include "documents/DocumentsStartup.h"

#include <memory>

#include "documents/DownloadQueue.h"
#include "documents/FileDownloader.h"
#include "tiles/SubstrateDownloader.h"

namespace orvane {

void installDocumentsArea()
{
    installDownloadQueue();
    setSubstrateDownloaderMaker([](const SubstrateFolders& folders) -> std::shared_ptr<SubstrateDownloader> {
        auto downloader = std::make_shared<fileDownloader>();
        downloader->missingTileFolder = folders.missingTileFolder;
        downloader->ownerType = "renderer";
        downloader->serverFolder = folders.serverFolder;
        downloader->tileServerFolder = folders.serverFolder;
        downloader->cacheFolder = folders.localFolder;
        downloader->localFolder = folders.localFolder;
        return downloader;
    });
}

} // namespace orvane
