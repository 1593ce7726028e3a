#include "shell/CredentialProtection.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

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

bool readKey(const std::string& file, Key& key)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    // Anyone else able to read it could have copied it: only the owner may.
    if (ok && (info.st_mode & 077) != 0) ok = ::fchmod(fd, 0600) == 0;
    ok = ok && ::read(fd, key.data(), key.size()) == ssize_t(key.size());
    ::close(fd);
    return ok;
}

bool makeKey(const std::string& file, Key& key)
{
    if (RAND_bytes(key.data(), int(key.size())) != 1) return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) ::unlink(file.c_str());
    return ok;
}

bool userKey(Key& key, bool create)
{
    std::lock_guard lock(theKeyMutex);
    const std::string file = credentialKeyFile();
    if (readKey(file, key)) return true;
    if (!create) return false;
    if (makeKey(file, key)) return true;
    // Another process may have made it meanwhile.
    return readKey(file, key);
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
