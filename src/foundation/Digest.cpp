/*
 * Computes MD5 through OpenSSL's EVP calls; md5Hex runs md5Digest and spells its 16 bytes as text,
 * so a failure below comes back as an empty string.
 */
#include "foundation/Digest.h"

#include <openssl/evp.h>

#include <cstring>

#include "foundation/Handle.h"

namespace orvane {

namespace {
using DigestContext = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;
using DigestMethod = Handle<EVP_MD, EVP_MD_free>;
} // namespace

bool md5Digest(std::string_view bytes, std::uint8_t digest[16])
{
    // Zeroed before the first step that can fail, so each early return leaves zeros.
    std::memset(digest, 0, 16);
    // Fetched by name, so a provider set without MD5 gives a failure instead of a crash.
    DigestMethod md5{EVP_MD_fetch(nullptr, "MD5", nullptr)};
    DigestContext context{EVP_MD_CTX_new()};
    if (!md5 || !context) return false;
    // The final call may write up to EVP_MAX_MD_SIZE bytes, so it gets its own buffer; the
    // caller's 16 are filled after the length check.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestInit_ex(context.get(), md5.get(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), out, &length) != 1 || length != 16)
        return false;
    std::memcpy(digest, out, 16);
    return true;
}

std::string md5Hex(std::string_view text)
{
    std::uint8_t digest[16];
    if (!md5Digest(text, digest)) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (std::uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

} // namespace orvane
