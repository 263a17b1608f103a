// The golfer record: one fixed 183-byte record of the golfer data file, its
// byte codec, and the score table that score entry and corrections work on.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiosk {

inline constexpr std::size_t kRecordSize = 183;
// Score and course-rating slot pairs of a record; slot 1 is the most recent.
inline constexpr int kScoreSlots = 20;

using RecordBytes = std::array<char, kRecordSize>;

// A fixed-width text field: N bytes of the PC character set, left-justified
// and blank-filled, without a terminator. Any byte is kept as it is.
template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes;

  FixedText() { bytes.fill(' '); }
  explicit FixedText(std::string_view text) { set(text); }

  // Keeps the first N bytes of text and fills the rest with blanks.
  void set(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.begin(), n, bytes.begin());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), ' ');
  }
  // All N bytes, the filling blanks included (a view into this field).
  std::string_view view() const& { return {bytes.data(), N}; }
  std::string_view view() const&& = delete;
  // The value without its trailing blanks.
  std::string trimmed() const { return std::string(trimmedView()); }
  // The same as a view into this field.
  std::string_view trimmedView() const& {
    std::size_t n = N;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return {bytes.data(), n};
  }
  std::string_view trimmedView() const&& = delete;
  bool operator==(const FixedText&) const = default;
};

// A single-precision float kept as its bit pattern, so that copying a record
// never changes a stored value, whatever it is (NaNs included).
struct Float32 {
  std::uint32_t bits = 0;

  static Float32 of(float value) { return Float32{std::bit_cast<std::uint32_t>(value)}; }
  float value() const { return std::bit_cast<float>(bits); }
  bool operator==(const Float32&) const = default;  // the same bits
};

struct GolferRecord {
  FixedText<8> password;
  FixedText<10> startDate;
  FixedText<18> lastName;
  FixedText<12> firstName;
  std::int16_t cardNumber = 0;
  FixedText<1> deleteMark;  // "*" marks the record for deletion
  std::int16_t totalScores = 0;
  Float32 handicap;
  std::int16_t newScore = 0;
  Float32 newRating;
  // Slot k (1 to 20) is scores[k - 1] and ratings[k - 1].
  std::array<std::int16_t, kScoreSlots> scores{};
  std::array<Float32, kScoreSlots> ratings{};

  std::int16_t score(int k) const { return scores[static_cast<std::size_t>(k - 1)]; }
  Float32 rating(int k) const { return ratings[static_cast<std::size_t>(k - 1)]; }
  // Only "*" marks a record; any other byte counts as not marked.
  bool marked() const { return deleteMark.bytes[0] == '*'; }
  bool operator==(const GolferRecord&) const = default;
};

// The score slots of the golfer being edited; slot k (1 to 20) is
// scores[k - 1] and ratings[k - 1], slot 1 the most recent.
struct ScoreTable {
  std::array<std::int16_t, kScoreSlots> scores{};
  std::array<Float32, kScoreSlots> ratings{};

  std::int16_t& score(int k) { return scores[static_cast<std::size_t>(k - 1)]; }
  Float32& rating(int k) { return ratings[static_cast<std::size_t>(k - 1)]; }
  std::int16_t score(int k) const { return scores[static_cast<std::size_t>(k - 1)]; }
  Float32 rating(int k) const { return ratings[static_cast<std::size_t>(k - 1)]; }
  bool operator==(const ScoreTable&) const = default;
};

// The record's 183 bytes: little-endian integers and floats at their fixed
// offsets, the same on every compiler.
RecordBytes encodeRecord(const GolferRecord& record);
GolferRecord decodeRecord(std::span<const char, kRecordSize> bytes);
// The same into a record already there, every field overwritten.
void decodeRecord(std::span<const char, kRecordSize> bytes, GolferRecord& record);
// The deletion mark of a record still in its stored bytes, read as marked()
// reads it: a walk over many records decodes only the ones it needs.
bool recordMarked(std::span<const char, kRecordSize> bytes);

// Asks the processor to fetch a record's stored bytes into its cache while
// other work goes on: a walk in password order visits records all over the
// file, and fetching the one a few steps on hides the wait for memory.
inline void prefetchRecord(const char* bytes) {
  for (std::size_t line = 0; line < kRecordSize; line += 64) __builtin_prefetch(bytes + line);
  __builtin_prefetch(bytes + kRecordSize - 1);
}

// Copies all twenty slots of the record into the table, and back; no other
// field is read or changed.
void loadScoreTable(const GolferRecord& record, ScoreTable& table);
void storeScoreTable(const ScoreTable& table, GolferRecord& record);

}  // namespace kiosk
