/*
 * Reads the untrusted parts of a request into checked strings and escapes text on its way out to
 * HTML, JSON and the log. Readers give nothing, or false, on bad input instead of a partial
 * result. The order of decoding matters: parseForm splits first and decodes each piece after,
 * while cleanPath decodes first and then checks what the path really says. Letter case is handled
 * for ASCII alone, independent of the locale.
 */
#include "tools/parweb/web_text.h"

#include <arpa/inet.h>

#include <cstdio>

namespace parweb {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isIpv4(std::string_view text) {
  if (text.empty() || text.size() > 15) return false;
  const std::string s(text);
  in_addr address{};
  return ::inet_pton(AF_INET, s.c_str(), &address) == 1;
}

bool isIpv6(std::string_view text) {
  // 45 is the longest text form: six groups of four digits with their colons (30) and a dotted
  // IPv4 tail (15).
  if (text.empty() || text.size() > 45) return false;
  const std::string s(text);
  in6_addr address{};
  return ::inet_pton(AF_INET6, s.c_str(), &address) == 1;
}

bool isPort(std::string_view text) {
  // The five-digit limit also keeps value at 99999 or less, so the sum below cannot overflow
  // before the range check.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value > 0 && value <= 65535;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Each input byte is looked at once, so the "&" of an entity just written is not escaped again.
// Both kinds of quote are replaced, so the result fits an attribute quoted either way.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative and pass for control bytes; as
    // unsigned they go through untouched, which keeps UTF-8 text whole.
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 32 || code == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be there: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, an "A".
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      c = ' ';
    }
    // Tested after decoding, so a raw NUL and a "%00" are refused alike.
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

std::optional<FormFields> parseForm(std::string_view text, std::size_t maxFields) {
  FormFields fields;
  while (!text.empty()) {
    const std::size_t end = text.find('&');
    // Splitting before decoding lets a value hold the separators: "q=a%26b" is one field with the
    // value "a&b".
    const std::string_view part = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (part.empty()) continue;
    // Empty pieces, as in "a=1&&b=2", do not count towards the limit; one field too many refuses
    // the whole text instead of dropping the rest.
    if (fields.size() == maxFields) return std::nullopt;
    const std::size_t equals = part.find('=');
    auto name = percentDecode(part.substr(0, equals), true);
    // A field without "=" gets an empty value, and only the first "=" splits, so "a=b=c" gives
    // "b=c".
    auto value = percentDecode(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1), true);
    if (!name || !value) return std::nullopt;
    fields.emplace_back(std::move(*name), std::move(*value));
  }
  return fields;
}

std::optional<std::string> formValue(const FormFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> cookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    const std::string_view part = trimBlanks(header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    if (trimBlanks(part.substr(0, equals)) != name) continue;
    std::string_view value = trimBlanks(part.substr(equals + 1));
    // The size test stops a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::nullopt;
}

bool hostAllowed(std::string_view host, const std::vector<std::string>& names) {
  host = trimBlanks(host);
  if (host.empty() || host.size() > 255) return false;
  std::string_view name = host;
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    // After the bracket comes nothing or a port: "[::1]:8080" leaves ":8080" here, and "::1" goes
    // to isIpv6.
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && isPort(rest.substr(1)))) return false;
    return isIpv6(host.substr(1, close - 1));
  }
  // An IPv6 address without brackets does not pass as an address: "::1" would be read as the name
  // ":" with port 1.
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!isPort(host.substr(colon + 1))) return false;
    name = host.substr(0, colon);
  }
  if (isIpv4(name) || sameIgnoringCase(name, "localhost")) return true;
  for (const std::string& allowed : names) {
    if (sameIgnoringCase(name, allowed)) return true;
  }
  return false;
}

std::optional<std::string> cleanPath(std::string_view rawPath) {
  if (rawPath.empty() || rawPath.front() != '/' || rawPath.size() > 1024) return std::nullopt;
  std::optional<std::string> path = percentDecode(rawPath, false);
  if (!path) return std::nullopt;
  for (char c : *path) {
    const auto code = static_cast<unsigned char>(c);
    // A "%" left after decoding means double encoding: "/%252e" decodes to "/%2e" and is refused,
    // so no later decoding can turn up a new segment.
    if (code < 32 || code == 127 || c == '\\' || c == '%') return std::nullopt;
  }
  std::string_view rest = *path;
  // rest starts with "/" on each turn, which remove_prefix takes off. Whole segments are compared,
  // so "/a/../b" is refused but "/a..b" passes; empty segments, as in "//", pass too.
  while (!rest.empty()) {
    rest.remove_prefix(1);
    const std::size_t end = rest.find('/');
    const std::string_view segment = rest.substr(0, end);
    if (segment == ".." || segment == ".") return std::nullopt;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return path;
}

std::string forLog(std::string_view text, std::size_t limit) {
  std::string out;
  // The limit counts bytes read, not written: escapes can make the result four times as long, plus
  // the dots.
  const std::size_t shown = text.size() < limit ? text.size() : limit;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    // The backslash is escaped too, so a typed "\x0A" cannot be mistaken in the log for a real
    // line feed.
    if (code >= 32 && code < 127 && text[i] != '\\') {
      out += text[i];
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
      out += escaped;
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace parweb
