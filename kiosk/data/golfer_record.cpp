/*
 * Turns a golfer record into its 183 stored bytes and back. One table of byte offsets serves both
 * directions: encodeRecord puts each field through a Writer and decodeRecord takes it back through
 * a Reader, so a changed offset moves both together. Numbers are stored low byte first whatever
 * the processor's own order, and texts byte for byte. The score table functions at the end copy
 * the slots between the record and the table being edited.
 */
#include "kiosk/data/golfer_record.h"

#include <cstring>

namespace kiosk {
namespace {

// Byte offsets of the fields within a record.
constexpr std::size_t kPassword = 0;
constexpr std::size_t kStartDate = 8;
constexpr std::size_t kLastName = 18;
constexpr std::size_t kFirstName = 36;
constexpr std::size_t kCardNumber = 48;
constexpr std::size_t kDeleteMark = 50;
constexpr std::size_t kTotalScores = 51;
constexpr std::size_t kHandicap = 53;
constexpr std::size_t kNewScore = 57;
constexpr std::size_t kNewRating = 59;
// Slot pair k (0-based) is a score at kSlots + 6k and its rating 2 bytes on.
constexpr std::size_t kSlots = 63;
constexpr std::size_t kSlotPairSize = 6;
// Stops the build when the slots no longer end exactly at the record's end: 63 + 6 * 20 = 183.
static_assert(kSlots + kSlotPairSize * kScoreSlots == kRecordSize);

class Writer {
 public:
  explicit Writer(RecordBytes& out) : out_(out) {}

  template <std::size_t N>
  void text(std::size_t at, const FixedText<N>& field) {
    // The length comes from the field's type, so widening a FixedText in GolferRecord also means
    // moving the offsets after it.
    std::copy(field.bytes.begin(), field.bytes.end(), out_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void int16(std::size_t at, std::int16_t value) {
    // The unsigned copy holds the two's complement bits: -2 becomes 0xFFFE, stored as FE and then
    // FF.
    const auto u = static_cast<std::uint16_t>(value);
    out_[at] = static_cast<char>(u & 0xFF);
    out_[at + 1] = static_cast<char>(u >> 8);
  }
  void float32(std::size_t at, Float32 value) {
    for (std::size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<char>((value.bits >> (8 * i)) & 0xFF);
  }

 private:
  // Refers to the caller's array, which must outlive the writer.
  RecordBytes& out_;
};

class Reader {
 public:
  explicit Reader(std::span<const char, kRecordSize> in) : in_(in) {}

  template <std::size_t N>
  void text(std::size_t at, FixedText<N>& field) const {
    std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(at), N, field.bytes.begin());
  }
  std::int16_t int16(std::size_t at) const {
    if constexpr (std::endian::native == std::endian::little) {
      std::int16_t value;
      // Copied rather than read through a pointer cast, since offsets such as 51 and 53 are not
      // aligned for their types.
      std::memcpy(&value, in_.data() + at, sizeof value);
      return value;
    }
    const auto u = static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8));
    return static_cast<std::int16_t>(u);
  }
  Float32 float32(std::size_t at) const {
    std::uint32_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&bits, in_.data() + at, sizeof bits);
      return Float32{bits};
    }
    for (std::size_t i = 0; i < 4; ++i) bits |= byte(at + i) << (8 * i);
    return Float32{bits};
  }

 private:
  // Goes through unsigned char, so that a byte of 0x80 or more does not sign-extend and set the
  // higher bits when the parts are joined.
  std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(in_[at]); }
  std::span<const char, kRecordSize> in_;
};

}  // namespace

RecordBytes encodeRecord(const GolferRecord& record) {
  RecordBytes out{};
  Writer w(out);
  w.text(kPassword, record.password);
  w.text(kStartDate, record.startDate);
  w.text(kLastName, record.lastName);
  w.text(kFirstName, record.firstName);
  w.int16(kCardNumber, record.cardNumber);
  w.text(kDeleteMark, record.deleteMark);
  w.int16(kTotalScores, record.totalScores);
  w.float32(kHandicap, record.handicap);
  w.int16(kNewScore, record.newScore);
  w.float32(kNewRating, record.newRating);
  for (std::size_t k = 0; k < kScoreSlots; ++k) {
    w.int16(kSlots + kSlotPairSize * k, record.scores[k]);
    // The rating follows its score's two bytes: for k = 1 the score is at 69 and the rating at 71.
    w.float32(kSlots + kSlotPairSize * k + 2, record.ratings[k]);
  }
  return out;
}

GolferRecord decodeRecord(std::span<const char, kRecordSize> bytes) {
  GolferRecord record;
  decodeRecord(bytes, record);
  return record;
}

bool recordMarked(std::span<const char, kRecordSize> bytes) { return bytes[kDeleteMark] == '*'; }

void decodeRecord(std::span<const char, kRecordSize> bytes, GolferRecord& record) {
  const Reader r(bytes);
  r.text(kPassword, record.password);
  r.text(kStartDate, record.startDate);
  r.text(kLastName, record.lastName);
  r.text(kFirstName, record.firstName);
  record.cardNumber = r.int16(kCardNumber);
  r.text(kDeleteMark, record.deleteMark);
  record.totalScores = r.int16(kTotalScores);
  record.handicap = r.float32(kHandicap);
  record.newScore = r.int16(kNewScore);
  record.newRating = r.float32(kNewRating);
  for (std::size_t k = 0; k < kScoreSlots; ++k) {
    record.scores[k] = r.int16(kSlots + kSlotPairSize * k);
    record.ratings[k] = r.float32(kSlots + kSlotPairSize * k + 2);
  }
}

void loadScoreTable(const GolferRecord& record, ScoreTable& table) {
  table.scores = record.scores;
  table.ratings = record.ratings;
}

void storeScoreTable(const ScoreTable& table, GolferRecord& record) {
  record.scores = table.scores;
  record.ratings = table.ratings;
}

}  // namespace kiosk
