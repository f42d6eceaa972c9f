#pragma once
// The web interface's files, carried inside the executable as Brotli streams, and the rule by
// which a page request finds one of them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ludora {

// One stored stream; keys whose files have the same content point at the same blob.
struct AssetBlob {
  std::span<const std::uint8_t> compressed;
  std::size_t plain_size;
};

struct AssetEntry {
  std::string_view key;  // path below the built interface folder: "/index.html", "/assets/..."
  std::size_t blob;      // index into AssetTable::blobs
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const AssetBlob> blobs;
};

struct Asset {
  std::string key;  // the entry that answered the request
  std::string_view content_type;
  std::vector<std::uint8_t> bytes;  // decompressed content
};

// Content type by file name; module scripts must be "text/javascript" or the web view refuses them.
std::string_view content_type_for(std::string_view file_name);

// Finds the file for the path of a request to the app's own origin (the path only, no query):
// a trailing slash is removed, the rest percent-decoded, "" stands for /index.html; then the key
// itself, key + ".html", key + "/index.html", and at last /index.html. Fails only when the table
// holds none of these or a stored stream is damaged.
Result<Asset> lookup(const AssetTable& table, std::string_view path);

// The launcher's own table, generated from the web build (library ludora_assets).
const AssetTable& embedded_assets();

// The default window icon: a 32 x 32 RGBA PNG (library ludora_assets).
std::span<const std::uint8_t> default_window_icon();

}  // namespace ludora
