// The kiosk's print-outs laid out on sheets of paper, which the dot-matrix
// printer's endless paper never had: a part of a print-out (one handicap
// card, a golfer's record: what follows a printer reset) that fits on a
// sheet is never split between two; a part longer than a sheet (the golfer
// list) runs on from sheet to sheet, and a list repeats its column heading
// and rule at the top of every later sheet. The cards may instead go
// several to a sheet, each in a box with cut marks. Pure: lines in, sheets
// out, one sheet held at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/parprint/stream/print_stream.h"

namespace printout {

// The height a printed line takes: one line at 6 lines an inch.
inline constexpr int lineHeight = verticalUnitsPerInch / 6;

// A sheet and where the printer's print area lies on it, in points (1/72
// inch).
struct SheetGeometry {
  double width = 0;
  double height = 0;
  double left = 18;    // the printer's line starts here
  double top = 36;     // its first line here
  double bottom = 36;  // and this much stays blank at the foot

  // The print area as the printer's paper.
  PaperGeometry printArea() const;
};

// Runs placed on a sheet: the point (in points from the sheet's top left
// corner) where x 0 and line 0 of the runs lie, and the scale they are
// drawn at.
struct PlacedRuns {
  double x = 0;
  double y = 0;
  double scale = 1;
  std::vector<TextRun> runs;
};

// A box around a card, in points; cut marks go at its corners.
struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct Sheet {
  std::vector<PlacedRuns> parts;
  std::vector<Box> boxes;
};

struct LayoutOptions {
  // The golfer list: a line reading "LAST NAME" ... followed by a rule of
  // "=" is the heading that every later sheet repeats.
  bool repeatHeading = false;
  // Parts (cards) several to a sheet, each in a box of its own.
  bool boxedCards = false;
};

class SheetLayout : public LineSink {
 public:
  using SheetSink = std::function<void(Sheet&&)>;

  SheetLayout(const SheetGeometry& sheet, LayoutOptions options, SheetSink sink);

  void line(int gap, std::vector<TextRun>&& runs) override;
  void reset(int gap) override;
  void formFeed() override;
  // Hands on the last sheet.
  void finish();

  // Sheets handed on so far; sheets with nothing on them are not.
  int sheetCount() const { return sheets_; }
  // Boxed cards: how many go on one sheet.
  int cardsPerSheet() const { return columns_ * rows_; }

 private:
  std::vector<TextRun>& body();
  // The line does not fit below top: makes room on a new sheet; where the
  // line goes there.
  int overflow(int top);
  void place(std::vector<TextRun>&& runs, int top);
  void noteHeading(const std::vector<TextRun>& runs, int top);
  void handOn();

  void cardLine(int gap, std::vector<TextRun>&& runs);
  void closeCard();

  SheetGeometry geometry_;
  int pageLength_ = 0;  // the print area's height, in vertical units
  LayoutOptions options_;
  SheetSink sink_;
  Sheet sheet_;
  int sheets_ = 0;
  std::size_t textHeld_ = 0;  // on the sheet

  // Where the last event was, from the top of the print area.
  int cursor_ = 0;
  // The part being laid out: where it began, and its first run.
  int partTop_ = 0;
  std::size_t partStart_ = 0;
  bool partHere_ = true;  // it began on this sheet
  bool flowing_ = false;  // it is longer than a sheet and runs on

  // The list's heading and rule, with the heading at line 0, and where the
  // first line after them goes.
  std::vector<TextRun> heading_;
  int belowHeading_ = 0;
  bool headingKnown_ = false;
  std::vector<TextRun> headingLine_;  // a line that may be the heading
  int headingTop_ = 0;

  // Boxed cards: the grid, and the card being gathered (its first printed
  // line at line 0).
  int columns_ = 1;
  int rows_ = 1;
  double cellWidth_ = 0;
  double cellHeight_ = 0;
  double cardScale_ = 1;
  int cell_ = 0;
  std::vector<TextRun> card_;
  int cardCursor_ = 0;
  bool cardStarted_ = false;
  std::size_t cardText_ = 0;
};

}  // namespace printout
