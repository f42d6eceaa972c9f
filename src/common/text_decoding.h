#pragma once
// Response bodies to text: the character set named by the Content-Type, as a label of the WHATWG
// Encoding Standard, with a byte-order mark taking precedence. Decoding never fails: malformed
// bytes become U+FFFD.
#include <optional>
#include <string>
#include <string_view>

namespace ludora::text {

// The encoding's name for a label ("latin1" gives "windows-1252"); empty for an unknown label.
// Letter case and surrounding blanks do not count.
std::string_view encoding_for_label(std::string_view label);

// The charset parameter of a media type; empty when the text is no valid media type or has none.
std::optional<std::string> charset_parameter(std::string_view content_type);

// bytes decoded from the named encoding (a name encoding_for_label gives) into UTF-8.
std::string decode(std::string_view bytes, std::string_view encoding);

// A body decoded by its Content-Type: an unknown or missing charset means UTF-8; a leading
// EF BB BF, FF FE or FE FF chooses UTF-8, UTF-16LE or UTF-16BE whatever the header says, and is dropped.
std::string decode_body(std::string_view body, std::string_view content_type);

}  // namespace ludora::text
