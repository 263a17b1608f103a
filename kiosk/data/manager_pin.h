// The manager's PIN file MANAGER.PIN of the club folder, and the rules of
// the lock-out after wrong PINs.
//
// The file holds only a salted Argon2id hash of the PIN (libsodium's
// crypto_pwhash_str form, with its cost and salt inside) and the lock-out
// state, as three text lines:
//   hash $argon2id$v=19$m=65536,t=2,p=1$...$...
//   wrong 2
//   locked-until 0
// It is readable by its owner alone (by the group too where the folder is
// shared with one) and always replaced whole, read, decided on and written
// under the PIN lock of the folder (club_locks.h), so that kiosks sharing
// the folder count every try. Without the file the manager's menu opens
// with its key combination alone; a file that cannot be used (a link, a
// damaged or unreadable one) keeps it closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kiosk {

inline constexpr const char* kManagerPinFileName = "MANAGER.PIN";
inline constexpr std::size_t kShortestPin = 4;
inline constexpr std::size_t kLongestPin = 12;

// Wrong PINs in a row and, once there were three, the time (in seconds of
// the kiosk's clock) until which PIN entry is refused.
struct PinLockout {
  int wrongInARow = 0;
  std::int64_t lockedUntil = 0;
  bool operator==(const PinLockout&) const = default;
};

struct ManagerPin {
  std::string hash;
  PinLockout lockout;
  bool operator==(const ManagerPin&) const = default;
};

// 4 to 12 digits.
bool isValidPin(std::string_view pin);

// How slow the hash is to compute: the interactive cost for real PINs, the
// least one where only the form matters.
enum class PinCost { interactive, least };
// A new salted hash of the PIN; empty when the hashing failed (out of memory).
std::optional<std::string> hashPin(std::string_view pin, PinCost cost = PinCost::interactive);
bool pinMatches(const std::string& hash, std::string_view pin);

// How long PIN entry is refused after this many wrong PINs in a row: none
// below three, then a minute, doubling with each further one up to an hour.
std::int64_t lockSeconds(int wrongInARow);
// Seconds of the lock left at now; never more than the lock's own length,
// so a clock set back cannot stretch it.
std::int64_t lockSecondsLeft(const PinLockout& lockout, std::int64_t now);
// The lock-out as it stands at now: one whose end lies further ahead than
// its length (the clock was set back since) ends its length from now, so
// that it never lasts longer however the clock moves.
PinLockout settledLockout(const PinLockout& lockout, std::int64_t now);
// The state after one more wrong PIN at now.
PinLockout afterWrongPin(const PinLockout& lockout, std::int64_t now);

std::string encodePinFile(const ManagerPin& pin);
// Empty when the text is no PIN file.
std::optional<ManagerPin> decodePinFile(std::string_view text);

// The PIN file of the club folder: missing (no PIN set), or the PIN, or why
// it cannot be used.
struct PinFile {
  bool missing = false;
  std::optional<ManagerPin> pin;
  std::string error;
};
PinFile loadManagerPin(platform::FileSystem& files);
// Replaces the file whole, readable by its owner alone.
platform::Status saveManagerPin(platform::FileSystem& files, const ManagerPin& pin);

}  // namespace kiosk
