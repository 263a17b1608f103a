/*
 * Reads, checks and writes the list of card numbers kept off the board, with parseCardNumber as
 * the one test of what a card number is. Loading goes through decodeUnlisted and saving through
 * encodeUnlisted, whose text the decoder accepts again.
 */
#include "kiosk/data/unlisted_golfers.h"

#include <charconv>

namespace kiosk {

// Five digits at most keep the sum within an int (99999) before the range is tested. Leading zeros
// pass, so "00007" is card 7; card is left alone on failure.
bool parseCardNumber(std::string_view text, std::int16_t& card) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 32767) return false;
  card = static_cast<std::int16_t>(value);
  return true;
}

platform::Result<UnlistedCards> decodeUnlisted(std::string_view text) {
  UnlistedCards cards;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line end is still read, and then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before comments and blanks are skipped, so the number in the message is the line's
    // place in the file.
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    std::int16_t card = 0;
    if (!parseCardNumber(line, card)) {
      return platform::Status::failure(std::string(kUnlistedFileName) + " line " + std::to_string(lineNumber) +
                                       " is not a card number");
    }
    cards.insert(card);
  }
  return cards;
}

std::string encodeUnlisted(const UnlistedCards& cards) {
  std::string text = "# Card numbers of the golfers left off the web server's board (parsetup --unlist).\n";
  for (std::int16_t card : cards) {
    text += std::to_string(card);
    text += '\n';
  }
  return text;
}

platform::Result<UnlistedCards> loadUnlisted(platform::FileSystem& files) {
  if (!files.exists(kUnlistedFileName)) return UnlistedCards{};
  const platform::Result<std::string> text = files.readAll(kUnlistedFileName);
  if (!text) return text.status();
  return decodeUnlisted(*text);
}

platform::Status saveUnlisted(platform::FileSystem& files, const UnlistedCards& cards) {
  return files.replace(kUnlistedFileName, encodeUnlisted(cards), platform::FileAccess::ownerAndGroup);
}

}  // namespace kiosk
