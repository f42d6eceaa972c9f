#pragma once
// Signed releases: the original bytes followed by a trailer that names the product and the
// version the publisher released them as:
//   product, version                       the two texts (UTF-8)
//   product length, version length          2 bytes each, big-endian
//   the signer's raw Ed25519 public key     32 bytes
//   the Ed25519 signature                   64 bytes
//   the magic "LUDSIG02"                    8 bytes
// The signature covers the magic, each text preceded by its length, and the SHA-512 digest of
// the original bytes, so the bytes are read once, in pieces, and never held whole.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/release_file.h"

namespace ludora::platform {

inline constexpr std::size_t signature_key_size = 32;
inline constexpr std::size_t signature_size = 64;
inline constexpr std::string_view signature_magic = "LUDSIG02";
inline constexpr std::size_t signature_tail_size = 2 + 2 + signature_key_size + signature_size + 8;
inline constexpr std::size_t signature_text_limit = 255;

// What the publisher signed the release as.
struct SignedRelease {
  std::string product;
  std::string version;
};

// Accepts the file only when it carries the trailer, its key is the publisher's public key (PEM)
// and the signature verifies; reads go through the file's one descriptor.
Result<SignedRelease> verify_release(const ReleaseFile& file, std::string_view publisher_public_key_pem);
Result<SignedRelease> verify_release(const std::filesystem::path& file, std::string_view publisher_public_key_pem);

// Writes input followed by the trailer for product and version (each 1 to 255 bytes) made with
// the Ed25519 private key (PEM file) to output.
Result<void> sign_release(const std::filesystem::path& private_key_pem, const std::filesystem::path& input,
                          const std::filesystem::path& output, std::string_view product, std::string_view version);

}  // namespace ludora::platform
