/*
 * Checks typed passwords, slows down guessing and remembers who is signed in. SignInLimits counts
 * wrong tries by address and by card, and Sessions maps tokens to cards; each guards its tables
 * with its own mutex. secondsLocked only reports a wait, so the caller has to ask it before
 * testing a password and then report the outcome through failed or succeeded. Times are seconds
 * handed in by the caller.
 */
#include "tools/parweb/sign_in.h"

#include <arpa/inet.h>

#include <algorithm>

#include "kiosk/data/manager_pin.h"

namespace parweb {

bool passwordMatches(const Golfer* golfer, std::string_view typed) {
  // A stand-in no typed text can match: a blank-only password never does.
  static const kiosk::FixedText<8> standIn("        ");
  const kiosk::FixedText<8>& stored = golfer ? golfer->password : standIn;
  // A wrong length is only noted here; the loop still runs in full, as it does for an unknown
  // golfer, so the work does not show which check failed.
  unsigned difference = typed.size() > 8 || typed.empty() ? 1U : 0U;
  unsigned blank = 1;  // stays 1 while the stored password is all blanks
  for (std::size_t i = 0; i < 8; ++i) {
    char c = i < typed.size() ? typed[i] : ' ';
    // Only the typed side is raised to upper case and filled with blanks: "abc" matches a stored
    // "ABC" followed by five blanks.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto s = static_cast<unsigned char>(stored.bytes[i]);
    difference |= static_cast<unsigned>(static_cast<unsigned char>(c) ^ s);
    blank &= static_cast<unsigned>(s == ' ');
  }
  return (difference | blank) == 0;
}

std::string addressKey(std::string_view address) {
  std::string text(address);
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    // A v4 address in v6 form is the v4 address.
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(mapped, mapped + 12, v6.s6_addr)) {
      char v4[INET_ADDRSTRLEN];
      ::inet_ntop(AF_INET, v6.s6_addr + 12, v4, sizeof v4);
      return v4;
    }
    // Clearing the lower 8 bytes gives a whole /64 network one key, since a single client can
    // usually pick any address within its own.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char shown[INET6_ADDRSTRLEN];
    ::inet_ntop(AF_INET6, &v6, shown, sizeof shown);
    return std::string(shown) + "/64";
  }
  return text;
}

// The caller must hold mutex_. A key already in the table needs no room, so only a new one can
// push others out.
template <typename Key>
void SignInLimits::note(std::map<Key, Attempts>& table, const Key& key, int free, std::int64_t now) {
  if (table.size() >= kMaxTracked && !table.contains(key)) {
    // Forget whatever is no longer locked and quiet for an hour; when all
    // are still live, forget the quietest.
    std::erase_if(table,
                  [now](const auto& item) { return item.second.lockedUntil <= now && now - item.second.last > 3600; });
    if (table.size() >= kMaxTracked) {
      auto quietest = std::min_element(table.begin(), table.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
      table.erase(quietest);
    }
  }
  Attempts& a = table[key];
  ++a.wrongInARow;
  a.last = now;
  // The lock starts at try number free: with free = 5 the fifth wrong try asks for lockSeconds(3)
  // and the sixth for lockSeconds(4).
  if (a.wrongInARow >= free) a.lockedUntil = now + kiosk::lockSeconds(a.wrongInARow - free + 3);
}

std::int64_t SignInLimits::secondsLocked(const std::string& address, std::int16_t card, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // The longer of the two locks counts; 0 means that neither holds.
  std::int64_t left = 0;
  if (auto at = byAddress_.find(address); at != byAddress_.end()) left = std::max(left, at->second.lockedUntil - now);
  if (auto at = byCard_.find(card); at != byCard_.end()) left = std::max(left, at->second.lockedUntil - now);
  // Never more than the longest lock, so a clock set back cannot stretch it.
  return std::clamp<std::int64_t>(left, 0, kiosk::lockSeconds(1000));
}

void SignInLimits::failed(const std::string& address, std::int16_t card, std::int64_t now) {
  std::lock_guard lock(mutex_);
  note(byAddress_, address, kFreePerAddress, now);
  note(byCard_, card, kFreePerCard, now);
}

void SignInLimits::succeeded(const std::string& address, std::int16_t card) {
  std::lock_guard lock(mutex_);
  byAddress_.erase(address);
  byCard_.erase(card);
}

std::string Sessions::start(std::int16_t card, const kiosk::FixedText<8>& password, std::int64_t now) {
  std::string token = token_();
  std::lock_guard lock(mutex_);
  // Must run under the lock and before the insert, so that the table never grows past
  // kMaxSessions.
  makeRoom(now);
  sessions_[token] = Session{card, password, now};
  return token;
}

std::optional<Session> Sessions::find(std::string_view token, std::int64_t now) {
  std::lock_guard lock(mutex_);
  const auto at = sessions_.find(std::string(token));
  if (at == sessions_.end()) return std::nullopt;
  // The second test ends a session last seen far in the future, which happens when the clock is
  // set back; otherwise it would outlive its idle time.
  if (now - at->second.lastSeen > kIdleSeconds || now < at->second.lastSeen - kIdleSeconds) {
    sessions_.erase(at);
    return std::nullopt;
  }
  // Each successful lookup renews the idle time. The session is returned as a copy, so the caller
  // needs no lock to use it.
  at->second.lastSeen = now;
  return at->second;
}

void Sessions::end(std::string_view token) {
  std::lock_guard lock(mutex_);
  sessions_.erase(std::string(token));
}

void Sessions::makeRoom(std::int64_t now) {
  if (sessions_.size() < kMaxSessions) return;
  std::erase_if(sessions_, [now](const auto& item) { return now - item.second.lastSeen > kIdleSeconds; });
  if (sessions_.size() < kMaxSessions) return;
  // With no expired session left to drop, the one unused for longest gives way to the new sign-in.
  const auto idlest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
    return a.second.lastSeen < b.second.lastSeen;
  });
  sessions_.erase(idlest);
}

}  // namespace parweb
