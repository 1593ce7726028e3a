#include "foundation/Digest.h"

#include <openssl/evp.h>

#include "foundation/Handle.h"

namespace orvane {

namespace {
using DigestContext = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;
using DigestMethod = Handle<EVP_MD, EVP_MD_free>;
} // namespace

std::string md5Hex(std::string_view text)
{
    // Fetched by name, so a provider set without MD5 gives "" instead of a crash.
    DigestMethod md5{EVP_MD_fetch(nullptr, "MD5", nullptr)};
    DigestContext context{EVP_MD_CTX_new()};
    if (!md5 || !context) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex(context.get(), md5.get(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

} // namespace orvane
