// Test helpers for the print-outs: a small club of golfers, the print
// screens run on their own, and printer bytes compared with golden files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/kiosk/kiosk_fixture.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/printing/printer_channel.h"

namespace kiosk::testing {

struct GolferFields {
  const char* password;
  const char* lastName;
  const char* firstName;
  const char* startDate;
  std::int16_t cardNumber;
  float handicap;
  std::vector<std::pair<std::int16_t, float>> slots;  // from slot 1 on
  bool marked = false;
};

inline GolferRecord makeGolfer(const GolferFields& f) {
  GolferRecord g;
  g.password.set(f.password);
  g.lastName.set(f.lastName);
  g.firstName.set(f.firstName);
  g.startDate.set(f.startDate);
  g.cardNumber = f.cardNumber;
  g.deleteMark.set(f.marked ? "*" : " ");
  g.handicap = Float32::of(f.handicap);
  g.totalScores = static_cast<std::int16_t>(f.slots.size());
  for (std::size_t i = 0; i < f.slots.size() && i < kScoreSlots; ++i) {
    g.scores[i] = f.slots[i].first;
    g.ratings[i] = Float32::of(f.slots[i].second);
  }
  return g;
}

// Three golfers, in the file in this order; in password order they are
// ACE, MID42 and ZED9.
inline std::vector<GolferRecord> clubGolfers() {
  std::vector<std::pair<std::int16_t, float>> twenty;
  for (int k = 1; k <= 20; ++k) {
    twenty.emplace_back(static_cast<std::int16_t>(k == 4 ? 102 : 70 + k), 64.0f + static_cast<float>(k));
  }
  return {
      makeGolfer({"ZED9", "O'BRIEN", "PAT", "03-15-1998", 2, 12.6f, {{85, 70.3f}, {90, 71.5f}, {88, 69.8f}}}),
      makeGolfer({"ACE", "SMITH", "JOHN", "07-04-1990", 3, 5.4f, {}}),
      makeGolfer({"MID42", "WOLFESCHLEGELSTEIN", "BARTHOLOMEWS", "11-30-1995", 7, -1.5f, twenty, true}),
  };
}

// A kiosk with these golfers in its data file and the index built, as the
// welcome screen leaves it.
inline void openClub(KioskFixture& k, const std::vector<GolferRecord>& golfers) {
  k.writeGolfers(golfers);
  ASSERT_EQ(refreshIndex(k.state).why(), "");
}

// The golfer of this password, as the view and browse screens read it.
inline GolferRecord storedGolfer(KioskFixture& k, std::string_view password) {
  platform::Result<std::optional<IndexedGolfer>> found = k.state.index.lookupPassword(password);
  EXPECT_TRUE(found && *found) << password << ": " << found.why();
  return found && *found ? (*found)->record : GolferRecord{};
}

// Runs one screen as its caller would; false when the key script ran out
// on the way (the screen was then waiting for a key).
template <typename Screen>
bool runScreen(KioskFixture& k, const Screen& screen) {
  try {
    screen(k.state);
    return true;
  } catch (const platform::ScriptExhausted&) {
    return false;
  }
}

// Printer bytes one printer line to a text line: bytes below 32, above 126
// and the backslash are written as \e (ESC), \r, \n, \\ or \xNN, and a new
// text line follows every CR LF, so that blanks at the end of a printer line
// stay visible and a failing comparison shows a line-by-line diff.
inline std::string visible(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 27) {
      out += "\\e";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
      if (i > 0 && bytes[i - 1] == '\r') out += '\n';
    } else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The first lines of printer bytes, each with its CR LF.
inline std::string firstLines(const std::string& bytes, int lines) {
  std::size_t at = 0;
  for (int i = 0; i < lines && at != std::string::npos; ++i) {
    at = bytes.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  return at == std::string::npos ? bytes : bytes.substr(0, at);
}

// In the source folder named by PARDESK_SOURCE_DIR (set by ctest), or else
// beside this file.
inline std::string goldenPath(const std::string& name) {
  if (const char* source = std::getenv("PARDESK_SOURCE_DIR"); source && *source) {
    return std::string(source) + "/tests/kiosk/printing/golden/" + name;
  }
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/') + 1) + "golden/" + name;
}

inline std::string readGolden(const std::string& name) {
  std::ifstream in(goldenPath(name), std::ios::binary);
  if (!in) ADD_FAILURE() << "no golden file " << goldenPath(name) << " (is PARDESK_SOURCE_DIR set?)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes must equal the golden file byte for byte. With
// PARDESK_UPDATE_GOLDEN=1 the file is written instead, to be read over by
// eye before it is committed.
inline void expectGolden(const std::string& bytes, const std::string& name) {
  if (const char* update = std::getenv("PARDESK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(goldenPath(name), std::ios::binary | std::ios::trunc) << bytes;
    return;
  }
  const std::string golden = readGolden(name);
  // The visible form is one-to-one, so equal forms are equal bytes.
  EXPECT_EQ(visible(bytes), visible(golden)) << "printer bytes differ from " << name;
}

}  // namespace kiosk::testing
