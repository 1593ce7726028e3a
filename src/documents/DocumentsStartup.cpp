/*
 * Hooks the documents' code into the shell, the tile engine and the toolkit through callbacks, so
 * those areas can reach it without naming its classes. The callbacks run later, when a substrate
 * needs a downloader or a render asks for a tooltip.
 */
#include "documents/DocumentsStartup.h"

#include <memory>
#include <string>

#include "documents/DownloadQueue.h"
#include "documents/FileDownloader.h"
#include "documents/ImagesLayout.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/Factories.h"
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
        // Tiles and plain files share one server folder here, and below likewise one local folder.
        downloader->tileServerFolder = folders.serverFolder;
        downloader->cacheFolder = folders.localFolder;
        downloader->localFolder = folders.localFolder;
        return downloader;
    });
    // A render's tooltip is drawn by the images layout of its viewer.
    ToolkitFactories factories = toolkitFactories();
    // The current set is copied and put back with this one entry changed, so factories set earlier
    // stay.
    factories.dockTooltip = [](const std::shared_ptr<qvlViewerInstance>& instance, int x, int y,
                               const std::string& text, const std::string& placement) {
        const auto layout = instance ? std::dynamic_pointer_cast<qvlImagesLayout>(instance->getViewer()) : nullptr;
        if (!layout) return false;
        layout->showTooltipText(x, y, text, placement);
        return true;
    };
    setToolkitFactories(std::move(factories));
}

} // namespace orvane
