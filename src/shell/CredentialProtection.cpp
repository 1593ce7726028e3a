#include "shell/CredentialProtection.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "foundation/AtomicFile.h"
#include "foundation/Base64.h"
#include "shell/detail/ShellFolders.h"

namespace orvane {

namespace {

// Marks a protected password in the credential list, so that entries written
// before protection (password as it is) still read.
constexpr std::string_view kMarker = "ovgcm1:";
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

std::mutex theKeyMutex;

enum class KeyFile { whole, missing, cutShort, unusable };

KeyFile readKey(const std::string& file, Key& key)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? KeyFile::missing : KeyFile::unusable;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    // Anyone else able to read it could have copied it: only the owner may.
    if (ok && (info.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
    ssize_t got = -1;
    if (ok) {
        do got = ::read(fd, key.data(), key.size());
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got == ssize_t(key.size())) return KeyFile::whole;
    // A crash while an earlier client wrote the key in place left it short: it
    // never held a key, so nothing was sealed with it.
    return got >= 0 ? KeyFile::cutShort : KeyFile::unusable;
}

// The key is whole before it has its name, so no reader takes part of one.
// A missing file is linked into place, which fails when another process made
// one first: its key is then taken. A short one is renamed over.
bool makeKey(const std::string& file, Key& key, KeyFile found)
{
    Key fresh{};
    if (RAND_bytes(fresh.data(), int(fresh.size())) != 1) return false;
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    bool placed = false;
    if (found == KeyFile::missing) {
        const Result<bool> created = createFileAtomically(file, bytes, FileAccess::ownerOnly);
        placed = created && *created;
        if (created && !placed) found = readKey(file, key);
    } else {
        // readKey left it the owner's alone, and the replacement keeps that mode.
        placed = bool(replaceFileAtomically(file, bytes, FileAccess::ownerOnly));
        found = KeyFile::unusable;
    }
    if (placed) key = fresh;
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return placed || found == KeyFile::whole;
}

// Held while a key is made, so two processes finding a short key file do not
// each rename their own over it and seal with a key the other then replaced.
// Without the lock (a file system that has none) the link still keeps a
// missing key from being made twice.
class MakersLock {
public:
    explicit MakersLock(const std::string& folder)
        : myFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (myFd < 0) return;
        int r = 0;
        do r = ::flock(myFd, LOCK_EX);
        while (r != 0 && errno == EINTR);
    }
    ~MakersLock()
    {
        if (myFd >= 0) ::close(myFd);
    }
    MakersLock(const MakersLock&) = delete;
    MakersLock& operator=(const MakersLock&) = delete;

private:
    int myFd;
};

bool userKey(Key& key, bool create)
{
    std::lock_guard lock(theKeyMutex);
    const std::string file = credentialKeyFile();
    KeyFile found = readKey(file, key);
    if (found == KeyFile::whole) return true;
    if (!create || found == KeyFile::unusable) return false;
    const MakersLock makers(shellUserKeyFolder().string());
    // Another process may have made it while we waited.
    found = readKey(file, key);
    if (found == KeyFile::whole) return true;
    if (found == KeyFile::unusable) return false;
    return makeKey(file, key, found);
}

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

std::string credentialKeyFile() { return (shellUserKeyFolder() / "credential.key").string(); }

std::optional<std::string> protectSecret(std::string_view secret)
{
    Key key{};
    if (!userKey(key, true)) return std::nullopt;
    std::array<unsigned char, kNonceSize> nonce{};
    if (RAND_bytes(nonce.data(), int(nonce.size())) != 1) return std::nullopt;

    std::vector<unsigned char> sealed(kNonceSize + secret.size() + kTagSize);
    std::copy(nonce.begin(), nonce.end(), sealed.begin());
    CipherContext c;
    int length = 0;
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1 &&
              EVP_EncryptUpdate(c.ctx, sealed.data() + kNonceSize, &length,
                                reinterpret_cast<const unsigned char*>(secret.data()), int(secret.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, sealed.data() + kNonceSize + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize),
                                  sealed.data() + kNonceSize + secret.size()) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) return std::nullopt;
    return std::string(kMarker) +
           base64Encode(std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()));
}

bool isProtectedSecret(std::string_view text) { return text.substr(0, kMarker.size()) == kMarker; }

std::optional<std::string> unprotectSecret(std::string_view text)
{
    if (!isProtectedSecret(text)) return std::nullopt;
    const std::string sealed = base64Decode(text.substr(kMarker.size()));
    if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
    Key key{};
    if (!userKey(key, false)) return std::nullopt;

    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t size = sealed.size() - kNonceSize - kTagSize;
    std::string clear(size, '\0');
    std::array<unsigned char, kTagSize> tag{};
    std::copy(bytes + kNonceSize + size, bytes + sealed.size(), tag.begin());
    CipherContext c;
    int length = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), bytes) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(clear.data()), &length, bytes + kNonceSize,
                                int(size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag.data()) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(clear.data()) + length, &length) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) return std::nullopt;
    return clear;
}

} // namespace orvane
