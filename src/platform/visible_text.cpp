#include "platform/visible_text.h"

#include <cstdint>
#include <cstdio>

namespace ifs {
namespace {

void Escape(std::string& out, const char* format, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

// The length of the UTF-8 sequence at the start of `text` and its code
// point, or 0 when it is not one (overlong forms and surrogates included).
std::size_t Utf8At(std::string_view text, std::uint32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(k) & 0x3f);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return length;
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
      ++at;
    } else if (c == '\n') {
      out += "\\n", ++at;
    } else if (c == '\r') {
      out += "\\r", ++at;
    } else if (c == '\t') {
      out += "\\t", ++at;
    } else if (c < 0x80) {
      Escape(out, "\\x%02x", c), ++at;
    } else {
      std::uint32_t code = 0;
      const std::size_t length = Utf8At(text.substr(at), code);
      if (length == 0) {
        Escape(out, "\\x%02x", c), ++at;
      } else if ((code >= 0x80 && code < 0xa0) || code == 0x2028 || code == 0x2029) {
        Escape(out, "\\u%04x", code), at += length;
      } else {
        out.append(text.substr(at, length)), at += length;
      }
    }
  }
  return out;
}

std::string Quoted(std::string_view text) { return "\"" + Visible(text) + "\""; }

}  // namespace ifs
