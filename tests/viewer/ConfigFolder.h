#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/TempRoot.h"

namespace orvane::test {

/// Each test gets a data root of its own, so its Configs folder starts empty.
class ConfigFolderTest : public ::testing::Test {
protected:
    ConfigFolderTest() : myRoot(freshDir("viewer-root")), myEnv("ORVANE_DATA_ROOT", myRoot.string()) {}

    std::filesystem::path configs() const { return myRoot / "LocalAppData" / "QVL Color Software" / "tmp" / "Configs"; }
    std::filesystem::path file(const std::string& name) const { return configs() / name; }
    void put(const std::string& name, const std::string& bytes) const { writeFile(file(name), bytes); }
    std::string bytes(const std::string& name) const { return readFile(file(name)); }

    /// Every file of the Configs folder with its bytes: a failed write must
    /// leave exactly this, and no temporary file beside it.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        if (!std::filesystem::exists(configs())) return files;
        for (const auto& entry : std::filesystem::directory_iterator(configs()))
            files[entry.path().filename().string()] = readFile(entry.path());
        return files;
    }

    const std::filesystem::path& root() const { return myRoot; }

private:
    std::filesystem::path myRoot;
    ScopedEnv myEnv;
};

/// For one scope this process acts as an ordinary user ("nobody"), so a
/// folder without write permission refuses it even where the tests run as
/// root. The test's folders it must pass through are opened for others to enter.
class ScopedUnprivileged {
public:
    explicit ScopedUnprivileged(const std::filesystem::path& under)
    {
        if (::geteuid() != 0) return;
        // Only the test's own folders, from the temporary root down.
        for (std::filesystem::path p = under; p.string().starts_with(tempRoot().string()); p = p.parent_path())
            ::chmod(p.c_str(), 0755);
        myDropped = ::seteuid(kNobody) == 0;
    }
    ~ScopedUnprivileged()
    {
        if (myDropped) (void)::seteuid(0);
    }
    ScopedUnprivileged(const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool myDropped = false;
};

} // namespace orvane::test
