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
#include "tools/parprint/stream/sheet_layout.h"

namespace parprint {

enum class Paper { a4, letter, legal };

// "a4", "letter", "us-letter", "legal" or "us-legal" in any case (as
// /etc/papersize and PAPERSIZE write them), or a print queue's name for one
// of them ("iso_a4_210x297mm", "na_letter_8.5x11in", "na_legal_8.5x14in").
std::optional<Paper> paperNamed(std::string_view name);
std::string_view paperName(Paper paper);

// The paper PAPERSIZE names: none when it is not set, a failure when it
// names a paper that is not known.
platform::Result<std::optional<Paper>> paperSetting();
// The system's paper file: the one named by PAPERCONF, else /etc/papersize;
// A4 when neither names a paper that is known.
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
// The sheet with the printer's print area on it.
printout::SheetGeometry sheetGeometry(Paper paper);

// The small line at the foot of every sheet: the club, the print-out's
// title, the date; "page n of m" is added to it.
struct Footer {
  std::string club;   // code page 437, as the kiosk has it
  std::string title;  // UTF-8
  std::string date;
};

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
  // A sheet of the layout, with the footer (when given) saying that it is
  // page number of total.
  void add(const printout::Sheet& sheet, const Footer* footer = nullptr, int number = 0, int total = 0);
  // Ends the document with its title; fails when it could not be written.
  platform::Status close(std::string_view title);

  // The font the pages are drawn in.
  const std::string& fontName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace parprint
