// The colour-library widgets' downloads (a server profile, whose white point
// the widget edits, and a substrate's icon), the upload progress bars and
// the profile update: a copy of the downloaded profile with the edited white
// point and the typed name, uploaded once it reads back as written.

#include <cmath>
#include <cstdio>
#include <vector>

#include <lcms2.h>

#include "colour/Colorimetry.h"
#include "colour/LcmsDirect.h"
#include "documents/DownloadQueue.h"
#include "foundation/Path.h"
#include "markup/UIGroup.h"
#include "session/SessionState.h"
#include "session/Uploads.h"
#include "shell/MainThreadTick.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "widgets/ListWidgetMarkup.h"
#include "widgets/libraries/ColorLibraryWidgets.h"

namespace orvane {

namespace {

// Hands arriving files to the widget, which it holds weakly.
class LibraryDownloads : public DownloadingWidget {
public:
    explicit LibraryDownloads(std::weak_ptr<colorsListWidget> widget) : myWidget(std::move(widget)) {}
    void downloadListItem(qvlBrowserDownloadObject& request, const std::string& url,
                          const std::string& tempPath) override
    {
        // Once the widget is gone, lock() gives null and the arriving file is ignored.
        if (const auto widget = myWidget.lock()) {
            // The item lives on the stack for this one call, so a receiver must not keep its
            // address.
            const widgetDownloadItem item{request.kind};
            (void)widget->downloadListItem(&item, url, tempPath);
        }
    }

private:
    // The widget owns this object through its downloads member, so a shared pointer back would
    // keep both alive for good.
    std::weak_ptr<colorsListWidget> myWidget;
};

// Accepts one to nine digits and nothing else, so a sign, a space, a slash or an empty id fails.
// "42" passes and "4/2" does not.
bool decimalId(const std::string& id)
{
    return !id.empty() && id.size() <= 9 && id.find_first_not_of("0123456789") == std::string::npos;
}

// One path segment: every byte but the unreserved ones percent-encoded, and
// "." and ".." too, which would still climb.
std::string pathSegment(const std::string& text)
{
    // Encodes byte by byte, so "Matte A" becomes "Matte%20A" and ".." becomes "%2E%2E", while the
    // dot in "v1.2" stays. A slash turns into %2F, so a folder name cannot add a level to the
    // address.
    static const char* hex = "0123456789ABCDEF";
    const bool dots = text == "." || text == "..";
    std::string out;
    // The byte must be unsigned: a negative char would index outside hex in the shift below. Byte
    // 0xC3 gives entries 12 and 3, hence "%C3".
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '~' || (c == '.' && !dots);
        if (plain) {
            out += char(c);
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

} // namespace

// Decides whether a name may become a file name. It refuses an empty name, a leading dot, either
// slash, ".." anywhere (so "a..b" too) and control characters. Bytes from 128 up pass, so UTF-8
// names are accepted.
bool isSafeProfileName(const std::string& name)
{
    if (name.empty() || name.front() == '.') return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127) return false;
    return true;
}

// The folder alone is encoded, as it is free text; the host is used as given. Company 7 and folder
// "Matte A" give host + "/Substrates/7/Matte%20A/icon.jpg".
std::string substrateIconUrl(const std::string& host, int companyId, const std::string& folder)
{
    return host + "/Substrates/" + std::to_string(companyId) + "/" + pathSegment(folder) + "/icon.jpg";
}

// Works out the local path, records the request and hands it to the host. False means the same url
// is already pending; localPath is set even then, so the caller knows where the file will land.
bool colorsListWidget::requestDownload(const char* kindOfFile, const std::string& url, std::string& localPath)
{
    theDownloadQueue().setSuspended(false);
    debugPrint(stderr, "downloading %s: %s\n", kindOfFile, url.c_str());
    {
        // Both pending sets change under setLock, which is released before the host is notified.
        myMutexLock hold(setLock);
        localPath = widgetDownloadPath(url);
        // A request still waiting is not sent again.
        if (!pendingUrls.insert(url).second) return false;
        pendingFiles.insert(localPath);
    }
    // Made on the first request and reused afterwards. shared_from_this() needs a widget already
    // owned by a shared_ptr, so this cannot run from a constructor.
    if (!downloads) downloads = std::make_shared<LibraryDownloads>(std::dynamic_pointer_cast<colorsListWidget>(shared_from_this()));
    const auto request = qvlBrowserDownloadObject::makeForWidget(
        kindOfFile, std::static_pointer_cast<DownloadingWidget>(downloads), url, "");
    (void)notifyDownloadToHost(*request);
    return true;
}

// For id "42" it asks for "/Profiles/42.icc" under the page host. sourceProfilePath changes at
// once, before the file arrives, which is why uploadProfile2Server also checks that the file
// exists.
void colorsListWidget::requestProfileDownload(const std::string& id)
{
    // Only a server profile's decimal id enters the address.
    if (!decimalId(id)) return;
    (void)requestDownload("profile", getPageHostURL() + "/Profiles/" + id + ".icc", sourceProfilePath);
}

void colorsListWidget::requestSubstrateIcon(const std::string& folder)
{
    // The Lab window is closed first, whatever becomes of the request.
    openLabEditWindow(false);
    const std::string url = substrateIconUrl(getPageHostURL(), selectedCompanyId, folder);
    // Every icon lands in the same file: another substrate's picture is not
    // this one's, and this one shows when its own arrives.
    if (url != chosenIconUrl) showSubstrateThumb(false);
    // Must follow the hiding above, because showSubstrateThumb(false) clears chosenIconUrl. Set
    // any earlier, the url would be lost and the arriving icon would not match.
    chosenIconUrl = url;
    (void)requestDownload("icon", url, substrateIconPath);
}

// Shows the icon of chosenIconUrl or hides the picture. Hiding also forgets the url, so an icon
// still on its way will not bring the picture back when it lands.
void colorsListWidget::showSubstrateThumb(bool show)
{
    if (!show) chosenIconUrl.clear();
    const auto thumb =
        rootGroup ? std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("substrateThumb")) : nullptr;
    // Only the papers markup holds "substrateThumb"; the other kinds leave here.
    if (!thumb) return;
    if (show && !thumb->mImages.empty()) {
        thumb->mImages.front()->setImageFile(widgetDownloadPath(chosenIconUrl));
        logger.print("%s substrate thumbnail: %s\n", widgetGroupId().c_str(), chosenIconUrl.c_str());
    }
    // An already hidden picture needs no repaint.
    if (!show && !thumb->isVisible()) return;
    thumb->setVisible(show);
    invalidateWindow();
}

// Takes in a finished download. A profile supplies the white point, description and source path
// for editing, while an icon is shown if it is still the chosen one. False is returned in one
// case: a profile that cannot be opened.
bool colorsListWidget::downloadListItem(const widgetDownloadItem* item, const std::string& url, const std::string& file)
{
    if (!floatingWidget::downloadListItem(item, url, file)) return true;
    // The file that came, not the last one asked for.
    const std::string arrived = widgetDownloadPath(url);
    if (item->kind == "profile") {
        if (!fileExists(arrived)) return true;
        lcms_direct profile;
        if (!profile.open(arrived.c_str())) return false;
        float xyz[3] = {0, 0, 0};
        profile.getWhitePoint(xyz[0], xyz[1], xyz[2]);
        // The profile holds XYZ with white near 1, while the Lab conversion works on a scale of
        // 100. D50 white, about 0.964, 1, 0.825, becomes 96.4, 100, 82.5 and so Lab 100, 0, 0.
        // writeUpdatedProfile divides by 100 on the way back.
        for (float& v : xyz) v *= 100;
        XYZ2Lab_D50(xyz, paperLab.data());
        sourceProfileDescription = profile.getDescription();
        sourceProfilePath = arrived;
        showWhitePointEditState(true, true);
        return true;
    }
    // A late icon of a substrate no longer chosen is stored, not shown.
    if (item->kind == "icon" && fileExists(arrived) && !chosenIconUrl.empty() && url == chosenIconUrl)
        showSubstrateThumb(true);
    return true;
}

// Colour and profile uploads share this path and differ in the list id alone. The window is
// redrawn when the list reports a change.
void colorsListWidget::showListProgress(const std::string& listId, int percent, const std::string& text)
{
    if (showListUploadProgress(findList(listId).get(), percent, text)) invalidateWindow();
}

void colorsListWidget::setUploadProgress(int percent, const std::string& text) { showListProgress(colorsListId, percent, text); }

void colorsListWidget::setProfileUploadProgress(int percent, const std::string& text)
{
    showListProgress(profilesListId, percent, text);
}

// Puts the copy beside the source, under the new name and with the source's extension. "/d/12.icc"
// and "Matte" give "/d/Matte.icc".
std::string profileCopyPath(const std::string& sourcePath, const std::string& name)
{
    const myPath source(sourcePath);
    std::string folder = sourcePath.substr(0, sourcePath.size() - source.fileName().size());
    std::string path = folder + name + source.extension();
    // A typed "Matte.icc" would end in ".icc.icc", so the last four characters go. The comparison
    // uses a lower-case copy, which also catches "Matte.ICC" and leaves the case in the path as
    // typed.
    if (path.size() > 8) {
        std::string end = path.substr(path.size() - 8);
        for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (end == ".icc.icc") path.resize(path.size() - 4);
    }
    return path;
}

// Changes the file at path in place, so the caller passes a copy. The result is true only if lcms2
// then reads back both the white point and the name.
bool writeUpdatedProfile(const std::string& path, const std::array<float, 3>& lab, const std::string& name)
{
    float xyz[3];
    Lab2XYZ_D50(lab.data(), xyz);
    {
        // The inner block destroys this object before lcms2 opens the same file for the check.
        lcms_direct profile;
        if (!profile.open(path.c_str())) return false;
        if (!profile.setWhitePoint(xyz[0] / 100, xyz[1] / 100, xyz[2] / 100)) return false;
        std::uint32_t size = 0;
        if (profile.findTag(cmsSigProfileDescriptionTag, &size)) {
            // Replacing the tag writes the file, the white point with it.
            if (!profile.setDescription(name.c_str())) return false;
        } else {
            // A profile without a description gets one.
            std::vector<std::uint8_t> tag;
            if (!buildDescriptionTag(profile.profile, name.c_str(), tag) ||
                !profile.appendTag(cmsSigProfileDescriptionTag, tag.data(), std::uint32_t(tag.size()), false))
                return false;
        }
        if (profile.profile && !profile.saveToOwnFile()) return false;
    }
    // Read back by lcms2 itself: what goes to the server is what was written.
    cmsHPROFILE check = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!check) return false;
    bool same = false;
    // The tag's memory belongs to the profile handle, so it is used before cmsCloseProfile and not
    // freed here.
    if (const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(check, cmsSigMediaWhitePointTag))) {
        // Profiles store XYZ in steps of 1/65536, about 0.000015, so rounding stays far below the
        // 0.001 allowed here.
        same = std::fabs(white->X - xyz[0] / 100) < 1e-3 && std::fabs(white->Y - xyz[1] / 100) < 1e-3 &&
               std::fabs(white->Z - xyz[2] / 100) < 1e-3;
        // Room for the name, one more character and the terminator. A longer description that
        // merely begins with the name then keeps its extra character and fails the comparison.
        std::vector<char> text(name.size() + 2);
        const cmsUInt32Number n = cmsGetProfileInfoASCII(check, cmsInfoDescription, "en", "US", text.data(),
                                                         cmsUInt32Number(text.size()));
        same = same && n > 0 && std::string(text.data()) == name;
    }
    cmsCloseProfile(check);
    return same;
}

// Saves the edited white point under the typed name and uploads the copy. Each step must succeed
// before the next, so a failed check or write uploads nothing.
void colorsListWidget::uploadProfile2Server()
{
    showProfileNameEditor(false);
    const auto box = rootGroup ? std::dynamic_pointer_cast<qvlUIObjectRect>(rootGroup->getObject("updateProfile")) : nullptr;
    if (const auto field = box ? std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById("nameEdit")) : nullptr) {
        setUploadProfileButtonEnabled(true);
        newProfileName = field->getText();
    }
    // An emptied name field falls back to the downloaded profile's description, which has to pass
    // the same name check.
    const std::string name = newProfileName.empty() ? sourceProfileDescription : newProfileName;
    if (!isSafeProfileName(name) || sourceProfilePath.empty() || !fileExists(sourceProfilePath)) {
        logger.print("profile update refused: no source profile or an unsafe name\n");
        return;
    }
    const std::string path = profileCopyPath(sourceProfilePath, name);
    // A failed copy stops the update: the source itself is never changed.
    if (path == sourceProfilePath || !copyFile(path.c_str(), sourceProfilePath.c_str())) return;
    // The description comes from the final path, not from the typed text, so file name and
    // description agree after a doubled extension was trimmed.
    if (!writeUpdatedProfile(path, paperLab, myPath(path).baseName())) {
        logger.print("profile update: the copy did not read back as written\n");
        return;
    }
    // Set before the upload starts, because the progress callback shows this name.
    uploadingProfileName = myPath(path).baseName();
    (void)startProfileUpload(path, &colorsListWidget::onProfileUploaded, &colorsListWidget::onProfileUploadProgress,
                             shared_from_this());
}

void colorsListWidget::onProfileUploadProgress(const std::shared_ptr<void>& owner, int percent)
{
    // A void pointer carries no type, so it is turned back into floatingWidget first; dynamic_cast
    // can then find the colorsListWidget or give null.
    if (auto* widget = dynamic_cast<colorsListWidget*>(static_cast<floatingWidget*>(owner.get())))
        widget->setProfileUploadProgress(percent, widget->uploadingProfileName);
}

void colorsListWidget::onProfileUploaded(const std::shared_ptr<void>& owner, const std::string& filePath, int profileId,
                                         const std::string& fingerprint)
{
    auto* widget = dynamic_cast<colorsListWidget*>(static_cast<floatingWidget*>(owner.get()));
    if (!widget) return;
    (void)widget->addUploadedProfile(filePath, profileId, fingerprint);
    // The lists are refreshed after the new profile is added, so the refresh can take it in.
    widget->refreshLists();
    // These widgets upload one profile at a time: the run always ends here.
    widget->setUploadCancelEnabled(false);
}

} // namespace orvane
