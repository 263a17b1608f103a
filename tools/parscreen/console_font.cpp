/*
 * Loads a PSF font into a table of 256 glyphs indexed by code page 437 byte. The file is read
 * whole into memory, parse() checks the header and turns the font's Unicode table into a map from
 * character to glyph number, and load() then goes through the code page, looks each character up
 * in that map and copies its rows. Each step returns a Status, and the first failure ends the load
 * with its reason.
 */
#include "tools/parscreen/console_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/cp437.h"

#ifndef PARSCREEN_FONT_PATH
#define PARSCREEN_FONT_PATH "/usr/share/consolefonts/default8x16.psf.gz"
#endif

namespace parscreen {
namespace {

// Applies to the size after decompression, so a small gzip file cannot fill the memory.
constexpr std::size_t kLargestFile = 4 << 20;

using platform::Status;

// gzread() passes a file that is not gzipped through unchanged, so both kinds take this path. It
// returns 0 at the end and a negative number on an error, which is how the two failure messages
// are told apart.
Status readAll(const std::string& path, std::vector<std::uint8_t>& data) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return Status::failure(std::strerror(errno != 0 ? errno : ENOENT));
  std::uint8_t buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) {
    data.insert(data.end(), buffer, buffer + n);
    if (data.size() > kLargestFile) break;
  }
  const bool ok = n == 0 && data.size() <= kLargestFile;
  gzclose(file);
  if (!ok) return Status::failure(n < 0 ? "the file is damaged" : "the file is too large for a console font");
  return {};
}

// The caller must make sure that four bytes are there. The top byte is widened to unsigned first,
// because as an int its high bit would be shifted into the sign.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

struct Parsed {
  std::size_t glyphCount = 0;
  std::size_t glyphsAt = 0;
  std::size_t bytesPerGlyph = 0;
  std::map<char32_t, std::size_t> unicode;  // character -> glyph
};

// A UTF-8 sequence of a PSF2 Unicode table; false at a malformed byte.
bool utf8At(const std::vector<std::uint8_t>& d, std::size_t& i, char32_t& ch) {
  // The lead byte tells how many bytes follow, and the mask keeps its payload bits. E2 94 80 has
  // two to follow: 2, then 0x94, then 0x2500. On failure i stays where it was.
  const std::uint8_t lead = d[i];
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= d.size()) return false;
  ch = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const std::uint8_t c = d[i + static_cast<std::size_t>(k)];
    if ((c & 0xC0) != 0x80) return false;
    ch = (ch << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

// What the header says beside the glyph layout.
struct Header {
  bool psf2 = false;
  bool hasTable = false;
};

Status parseHeader(const std::vector<std::uint8_t>& d, Parsed& out, Header& header) {
  // PSF1 has a four-byte header and glyphs always 8 pixels wide, so bytes per glyph and rows are
  // the same number.
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    out.glyphCount = (d[2] & 1) ? 512 : 256;
    header.hasTable = (d[2] & 6) != 0;
    out.bytesPerGlyph = d[3];
    out.glyphsAt = 4;
    if (out.bytesPerGlyph != ConsoleFont::kHeight) return Status::failure("the font's glyphs are not 16 rows high");
    return {};
  }
  if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    header.psf2 = true;
    out.glyphsAt = le32(d, 8);
    header.hasTable = (le32(d, 12) & 1) != 0;
    out.glyphCount = le32(d, 16);
    out.bytesPerGlyph = le32(d, 20);
    if (le32(d, 24) != ConsoleFont::kHeight || le32(d, 28) != ConsoleFont::kWidth ||
        out.bytesPerGlyph != ConsoleFont::kHeight || out.glyphCount > 65536) {
      return Status::failure("the font is not an 8 x 16 font");
    }
    return {};
  }
  return Status::failure("the file is not a PSF console font");
}

// A PSF2 Unicode table: UTF-8 characters, 0xFF ending each glyph's list.
Status readPsf2Table(const std::vector<std::uint8_t>& d, std::size_t i, Parsed& out) {
  // The bytes 0xFE and 0xFF never occur in UTF-8, so they can serve as marks. A table that stops
  // early is accepted here; load() reports the characters it lacks.
  for (std::size_t glyph = 0; glyph < out.glyphCount && i < d.size();) {
    const std::uint8_t b = d[i];
    if (b == 0xFF) {
      ++glyph;
      ++i;
    } else if (b == 0xFE) {
      // Sequences of combining characters follow: none of them is a PC character.
      while (i < d.size() && d[i] != 0xFF) ++i;
    } else {
      char32_t ch = 0;
      if (!utf8At(d, i, ch)) return Status::failure("the font's Unicode table is damaged");
      // emplace() keeps the first glyph when a character is listed twice.
      out.unicode.emplace(ch, glyph);
    }
  }
  return {};
}

// A PSF1 Unicode table: 16-bit characters, 0xFFFF ending each glyph's list.
void readPsf1Table(const std::vector<std::uint8_t>& d, std::size_t i, Parsed& out) {
  for (std::size_t glyph = 0; glyph < out.glyphCount && i < d.size();) {
    // A single byte left over at the end is no character and ends the table.
    if (i + 1 >= d.size()) break;
    const char32_t ch = d[i] | (d[i + 1] << 8);
    i += 2;
    if (ch == 0xFFFF) {
      ++glyph;
    } else if (ch == 0xFFFE) {
      while (i + 1 < d.size() && !(d[i] == 0xFF && d[i + 1] == 0xFF)) i += 2;
    } else {
      out.unicode.emplace(ch, glyph);
    }
  }
}

Status parse(const std::vector<std::uint8_t>& d, Parsed& out) {
  Header header;
  if (Status read = parseHeader(d, out, header); !read) return read;
  // For 256 glyphs after a four-byte header the table starts at 4 + 256 * 16 = 4100. Requiring
  // that much data also proves every glyph lies inside the file, which the copying in load()
  // relies on.
  const std::size_t tableAt = out.glyphsAt + out.glyphCount * out.bytesPerGlyph;
  if (tableAt > d.size()) return Status::failure("the font file is cut short");
  if (!header.hasTable) return Status::failure("the font has no Unicode table");
  if (header.psf2) return readPsf2Table(d, tableAt, out);
  readPsf1Table(d, tableAt, out);
  return {};
}

}  // namespace

platform::Result<ConsoleFont> ConsoleFont::load(const std::string& path) {
  std::vector<std::uint8_t> data;
  if (Status read = readAll(path, data); !read) return read;
  Parsed parsed;
  if (Status read = parse(data, parsed); !read) return read;
  ConsoleFont font;
  std::string missing;
  // Goes on after a missing character, so that the message can name them all.
  for (int b = 1; b < 256; ++b) {
    const char32_t ch = platform::cp437::toUnicode(static_cast<std::uint8_t>(b));
    const auto it = parsed.unicode.find(ch);
    if (it == parsed.unicode.end()) {
      if (!missing.empty()) missing += ", ";
      missing += std::to_string(b);
      continue;
    }
    const std::size_t at = parsed.glyphsAt + it->second * parsed.bytesPerGlyph;
    std::memcpy(font.glyphs_[static_cast<std::size_t>(b)].data(), &data[at], kHeight);
  }
  // Byte 0 shows as a blank, which glyphs_ holds already.
  if (!missing.empty()) return Status::failure("the font has no glyph for the code page 437 characters " + missing);
  return font;
}

std::string defaultFontPath() { return PARSCREEN_FONT_PATH; }

}  // namespace parscreen
