#include "tools/parprint/stream/sheet_layout.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace printout {
namespace {

constexpr double pointsPerInch = 72;
constexpr double horizontalPoint = pointsPerInch / horizontalUnitsPerInch;
constexpr double verticalPoint = pointsPerInch / verticalUnitsPerInch;

// Boxed cards: half an inch of margin round the grid, a quarter inch
// between the boxes (where the cut marks stand), an eighth inside them.
constexpr double gridMargin = 36;
constexpr double gutter = 18;
constexpr double padding = 9;
// What a card holds at most without being drawn smaller than the others:
// its eleven printed lines, 52 characters at 12 per inch.
constexpr int cardLines = 11;
constexpr double cardWidth = 52 * 10 * horizontalPoint;
// A part that never ends (a stream that is not cards) is boxed in pieces of
// at most this many lines.
constexpr int longestCard = 3 * 13 * lineHeight;
// Above this much text held (a stream that prints over one line again and
// again without feeding paper) the sheet or the card is handed on, so that
// memory stays bounded whatever arrives.
constexpr std::size_t textHeldLimit = std::size_t{4} << 20;

// The text of a line from left to right, blanks between runs left out.
std::string lineText(const std::vector<TextRun>& runs) {
  std::vector<const TextRun*> sorted;
  sorted.reserve(runs.size());
  for (const TextRun& run : runs) sorted.push_back(&run);
  std::stable_sort(sorted.begin(), sorted.end(), [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
  std::string text;
  for (const TextRun* run : sorted) text += run->text;
  return text;
}

bool isRule(const std::string& text) { return text.size() >= 20 && text.find_first_not_of("= ") == std::string::npos; }

}  // namespace

PaperGeometry SheetGeometry::printArea() const {
  PaperGeometry area;
  area.lineWidth = 8 * horizontalUnitsPerInch;
  area.pageLength = static_cast<int>((height - top - bottom) / verticalPoint);
  return area;
}

SheetLayout::SheetLayout(const SheetGeometry& sheet, LayoutOptions options, SheetSink sink)
    : geometry_(sheet),
      pageLength_(std::max(sheet.printArea().pageLength, lineHeight)),
      options_(options),
      sink_(std::move(sink)) {
  if (options_.boxedCards) {
    columns_ = 2;
    cellWidth_ = (geometry_.width - 2 * gridMargin - gutter * (columns_ - 1)) / columns_;
    cardScale_ = std::min(1.0, (cellWidth_ - 2 * padding) / cardWidth);
    cellHeight_ = cardLines * lineHeight * verticalPoint * cardScale_ + 2 * padding;
    rows_ = std::max(1, static_cast<int>((geometry_.height - 2 * gridMargin + gutter) / (cellHeight_ + gutter)));
  }
}

std::vector<TextRun>& SheetLayout::body() {
  if (sheet_.parts.empty()) sheet_.parts.push_back({geometry_.left, geometry_.top, 1, {}});
  return sheet_.parts.front().runs;
}

void SheetLayout::line(int gap, std::vector<TextRun>&& runs) {
  if (options_.boxedCards) {
    cardLine(gap, std::move(runs));
    return;
  }
  int top = cursor_ + gap;
  if (top + lineHeight > pageLength_) top = overflow(top);
  if (options_.repeatHeading && !headingKnown_) noteHeading(runs, top);
  place(std::move(runs), top);
  cursor_ = top;
  if (textHeld_ > textHeldLimit) {
    handOn();
    cursor_ = 0;
    partTop_ = 0;
    partStart_ = 0;
    partHere_ = true;
  }
}

int SheetLayout::overflow(int top) {
  std::vector<TextRun>& runs = body();
  if (!flowing_ && partHere_ && top - partTop_ + lineHeight <= pageLength_) {
    // The part fits on a sheet of its own: it goes to the next one whole.
    std::vector<TextRun> moved(std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(partStart_)),
                               std::make_move_iterator(runs.end()));
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(partStart_), runs.end());
    handOn();
    for (TextRun& run : moved) run.line -= partTop_;
    body() = std::move(moved);
    top -= partTop_;
    partTop_ = 0;
    partStart_ = 0;
    return top;
  }
  // Longer than a sheet: it runs on at the top of the next, under the
  // list's heading once that is known.
  flowing_ = true;
  handOn();
  int next = 0;
  if (headingKnown_) {
    body() = heading_;
    next = belowHeading_;
  }
  partTop_ = 0;
  partStart_ = body().size();
  partHere_ = false;
  return next;
}

void SheetLayout::place(std::vector<TextRun>&& runs, int top) {
  std::vector<TextRun>& placed = body();
  for (TextRun& run : runs) {
    run.line = top;
    textHeld_ += run.text.size();
    placed.push_back(std::move(run));
  }
}

void SheetLayout::noteHeading(const std::vector<TextRun>& runs, int top) {
  const std::string text = lineText(runs);
  if (!headingLine_.empty() && isRule(text)) {
    heading_ = std::move(headingLine_);
    for (TextRun run : runs) {
      run.line = top - headingTop_;
      heading_.push_back(std::move(run));
    }
    belowHeading_ = top - headingTop_ + lineHeight;
    headingKnown_ = true;
    return;
  }
  headingLine_.clear();
  if (text.find("LAST NAME") != std::string::npos) {
    headingLine_ = runs;
    for (TextRun& run : headingLine_) run.line = 0;
    headingTop_ = top;
  }
}

void SheetLayout::reset(int gap) {
  if (options_.boxedCards) {
    closeCard();
    return;
  }
  cursor_ += gap;
  partTop_ = cursor_;
  partStart_ = body().size();
  partHere_ = true;
  flowing_ = false;
}

void SheetLayout::formFeed() {
  if (options_.boxedCards) {
    closeCard();
    if (cell_ > 0) handOn();
    return;
  }
  handOn();
  cursor_ = 0;
  partTop_ = 0;
  partStart_ = 0;
  partHere_ = true;
}

void SheetLayout::finish() {
  if (options_.boxedCards) closeCard();
  handOn();
}

void SheetLayout::handOn() {
  cell_ = 0;
  textHeld_ = 0;
  bool any = false;
  for (const PlacedRuns& part : sheet_.parts) any = any || !part.runs.empty();
  if (any) {
    ++sheets_;
    sink_(std::move(sheet_));
  }
  sheet_ = {};
}

void SheetLayout::cardLine(int gap, std::vector<TextRun>&& runs) {
  // The card starts at its first printed line; the blank line after the
  // reset is the box's own margin.
  if (!cardStarted_) {
    cardStarted_ = true;
    cardCursor_ = 0;
  } else {
    cardCursor_ += gap;
    if (cardCursor_ + lineHeight > longestCard) {
      closeCard();
      cardStarted_ = true;
      cardCursor_ = 0;
    }
  }
  for (TextRun& run : runs) {
    run.line = cardCursor_;
    cardText_ += run.text.size();
    card_.push_back(std::move(run));
  }
  if (cardText_ > textHeldLimit) closeCard();
}

void SheetLayout::closeCard() {
  cardStarted_ = false;
  cardText_ = 0;
  if (card_.empty()) return;
  int left = card_.front().x;
  int right = left;
  int bottom = 0;
  for (const TextRun& run : card_) {
    left = std::min(left, run.x);
    right = std::max(right, run.x + run.width());
    bottom = std::max(bottom, run.line + lineHeight);
  }
  const double innerWidth = cellWidth_ - 2 * padding;
  const double innerHeight = cellHeight_ - 2 * padding;
  // Drawn at the scale of every card, smaller only when it holds more.
  const double width = std::max(1, right - left) * horizontalPoint;
  const double height = bottom * verticalPoint;
  const double scale = std::min({cardScale_, innerWidth / width, innerHeight / height});

  if (cell_ == cardsPerSheet()) handOn();
  const int column = cell_ % columns_;
  const int row = cell_ / columns_;
  ++cell_;
  Box box;
  box.x = gridMargin + column * (cellWidth_ + gutter);
  box.y = gridMargin + row * (cellHeight_ + gutter);
  box.width = cellWidth_;
  box.height = cellHeight_;
  sheet_.boxes.push_back(box);
  PlacedRuns part;
  part.x = box.x + padding - left * horizontalPoint * scale;
  part.y = box.y + padding;
  part.scale = scale;
  part.runs = std::move(card_);
  card_.clear();
  sheet_.parts.push_back(std::move(part));
}

}  // namespace printout
