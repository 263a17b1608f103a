/*
 * Draws print-outs as PDF pages with cairo, setting each character at its own computed place
 * instead of trusting the font's spacing. PdfPages::open loads four faces and starts a surface
 * that writes to the caller's file, each add draws one page and ends it, and close finishes the
 * document and reports write errors. Calls must come in that order, and the file must stay open
 * throughout. The paper functions turn names from the environment or a paper file into sheet
 * sizes, which open and the layout geometry share.
 */
#include "tools/parprint/pdf_pages.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/cp437.h"

namespace parprint {
namespace {

constexpr double pointsPerInch = 72;
// Points in one horizontal unit of the layout; draw multiplies run.x and charWidth by it.
constexpr double horizontalPoint = pointsPerInch / printout::horizontalUnitsPerInch;
constexpr double verticalPoint = pointsPerInch / printout::verticalUnitsPerInch;

// The height of the characters and where they stand in a line of 1/6 inch,
// as a 9-pin head prints them; super- and subscript use two thirds of the
// height in the upper or lower part of the line.
constexpr double glyphHeight = 10;
// Baselines are measured down from the top of the 12-point line. The underline of normal text runs
// from 9 + 1.5 = 10.5 to 11.1, so it stays within the line.
constexpr double baseline = 9;
constexpr double scriptHeight = glyphHeight * 2 / 3;
constexpr double superscriptBaseline = 5.5;
constexpr double subscriptBaseline = 10.5;
constexpr double underlineBelow = 1.5;
constexpr double underlineThickness = 0.6;

// The footer: small letters in the blank foot of the sheet.
constexpr double footerSize = 7;
// Letters of 7 points standing here reach up to about 27 points, inside the 36 of bottomMargin.
constexpr double footerBaseline = 20;  // above the foot of the sheet
// The boxes of the cards and their cut marks.
constexpr double boxLine = 0.5;
constexpr double cutMarkLine = 0.3;
// With this gap and length a mark runs from 3 to 9 points away from its corner.
constexpr double cutMarkGap = 3;
constexpr double cutMarkLength = 6;

// Monospaced families tried in turn; the first two come from Debian's
// fonts-dejavu-core and fonts-liberation.
constexpr std::array<const char*, 3> families{"DejaVu Sans Mono", "Liberation Mono", "monospace"};

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 127 may have, hence the
  // cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The text without what cairo would refuse to draw: bytes that are not
// UTF-8, surrogate halves and control characters.
std::string drawable(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  // Nothing else here moves pos, so the loop depends on nextUtf8 stepping past bad bytes as well.
  while (pos < text.size()) {
    const std::optional<char32_t> ch = platform::cp437::nextUtf8(text, pos);
    if (!ch || *ch < 32 || *ch == 127 || (*ch >= 0xD800 && *ch <= 0xDFFF)) continue;
    platform::cp437::appendUtf8(out, *ch);
  }
  return out;
}

// The first line that is neither blank nor a comment decides: if it names an unknown paper the
// result is empty, and later lines are not read.
std::optional<Paper> paperFromFile(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const auto end = line.find_last_not_of(" \t\r");
    return paperNamed(line.substr(start, end - start + 1));
  }
  return std::nullopt;
}

// One face of the font (regular, bold, italic, bold italic) with the glyph
// of every code page 437 character.
struct Face {
  cairo_font_face_t* face = nullptr;
  // An entry stays 0, the font's missing-character glyph, when its character does not map to
  // exactly one glyph.
  std::array<unsigned long, 256> glyphs{};
  double advance = 0.6;  // of one character at a size of 1
};

void destroy(Face& face) {
  if (face.face != nullptr) cairo_font_face_destroy(face.face);
  face.face = nullptr;
}

// Takes the first family for which Fontconfig offers a truly monospaced font, then looks up all
// 256 glyphs and the character advance at size 1. On failure out.face may still be set; the
// destructor of Impl releases it. Each call overwrites family, so fontName gives the family of the
// face loaded last.
bool loadFace(Face& out, bool bold, bool italic, std::string& family) {
  for (const char* name : families) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    // FcFontMatch expects a pattern that has been through both substitutions.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) continue;
    int spacing = 0;
    FcChar8* found = nullptr;
    const bool mono = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO;
    if (!mono || FcPatternGetString(match, FC_FAMILY, 0, &found) != FcResultMatch) {
      FcPatternDestroy(match);
      continue;
    }
    // found points into match, so the name is copied before match is destroyed.
    family = reinterpret_cast<const char*>(found);
    out.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    break;
  }
  if (out.face == nullptr || cairo_font_face_status(out.face) != CAIRO_STATUS_SUCCESS) return false;

  cairo_matrix_t unit;
  cairo_matrix_init_identity(&unit);
  cairo_font_options_t* options = cairo_font_options_create();
  // With hinted metrics an advance such as 0.6 at size 1 would be rounded to a whole unit, and
  // draw would stretch the letters wrongly.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(out.face, &unit, &unit, options);
  cairo_font_options_destroy(options);
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    platform::cp437::appendGlyph(utf8, static_cast<std::uint8_t>(b));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      out.glyphs[static_cast<std::size_t>(b)] = glyphs[0].index;
    }
    cairo_glyph_free(glyphs);
  }
  // In a monospaced font one character's advance serves for all; the zero is measured.
  cairo_glyph_t zero{out.glyphs['0'], 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(scaled, &zero, 1, &extents);
  if (extents.x_advance > 0) out.advance = extents.x_advance;
  // A cairo object keeps its first error, so this one check covers the calls made on the scaled
  // font above.
  const bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
  cairo_scaled_font_destroy(scaled);
  return ok;
}

// A short write becomes a lasting error of the surface, which PdfPages::close reports. Success
// means only that stdio took the bytes; some may still be in its buffer.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::optional<Paper> paperNamed(std::string_view name) {
  // The name is lowered before comparing, so names added below must be written in lower case.
  const std::string key = lower(name);
  if (key == "a4" || key == "iso_a4_210x297mm") return Paper::a4;
  if (key == "letter" || key == "us-letter" || key == "na_letter_8.5x11in") return Paper::letter;
  if (key == "legal" || key == "us-legal" || key == "na_legal_8.5x14in") return Paper::legal;
  return std::nullopt;
}

std::string_view paperName(Paper paper) {
  switch (paper) {
    case Paper::a4: return "a4";
    case Paper::letter: return "letter";
    case Paper::legal: return "legal";
  }
  return "a4";
}

// Unset or empty is a success without a paper, which lets the caller choose another source; only
// an unknown name is a failure.
platform::Result<std::optional<Paper>> paperSetting() {
  const char* named = std::getenv("PAPERSIZE");
  if (named == nullptr || *named == '\0') return std::optional<Paper>();
  if (auto paper = paperNamed(named)) return std::optional<Paper>(*paper);
  return platform::Status::failure(std::string("PAPERSIZE names the paper '") + named +
                                   "', which is not known (a4, letter or legal)");
}

Paper systemPaper() {
  if (const char* file = std::getenv("PAPERCONF"); file != nullptr && *file != '\0') {
    // A file that cannot be read or names an unknown paper does not end the search; /etc/papersize
    // is tried next.
    if (auto paper = paperFromFile(file)) return *paper;
  }
  if (auto paper = paperFromFile("/etc/papersize")) return *paper;
  return Paper::a4;
}

SheetSize sheetSize(Paper paper) {
  if (paper == Paper::letter) return {8.5 * pointsPerInch, 11 * pointsPerInch};
  if (paper == Paper::legal) return {8.5 * pointsPerInch, 14 * pointsPerInch};
  // A4 is given in millimetres: 210 / 25.4 * 72 is about 595.28 points, and 297 gives about
  // 841.89.
  return {210 / 25.4 * pointsPerInch, 297 / 25.4 * pointsPerInch};
}

// Only the sheet's size depends on the paper; the margins are the same for all three.
printout::SheetGeometry sheetGeometry(Paper paper) {
  const SheetSize sheet = sheetSize(paper);
  printout::SheetGeometry geometry;
  geometry.width = sheet.width;
  geometry.height = sheet.height;
  geometry.left = leftMargin;
  geometry.top = topMargin;
  geometry.bottom = bottomMargin;
  return geometry;
}

printout::PaperGeometry paperGeometry(Paper paper) { return sheetGeometry(paper).printArea(); }

struct PdfPages::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::array<Face, 4> faces{};  // regular, bold, italic, bold italic
  std::string family;
  SheetSize sheet;
  // draw clears and refills these three for each run, which keeps their memory from one run to the
  // next.
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;

  // Releases what is left after a failed open or a missing close; close sets its two pointers to
  // null so they are not released twice. Destroying an unfinished PDF surface finishes it through
  // writeToFile, so the caller's file must still be open at this point.
  ~Impl() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
    for (Face& face : faces) destroy(face);
  }

  void draw(const printout::TextRun& run, const printout::PlacedRuns& part);
  void drawBox(const printout::Box& box);
  void drawFooter(const Footer& footer, int number, int total);
  // The width of UTF-8 text in the footer's font at a size.
  double footerWidth(const std::string& text, double size);
};

// Turns the run's place from layout units into points, scaled and shifted by the part it belongs
// to. Every character is then placed by its index in the run, so columns line up whatever the
// font's own advance is.
void PdfPages::Impl::draw(const printout::TextRun& run, const printout::PlacedRuns& part) {
  const printout::TextStyle& style = run.style;
  // Bold adds 1 and italic 2, so bold italic is face 3; open loads the faces in the same order.
  const Face& face = faces[(style.bold ? 1 : 0) + (style.italic ? 2 : 0)];
  const double scale = part.scale;
  const double cell = style.charWidth * horizontalPoint * scale;
  const double left = part.x + run.x * horizontalPoint * scale;
  const double top = part.y + run.line * verticalPoint * scale;
  double height = glyphHeight * scale;
  double line = top + baseline * scale;
  if (style.script == printout::Script::superscript) {
    height = scriptHeight * scale;
    line = top + superscriptBaseline * scale;
  } else if (style.script == printout::Script::subscript) {
    height = scriptHeight * scale;
    line = top + subscriptBaseline * scale;
  }

  glyphs.clear();
  clusters.clear();
  utf8.clear();
  for (std::size_t i = 0; i < run.text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(run.text[i]);
    // Blanks (0xFF is code page 437's no-break space) need no glyph. The index i still counts
    // them, so the characters after them keep their columns.
    if (b == ' ' || b == 0xFF) continue;
    const std::size_t before = utf8.size();
    platform::cp437::appendGlyph(utf8, b);
    glyphs.push_back({face.glyphs[b], left + static_cast<double>(i) * cell, line});
    // Each cluster ties one glyph to the bytes of its character: an accented letter of two UTF-8
    // bytes gives {2, 1}. The clusters must add up to exactly the text and glyphs passed below, or
    // cairo puts the context in an error state.
    clusters.push_back({static_cast<int>(utf8.size() - before), 1});
  }
  if (!glyphs.empty()) {
    cairo_set_font_face(cr, face.face);
    cairo_matrix_t matrix;
    // Width and height are scaled apart. For a cell of 7.2 points and an advance of 0.6 the
    // horizontal scale is 12, while the height stays 10.
    cairo_matrix_init_scale(&matrix, cell / face.advance, height);
    cairo_set_font_matrix(cr, &matrix);
    // Passing the text along with the glyphs lets a PDF reader search and copy it.
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t{});
  }
  // The line covers the whole run, blanks included, and is drawn even when the run has no visible
  // character.
  if (style.underline) {
    cairo_rectangle(cr, left, line + underlineBelow * scale, cell * static_cast<double>(run.text.size()),
                    underlineThickness * scale);
    cairo_fill(cr);
  }
}

void PdfPages::Impl::drawBox(const printout::Box& box) {
  cairo_set_line_width(cr, boxLine);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_stroke(cr);
  // Cut marks: short lines in the margin round the box that carry on its
  // edges from each corner.
  cairo_set_line_width(cr, cutMarkLine);
  // Visits the four corners, with outX and outY pointing away from the box. For a top left corner
  // at (100, 200) the marks run from y 197 to 191 and from x 97 to 91. The exact comparisons hold
  // because x and y are copies of the values compared.
  for (const double x : {box.x, box.x + box.width}) {
    for (const double y : {box.y, box.y + box.height}) {
      const double outX = x == box.x ? -1 : 1;
      const double outY = y == box.y ? -1 : 1;
      cairo_move_to(cr, x, y + outY * cutMarkGap);
      cairo_line_to(cr, x, y + outY * (cutMarkGap + cutMarkLength));
      cairo_move_to(cr, x + outX * cutMarkGap, y);
      cairo_line_to(cr, x + outX * (cutMarkGap + cutMarkLength), y);
    }
  }
  cairo_stroke(cr);
}

// Leaves its font and size set on the context, so a caller must choose its own size again before
// drawing.
double PdfPages::Impl::footerWidth(const std::string& text, double size) {
  cairo_set_font_face(cr, faces[0].face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void PdfPages::Impl::drawFooter(const Footer& footer, int number, int total) {
  // The club and the title from the left, the date and the page number at
  // the right; smaller letters when a long club's name would meet them.
  std::string club;
  for (const char c : footer.club) {
    const auto b = static_cast<std::uint8_t>(c);
    // Bytes below 32 are dropped, as drawable does with control characters in the title.
    if (b >= 32) platform::cp437::appendGlyph(club, b);
  }
  while (!club.empty() && club.back() == ' ') club.pop_back();
  // Invalid UTF-8 would put the cairo context in an error state, and nothing drawn afterwards
  // would appear.
  const std::string title = drawable(footer.title);
  const std::string left = club.empty() ? title : title.empty() ? club : club + "   " + title;
  const std::string page = "page " + std::to_string(number) + " of " + std::to_string(total);
  const std::string right = footer.date.empty() ? page : footer.date + "   " + page;
  const double room = sheet.width - 2 * leftMargin;
  double size = footerSize;
  // The last term keeps a gap of two letter sizes between the sides. All three terms grow in step
  // with the size, so one division is enough: on A4 the room is about 559 points, and a wanted
  // width of 700 brings 7 down to about 5.6.
  const double wanted = footerWidth(left, size) + footerWidth(right, size) + 2 * size;
  if (wanted > room) size *= room / wanted;
  const double y = sheet.height - footerBaseline;
  // Measuring left the context at the first size, which may since have been reduced.
  cairo_set_font_face(cr, faces[0].face);
  cairo_set_font_size(cr, size);
  if (!left.empty()) {
    cairo_move_to(cr, leftMargin, y);
    cairo_show_text(cr, left.c_str());
  }
  cairo_move_to(cr, sheet.width - leftMargin - footerWidth(right, size), y);
  cairo_show_text(cr, right.c_str());
}

FontCaches::~FontCaches() {
  // cairo goes first, since its caches can still hold Fontconfig's patterns. No cairo object may
  // be in use by then.
  cairo_debug_reset_static_data();
  FcFini();
}

PdfPages::PdfPages() : impl_(std::make_unique<Impl>()) {}
PdfPages::~PdfPages() = default;

const std::string& PdfPages::fontName() const { return impl_->family; }

// Call it once for each object, as the faces, surface and context are stored without releasing
// earlier ones. The fonts are loaded first, so a missing font leaves the file untouched.
platform::Status PdfPages::open(std::FILE* file, Paper paper) {
  for (std::size_t i = 0; i < impl_->faces.size(); ++i) {
    if (!loadFace(impl_->faces[i], (i & 1) != 0, (i & 2) != 0, impl_->family)) {
      return platform::Status::failure("no monospaced font was found (install fonts-dejavu-core or fonts-liberation)");
    }
  }
  const SheetSize sheet = sheetSize(paper);
  impl_->sheet = sheet;
  impl_->surface = cairo_pdf_surface_create_for_stream(writeToFile, file, sheet.width, sheet.height);
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_CREATOR, "parprint " PARDESK_VERSION);
  impl_->cr = cairo_create(impl_->surface);
  // cairo_create returns a context even on failure and passes on the surface's error, so this
  // check covers both.
  if (cairo_status(impl_->cr) != CAIRO_STATUS_SUCCESS) {
    return platform::Status::failure(std::string("the PDF could not be started: ") +
                                     cairo_status_to_string(cairo_status(impl_->cr)));
  }
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  // Unhinted outlines keep their shape when draw scales width and height by different amounts.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(impl_->cr, options);
  cairo_font_options_destroy(options);
  cairo_set_source_rgb(impl_->cr, 0, 0, 0);
  return {};
}

void PdfPages::add(const printout::Page& page) {
  // The context is null before open and after close; pages added then are dropped silently.
  if (impl_->cr == nullptr) return;
  // A plain page is drawn as one part at the margins in full size; its runs are passed one by one,
  // so the part's own list stays empty.
  const printout::PlacedRuns area{leftMargin, topMargin, 1, {}};
  for (const printout::TextRun& run : page.runs) impl_->draw(run, area);
  cairo_show_page(impl_->cr);
}

void PdfPages::add(const printout::Sheet& sheet, const Footer* footer, int number, int total) {
  if (impl_->cr == nullptr) return;
  for (const printout::PlacedRuns& part : sheet.parts) {
    for (const printout::TextRun& run : part.runs) impl_->draw(run, part);
  }
  for (const printout::Box& box : sheet.boxes) impl_->drawBox(box);
  if (footer != nullptr) impl_->drawFooter(*footer, number, total);
  cairo_show_page(impl_->cr);
}

platform::Status PdfPages::close(std::string_view title) {
  // This also answers a second close, as the first one clears the surface.
  if (impl_->surface == nullptr) return platform::Status::failure("the PDF was not started");
  // cairo wants a string ending in a zero byte, which a string_view does not promise.
  const std::string titleText(title);
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE, titleText.c_str());
  cairo_destroy(impl_->cr);
  impl_->cr = nullptr;
  // Finishing writes the rest of the document through writeToFile, so the status is read only
  // after it, and before the surface is destroyed.
  cairo_surface_finish(impl_->surface);
  const cairo_status_t status = cairo_surface_status(impl_->surface);
  cairo_surface_destroy(impl_->surface);
  impl_->surface = nullptr;
  if (status == CAIRO_STATUS_WRITE_ERROR) {
    return platform::Status::failure("the temporary folder is full or cannot be written");
  }
  if (status != CAIRO_STATUS_SUCCESS) return platform::Status::failure(cairo_status_to_string(status));
  return {};
}

}  // namespace parprint
