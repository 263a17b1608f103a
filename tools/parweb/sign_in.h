// Signing golfers in on the web: the check of a card number and password,
// the limits on attempts (per address and per card, with a lock-out that
// doubles as the manager's PIN's does), and the sessions that follow.
// Thread-safe; every table is bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kiosk/data/golfer_record.h"
#include "tools/parweb/club_view.h"

namespace parweb {

// Whether the typed password is the golfer's, taking the same time whether
// there is a golfer (nullptr: an unknown card, checked against a stand-in)
// and whatever the bytes are. Typed letters count as capitals, as at the
// kiosk; a golfer without a password never matches.
bool passwordMatches(const Golfer* golfer, std::string_view typed);

// The key of an address for the limits: an IPv6 address by its /64 network,
// which one household holds whole.
std::string addressKey(std::string_view address);

class SignInLimits {
 public:
  // Wrong attempts in a row before a lock-out starts: per card as for the
  // manager's PIN, more per address, which a clubhouse's golfers may share.
  static constexpr int kFreePerCard = 3;
  static constexpr int kFreePerAddress = 10;
  static constexpr std::size_t kMaxTracked = 20000;

  // Seconds until the address or card may try again; 0 when it may now.
  std::int64_t secondsLocked(const std::string& address, std::int16_t card, std::int64_t now);
  void failed(const std::string& address, std::int16_t card, std::int64_t now);
  void succeeded(const std::string& address, std::int16_t card);

 private:
  struct Attempts {
    int wrongInARow = 0;
    std::int64_t lockedUntil = 0;
    std::int64_t last = 0;
  };
  template <typename Key>
  static void note(std::map<Key, Attempts>& table, const Key& key, int free, std::int64_t now);

  std::mutex mutex_;
  std::map<std::string, Attempts> byAddress_;
  std::map<std::int16_t, Attempts> byCard_;  // unknown cards too, so that they look alike
};

struct Session {
  std::int16_t card = 0;
  kiosk::FixedText<8> password;  // as signed in with: a changed one ends the session
  std::int64_t lastSeen = 0;
};

class Sessions {
 public:
  static constexpr std::int64_t kIdleSeconds = std::int64_t{15} * 60;
  static constexpr std::size_t kMaxSessions = 20000;

  // token gives a new random token (unguessable, cookie-safe).
  explicit Sessions(std::function<std::string()> token) : token_(std::move(token)) {}

  std::string start(std::int16_t card, const kiosk::FixedText<8>& password, std::int64_t now);
  // The session of the token, its idle time renewed; none when unknown or
  // idle too long (then ended).
  std::optional<Session> find(std::string_view token, std::int64_t now);
  void end(std::string_view token);

 private:
  void makeRoom(std::int64_t now);

  std::function<std::string()> token_;
  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;
};

}  // namespace parweb
