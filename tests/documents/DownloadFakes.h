#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "documents/DownloadQueue.h"
#include "documents/FileDownloader.h"
#include "documents/LayoutDownloads.h"
#include "shell/PageChannel.h"
#include "support/TempRoot.h"

namespace orvane::test {

/// The host's download service as a recorder: every (id, URL) it is told.
class RecordingHost {
public:
    std::vector<std::pair<std::string, std::string>> told;
    RecordingHost()
    {
        hostCallbacks().downloadRequest = [this](const std::string& id, const std::string& url) {
            told.emplace_back(id, url);
        };
    }
    ~RecordingHost() { hostCallbacks().downloadRequest = {}; }
    std::vector<std::string> urls() const
    {
        std::vector<std::string> out;
        for (const auto& t : told) out.push_back(t.second);
        return out;
    }
    const std::string& lastId() const { return told.back().first; }
};

/// A clean queue for each test: empty, not suspended, ids from -1, installed.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installDownloadQueue();
        theDownloadQueue().setSuspended(false);
        theDownloadQueue().clear();
        resetDownloadRequestIds();
    }
    void TearDown() override
    {
        theDownloadQueue().setSuspended(false);
        theDownloadQueue().clear();
    }
    RecordingHost host;
};

/// A layout holding a set of images.
class FakeLayout : public LayoutDownloads {
public:
    std::set<const fileDownloader*> held;
    std::shared_ptr<LayoutImage> drawn, selected;
    bool holdsImage(const fileDownloader& image) override { return held.count(&image) != 0; }
    ViewerInstancePtr getViewerInstance() override { return nullptr; }
    std::shared_ptr<LayoutImage> drawingImage() override { return drawn; }
    std::shared_ptr<LayoutImage> selectedImage() override { return selected; }
};

/// An image of a layout that records its hooks. Its file delivery hands a
/// pending action on as the image document does.
class FakeImage : public LayoutImage {
public:
    std::weak_ptr<LayoutDownloads> layout;
    std::vector<std::string> calls;
    std::shared_ptr<LayoutDownloads> owningLayout() override { return layout.lock(); }
    void imagePropertiesDownloaded(std::string path) override { calls.push_back("properties " + path); }
    void spotDefinitionsDownloaded(std::string path) override { calls.push_back("spots " + path); }
    bool completePending(std::string path) override
    {
        const std::string action = getPending(path);
        calls.push_back("complete " + path + (action.empty() ? "" : " -> " + action));
        if (!action.empty()) removePending(path);
        return !action.empty();
    }
    void fileDownloadFailed(std::string url) override
    {
        calls.push_back("failed " + url);
        LayoutImage::fileDownloadFailed(url);
    }
    bool fileDownloaded(std::string url, std::string tempPath, std::string localPath, bool store) override
    {
        const bool result = LayoutImage::fileDownloaded(url, tempPath, localPath, store);
        calls.push_back("file " + url);
        completePending(url);
        return result;
    }
};

/// A delivered temporary file, as the host writes it.
inline std::string hostFile(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path file = tempRoot() / "host" / name;
    writeFile(file, bytes);
    return file.string();
}

} // namespace orvane::test
