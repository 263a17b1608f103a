// The pieces of HTTP and HTML that parweb reads and writes itself: escapes,
// percent-decoding, query strings and form bodies, the Cookie header, the
// Host header and the request path. All pure; every reader takes any bytes
// and bounds what it keeps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parweb {

// Text for HTML element content and quoted attribute values.
std::string htmlEscape(std::string_view text);
// A JSON string literal, quotes included; bytes below 32 as \u00XX.
std::string jsonString(std::string_view text);

// Percent-decoding; with plusIsSpace "+" reads as a blank (forms and query
// strings). Nothing for a malformed escape or a NUL byte.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// The fields of a query string or of an application/x-www-form-urlencoded
// body, in order. Nothing when it is malformed or holds more than maxFields
// fields.
using FormFields = std::vector<std::pair<std::string, std::string>>;
inline constexpr std::size_t kMaxFormFields = 16;
std::optional<FormFields> parseForm(std::string_view text, std::size_t maxFields = kMaxFormFields);
// The first field of that name.
std::optional<std::string> formValue(const FormFields& fields, std::string_view name);

// The value of the named cookie in a Cookie header ("a=1; b=2"), if any.
std::optional<std::string> cookieValue(std::string_view header, std::string_view name);

// Whether a Host header names this server: an IP address (v4, or v6 in
// brackets), "localhost", or one of the names given; each with an optional
// port. A name not ours is what a rebinding attack sends.
bool hostAllowed(std::string_view host, const std::vector<std::string>& names);

// The request path, percent-decoded, when it is one a server may look at:
// it starts with "/" and holds no ".." segment, backslash, control byte or
// further "%" (a second layer of encoding). Nothing otherwise.
std::optional<std::string> cleanPath(std::string_view rawPath);

// Text shown in a log line: printable ASCII kept, every other byte as \xNN,
// cut at limit bytes.
std::string forLog(std::string_view text, std::size_t limit = 200);

// Capitals of ASCII letters.
std::string upperAscii(std::string_view text);

}  // namespace parweb
