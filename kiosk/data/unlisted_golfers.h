// The golfers left off the web server's handicap board at their own wish:
// the file UNLISTED.TXT of the club folder, one card number a line, set by
// the manager with parsetup and only read by the web server. Lines that
// start with "#" and blank lines are comments.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

inline constexpr const char* kUnlistedFileName = "UNLISTED.TXT";

using UnlistedCards = std::set<std::int16_t>;

// The cards of the file's text; refused whole when a line is not a card
// number (1 to 32767), so that a damaged file lists nobody by mistake.
platform::Result<UnlistedCards> decodeUnlisted(std::string_view text);
std::string encodeUnlisted(const UnlistedCards& cards);

// The cards of the club folder's file: none when it is missing.
platform::Result<UnlistedCards> loadUnlisted(platform::FileSystem& files);
// Replaces the file whole (temporary, flushed, renamed).
platform::Status saveUnlisted(platform::FileSystem& files, const UnlistedCards& cards);

// A card number as typed: 1 to 32767, digits only.
bool parseCardNumber(std::string_view text, std::int16_t& card);

}  // namespace kiosk
