#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

/// Seals a secret with the user's own key (AES-256-GCM; the key lives in a
/// file only its owner can read, made on first use, and again when a crash
/// left it shorter than a key). The result is marked
/// text that never holds the secret in clear; nullopt when no key is usable.
std::optional<std::string> protectSecret(std::string_view secret);

/// Opens a text made by protectSecret; nullopt for unmarked text or text that
/// does not open with this user's key.
std::optional<std::string> unprotectSecret(std::string_view sealed);

/// True for text in the marked form of protectSecret (whether or not it opens).
bool isProtectedSecret(std::string_view text);

/// Where the key file lives (tests look at its mode).
std::string credentialKeyFile();

} // namespace orvane
