/*
 * Serves the embedded web files. lookup normalizes a request path, tries a chain of fallback keys
 * by linear search, and decompresses the found entry's Brotli blob into a buffer of exactly the
 * recorded size. content_type_for picks a MIME type from the file's extension, ignoring ASCII
 * case. Entries refer to blobs by index, so a bad blob index or damaged stream fails only the
 * entries that point at it.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace ludora {
namespace {

// -1 marks a non-hex character, which makes percent_decode keep the '%' literally.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' that is not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present: in "a%4" the '%' sits at i = 1 and 3 < 3 is false, so it is
    // copied unchanged; "%41" at i = 0 passes because 2 < 3.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash, so an encoded slash becomes a real path separator
        // in the key.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// A linear scan in which the first entry with an equal key wins.
const AssetEntry* find(const AssetTable& table, std::string_view key) {
  for (const auto& entry : table.entries)
    if (entry.key == key) return &entry;
  return nullptr;
}

Result<Asset> decompress(const AssetTable& table, const AssetEntry& entry) {
  if (entry.blob >= table.blobs.size()) return Error{"asset " + std::string(entry.key) + " has no stored stream"};
  const AssetBlob& blob = table.blobs[entry.blob];
  // The buffer is sized to plain_size, and the content type comes from the matched key, not from
  // the requested path.
  Asset asset{std::string(entry.key), content_type_for(entry.key), std::vector<std::uint8_t>(blob.plain_size)};
  std::size_t size = asset.bytes.size();
  // One byte of room more than expected would show a stream longer than recorded; an exact
  // buffer makes the decoder fail on that instead.
  if (BrotliDecoderDecompress(blob.compressed.size(), blob.compressed.data(), &size, asset.bytes.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != blob.plain_size)
    return Error{"asset " + std::string(entry.key) + " is damaged"};
  return asset;
}

}  // namespace

std::string_view content_type_for(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {".html", "text/html"},       {".htm", "text/html"},         {".js", "text/javascript"},
      {".mjs", "text/javascript"},  {".css", "text/css"},          {".json", "application/json"},
      {".map", "application/json"}, {".txt", "text/plain"},        {".svg", "image/svg+xml"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".webp", "image/webp"},       {".ico", "image/vnd.microsoft.icon"},
      {".ttf", "font/ttf"},         {".otf", "font/otf"},          {".woff", "font/woff"},
      {".woff2", "font/woff2"},     {".wasm", "application/wasm"}, {".mp3", "audio/mpeg"},
      {".mp4", "video/mp4"},
  }};
  // Only the last segment's last dot counts. "/a.b/c" has no extension and gets
  // application/octet-stream, while "/x.min.JS" yields ".JS".
  auto slash = file_name.rfind('/');
  auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  auto dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = base.substr(dot);
    for (const auto& [suffix, type] : types) {
      if (suffix.size() != extension.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < suffix.size() && same; ++i) {
        char c = extension[i];
        // Only the extension is lowered, ASCII letters only, because every suffix in the table is
        // lowercase.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        same = c == suffix[i];
      }
      if (same) return type;
    }
  }
  return "application/octet-stream";
}

Result<Asset> lookup(const AssetTable& table, std::string_view path) {
  // Only one trailing slash goes: "/docs//" becomes "/docs/".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string key = percent_decode(path);
  // Tested after decoding, so both "" and "/" (emptied above) map to "/index.html".
  if (key.empty()) key = "/index.html";

  const AssetEntry* entry = find(table, key);
  // "/about" tries "/about", "/about.html", "/about/index.html" and finally "/index.html", so any
  // unknown route is answered by the index page.
  if (!entry) entry = find(table, key + ".html");
  if (!entry) entry = find(table, key + "/index.html");
  if (!entry) entry = find(table, "/index.html");
  // The text quotes the path after slash removal but before decoding.
  if (!entry) return Error{"no asset answers " + std::string(path) + " and the table has no /index.html"};
  return decompress(table, *entry);
}

}  // namespace ludora
