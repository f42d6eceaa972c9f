#pragma once
// Signed releases: the original bytes followed by a 104-byte trailer holding the signer's raw
// Ed25519 public key (32 bytes), the Ed25519 signature over the original bytes (64 bytes) and
// the magic "LUDSIG01" (8 bytes).
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace ludora::platform {

inline constexpr std::size_t signature_key_size = 32;
inline constexpr std::size_t signature_size = 64;
inline constexpr std::string_view signature_magic = "LUDSIG01";
inline constexpr std::size_t signature_trailer_size = signature_key_size + signature_size + 8;

// Accepts file only when it carries the trailer, its key is the publisher's public key (PEM)
// and the signature verifies over everything before the trailer.
Result<void> verify_release(const std::filesystem::path& file, std::string_view publisher_public_key_pem);

// Writes input followed by the trailer made with the Ed25519 private key (PEM file) to output.
Result<void> sign_release(const std::filesystem::path& private_key_pem, const std::filesystem::path& input,
                          const std::filesystem::path& output);

}  // namespace ludora::platform
