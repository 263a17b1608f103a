// PDF pages of a print-out, drawn with cairo in a monospaced font at each
// pitch's exact character width.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools/parprint/stream/print_stream.h"

namespace parprint {

enum class Paper { a4, letter };

// "a4" or "letter" (any case, as /etc/papersize writes them).
std::optional<Paper> paperNamed(std::string_view name);
std::string_view paperName(Paper paper);

// The system's paper: PAPERSIZE, the file named by PAPERCONF, /etc/papersize;
// A4 when none of them names A4 or Letter.
Paper systemPaper();

// The sheet in points (1/72 inch).
struct SheetSize {
  double width = 0;
  double height = 0;
};
SheetSize sheetSize(Paper paper);

// The margins of the sheet: the printer's 8-inch line starts a quarter inch
// from the left edge; half an inch stays blank at the top and at the foot.
inline constexpr double leftMargin = 18;
inline constexpr double topMargin = 36;
inline constexpr double bottomMargin = 36;

// What the printer's line and page are on that sheet.
printout::PaperGeometry paperGeometry(Paper paper);

// Frees the caches of the font libraries when it goes, at the end of the
// program, after every PdfPages: what a leak checker then finds is a leak.
class FontCaches {
 public:
  FontCaches() = default;
  ~FontCaches();
  FontCaches(const FontCaches&) = delete;
  FontCaches& operator=(const FontCaches&) = delete;
};

// Writes pages to a PDF file as they arrive.
class PdfPages {
 public:
  PdfPages();
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // Starts the document on an open file, which stays the caller's; fails
  // when no monospaced font is there.
  platform::Status open(std::FILE* file, Paper paper);
  void add(const printout::Page& page);
  // Ends the document with its title; fails when it could not be written.
  platform::Status close(std::string_view title);

  // The font the pages are drawn in.
  const std::string& fontName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace parprint
