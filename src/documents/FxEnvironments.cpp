/*
 * Builds the two environment roots and returns the first readable folder of the given name, the
 * installed one before the user's. The name is checked before a path is formed from it, and a root
 * that comes out empty is skipped.
 */
#include "documents/FxEnvironments.h"

#include "foundation/Path.h"
#include "shell/StartupExport.h"

namespace orvane {

namespace {

std::string withoutFinalSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool isPlainName(const std::string& name)
{
    // The length 3 keeps the NUL in the searched set; without it the string would end at the
    // backslash.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool readable(const std::string& folder) { return fileAccessUtf8(folder.c_str(), 4) == 0; }

} // namespace

std::string installedFxEnvironmentsFolder(const std::string& serverFolder)
{
    return serverFolder.empty() ? std::string() : withoutFinalSlashes(serverFolder) + "/FX/Database/Environments/";
}

std::string userFxEnvironmentsFolder()
{
    const std::string cache = withoutFinalSlashes(getProductCacheFolder());
    return cache.empty() ? std::string() : cache + "/FX/Environments/";
}

std::string findFxEnvironmentFolder(const std::string& serverFolder, const std::string& name)
{
    if (!isPlainName(name)) return {};
    for (const std::string& root : {installedFxEnvironmentsFolder(serverFolder), userFxEnvironmentsFolder()})
        if (!root.empty() && readable(root + name)) return root + name;
    return {};
}

} // namespace orvane
