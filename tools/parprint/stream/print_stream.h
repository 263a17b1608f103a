// The reading of a dot-matrix printer's byte stream (Epson ESC/P, as the
// kiosk's print-outs send it) into pages of positioned text runs, the way
// the printer would have laid them out. Pure: bytes in, pages out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace printout {

// Horizontal positions are in 1/120 inch, the unit in which every pitch has
// a whole character width; vertical positions in 1/1080 inch, in which
// every line spacing the printer knows (n/72, n/216 inch) is whole.
inline constexpr int horizontalUnitsPerInch = 120;
inline constexpr int verticalUnitsPerInch = 1080;

enum class Script : std::uint8_t { normal, superscript, subscript };

struct TextStyle {
  int charWidth = 12;  // the advance of one character, double width included
  bool doubleWidth = false;
  bool bold = false;  // double strike or emphasized
  bool italic = false;
  bool underline = false;
  Script script = Script::normal;

  bool operator==(const TextStyle&) const = default;
};

// Characters printed one after another at one height in one style.
struct TextRun {
  int x = 0;     // left edge of the first character, from the left margin
  int line = 0;  // top of the printed line, from the top of the page's print area
  TextStyle style;
  std::string text;  // code page 437 bytes, blanks included

  int width() const { return style.charWidth * static_cast<int>(text.size()); }
};

struct Page {
  std::vector<TextRun> runs;
};

// The paper as the printer sees it.
struct PaperGeometry {
  int lineWidth = 8 * horizontalUnitsPerInch;  // the printer's 8-inch line
  int pageLength = 10 * verticalUnitsPerInch;  // the print area of one sheet
};

// A code that was not printed because its meaning is unknown or cannot be
// laid out (graphics), or that was cut short at the end of the stream.
struct SkippedCode {
  std::uint64_t offset = 0;  // of its first byte in the stream
  std::string bytes;         // as far as they belong to it (at most a few)
  bool cutShort = false;
};

// The stream printed on endless paper, for a layout that makes sheets of
// its own: each printed line as soon as the paper has moved on from it, and
// the places where the print-out itself marks a new part. Every event's
// gap is the paper fed since the place of the event before it (the top of
// the line printed before, the reset, the start), in vertical units.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // The runs of one printed line, all with line 0.
  virtual void line(int gap, std::vector<TextRun>&& runs) = 0;
  // A printer reset (ESC @): a part of the print-out begins here, such as
  // one handicap card.
  virtual void reset(int gap) = 0;
  // A form feed: what follows starts on a new sheet.
  virtual void formFeed() = 0;
};

// Reads the stream in pieces of any size; each page (or line) is handed on
// as soon as it is complete, so a long print-out needs the memory of one
// page.
class PrintStream {
 public:
  using PageSink = std::function<void(Page&&)>;

  PrintStream(PaperGeometry paper, PageSink sink);
  // On endless paper: form lengths and the skip over the perforation have
  // no sheets to act on, and are left to the layout.
  explicit PrintStream(LineSink& lines);

  void feed(std::string_view bytes);
  // Ends the stream: a sequence still open is skipped as cut short, and the
  // last page with anything on it is handed on.
  void finish();

  std::uint64_t skippedCount() const { return skippedCount_; }
  // The first few skipped codes, to tell the user where they were.
  const std::vector<SkippedCode>& firstSkipped() const { return firstSkipped_; }
  // Pages handed on so far; sheets left blank are not handed on.
  int pageCount() const { return pagesDone_; }

  static constexpr std::size_t skippedKept = 8;

 private:
  enum class Pitch : std::uint8_t { pica, elite, fifteen };

  void byte(unsigned char b);
  void control(unsigned char b);
  // The length of the sequence in pending_, or 0 while more bytes are
  // needed to know it; data is set to the bytes of graphics that follow.
  std::size_t sequenceLength(std::size_t& data) const;
  void escape(std::string_view sequence);
  // The codes of each kind; false for a code of another kind or a parameter
  // the printer does not take.
  bool styleCode(std::string_view sequence);
  bool paperCode(std::string_view sequence);
  bool headCode(std::string_view sequence);
  static bool ignoredCode(unsigned char command);
  void print(unsigned char b);

  void carriageReturn();
  void advancePaper(int distance);
  void moveTo(int x);
  void reset();
  void skip(std::string_view bytes, std::uint64_t offset, bool cutShort);

  int baseWidth() const;  // one character in the pitch, without double width
  int rightLimit() const;
  TextStyle currentStyle() const;
  void flushRun();
  void handOnPage();
  // On endless paper: the line printed so far to the line sink.
  void handOnLine();

  PaperGeometry paper_;
  PageSink sink_;
  LineSink* lines_ = nullptr;  // set on endless paper

  // Printer settings.
  Pitch pitch_ = Pitch::pica;
  bool condensed_ = false;
  bool doubleWidth_ = false;
  bool oneLineDoubleWidth_ = false;
  bool doubleStrike_ = false;
  bool emphasized_ = false;
  bool italic_ = false;
  bool underline_ = false;
  Script script_ = Script::normal;
  int lineSpacing_ = verticalUnitsPerInch / 6;
  int formLength_ = 0;       // 0: the sheet's print area
  int skipPerforation_ = 0;  // blank space kept at the foot of each form
  int leftMargin_ = 0;
  int rightMargin_ = 0;        // 0: the printer's line width
  std::vector<int> tabStops_;  // set by ESC D, ascending
  bool customTabs_ = false;

  // Print head and paper.
  int x_ = 0;
  int y_ = 0;
  Page page_;
  std::size_t pageText_ = 0;
  int pagesDone_ = 0;
  TextRun run_;

  std::string pending_;  // an escape sequence still being read
  std::uint64_t pendingOffset_ = 0;
  std::size_t discard_ = 0;  // graphics data still to be passed over
  std::uint64_t offset_ = 0;
  std::uint64_t skippedCount_ = 0;
  std::vector<SkippedCode> firstSkipped_;
};

// The pages of a whole stream held in memory, for tests and small streams.
struct Interpretation {
  std::vector<Page> pages;
  std::uint64_t skipped = 0;
  std::vector<SkippedCode> firstSkipped;
};
Interpretation interpret(std::string_view bytes, PaperGeometry paper = {});

// "ESC z", "SO", "byte 0x1C": a code as a reader of the print-out knows it.
std::string describeCode(std::string_view bytes);

}  // namespace printout
