/*
 * Hashes and checks the manager's PIN, works out how long entry is refused after wrong ones, and
 * turns both into the text of the PIN file and back. Nothing here reads the clock: the caller
 * passes now in seconds, and the lock-out functions return a new state instead of storing it. So a
 * wrong try counts for later only once the caller has put the result of afterWrongPin into a
 * ManagerPin and handed that to saveManagerPin.
 */
#include "kiosk/data/manager_pin.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace kiosk {
namespace {

constexpr int kLockAfter = 3;
constexpr std::int64_t kFirstLock = 60;
constexpr std::int64_t kLongestLock = 3600;

bool sodiumReady() {
  // sodium_init gives 1 when the library was set up before, so only a negative result is a
  // failure; the static keeps the first answer for later calls.
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a minus sign and stops at the first byte that is no digit, so both the sign
  // and a leftover such as the x of 12x are turned down here.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The value of the line "key value" at the front of text, which moves past it.
std::optional<std::string_view> line(std::string_view& text, std::string_view key) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view whole = text.substr(0, end);
  text.remove_prefix(end + 1);
  if (whole.size() <= key.size() || whole.substr(0, key.size()) != key || whole[key.size()] != ' ') {
    return std::nullopt;
  }
  return whole.substr(key.size() + 1);
}

}  // namespace

bool isValidPin(std::string_view pin) {
  return pin.size() >= kShortestPin && pin.size() <= kLongestPin &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> hashPin(std::string_view pin, PinCost cost) {
  if (!sodiumReady()) return std::nullopt;
  const bool least = cost == PinCost::least;
  char hash[crypto_pwhash_STRBYTES];
  if (::crypto_pwhash_str(hash, pin.data(), pin.size(),
                          least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool pinMatches(const std::string& hash, std::string_view pin) {
  if (!sodiumReady() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return ::crypto_pwhash_str_verify(hash.c_str(), pin.data(), pin.size()) == 0;
}

// Two wrong give 0, three 60, four 120; nine would double to 3840 and are cut to 3600. The loop
// stops once past the hour, so a large count cannot overflow the seconds.
std::int64_t lockSeconds(int wrongInARow) {
  if (wrongInARow < kLockAfter) return 0;
  std::int64_t seconds = kFirstLock;
  for (int i = kLockAfter; i < wrongInARow && seconds < kLongestLock; ++i) seconds *= 2;
  return std::min(seconds, kLongestLock);
}

std::int64_t lockSecondsLeft(const PinLockout& lockout, std::int64_t now) {
  if (lockout.lockedUntil <= now) return 0;
  return std::min(lockout.lockedUntil - now, lockSeconds(lockout.wrongInARow));
}

PinLockout settledLockout(const PinLockout& lockout, std::int64_t now) {
  PinLockout settled = lockout;
  const std::int64_t length = lockSeconds(lockout.wrongInARow);
  // With three wrong the length is 60: at now 5000 an end of 10000 becomes 5060, while an end of
  // 5040 stays.
  if (lockout.lockedUntil > now && lockout.lockedUntil - now > length) settled.lockedUntil = now + length;
  return settled;
}

PinLockout afterWrongPin(const PinLockout& lockout, std::int64_t now) {
  PinLockout next;
  next.wrongInARow = lockout.wrongInARow + 1;
  const std::int64_t lock = lockSeconds(next.wrongInARow);
  next.lockedUntil = lock > 0 ? now + lock : 0;
  return next;
}

std::string encodePinFile(const ManagerPin& pin) {
  return "hash " + pin.hash + "\nwrong " + std::to_string(pin.lockout.wrongInARow) + "\nlocked-until " +
         std::to_string(pin.lockout.lockedUntil) + "\n";
}

std::optional<ManagerPin> decodePinFile(std::string_view text) {
  // Each call takes one line off the front of text, so the order here must be that of
  // encodePinFile, and text left over at the end means a damaged file.
  const auto hash = line(text, "hash");
  const auto wrong = line(text, "wrong");
  const auto until = line(text, "locked-until");
  if (!hash || !wrong || !until || !text.empty()) return std::nullopt;
  const auto wrongCount = number(*wrong);
  const auto untilTime = number(*until);
  // The limit on the count keeps it within an int, with room for afterWrongPin to add one.
  if (!wrongCount || !untilTime || *wrongCount > 1000000 || hash->size() >= crypto_pwhash_STRBYTES ||
      hash->substr(0, 10) != "$argon2id$") {
    return std::nullopt;
  }
  return ManagerPin{std::string(*hash), {static_cast<int>(*wrongCount), *untilTime}};
}

PinFile loadManagerPin(platform::FileSystem& files) {
  PinFile result;
  if (!files.exists(kManagerPinFileName)) {
    result.missing = true;
    return result;
  }
  const platform::Result<std::string> text = files.readAll(kManagerPinFileName);
  if (!text) {
    result.error = "cannot be read (" + text.why() + ")";
    return result;
  }
  result.pin = decodePinFile(*text);
  if (!result.pin) result.error = "is damaged; set the PIN again with parsetup --manager-pin";
  return result;
}

platform::Status saveManagerPin(platform::FileSystem& files, const ManagerPin& pin) {
  platform::Status saved = files.replace(kManagerPinFileName, encodePinFile(pin), platform::FileAccess::ownerOnly);
  if (saved) return saved;
  return platform::Status::failure("cannot write " + std::string(kManagerPinFileName) + " (" + saved.why() + ")");
}

}  // namespace kiosk
