/*
 * Sends each byte one of four ways: past as graphics data, into the escape sequence collected in
 * pending_, to a control code, or to the printed text. Text gathers in run_ while style and
 * position carry on; flushRun moves it to page_, which goes out through handOnPage to the page
 * sink or, on endless paper, through handOnLine to the line sink. Codes change the printer
 * settings, which the printing and moving methods read when they need them. Bytes enter through
 * feed, and finish must follow the last of them, or the end of the print-out stays inside.
 */
#include "tools/parprint/stream/print_stream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace printout {
namespace {

constexpr unsigned char esc = 27;

// Above this much text on one sheet (a stream that prints over one line again
// and again without feeding paper) the sheet is handed on, so that memory
// stays bounded whatever arrives.
constexpr std::size_t pageTextLimit = 4 << 20;

// Room for one character of the widest kind (double-width pica) stays right
// of the left margin.
constexpr int widestCharacter = 24;

bool blank(unsigned char b) { return b == ' ' || b == 0xFF; }

// Parameters of the on/off codes: 0 and 1, or the digits "0" and "1".
int flag(unsigned char n) {
  if (n == 0 || n == '0') return 0;
  if (n == 1 || n == '1') return 1;
  return -1;
}

// Indexed by the byte itself, so the order is fixed: entry 27 is "ESC".
constexpr std::array<const char*, 32> controlNames{"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                                   "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                                   "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                                   "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

std::string byteName(unsigned char b) {
  if (b < 32) return controlNames[b];
  if (b < 127) return std::string(1, static_cast<char>(b));
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

std::string describeCode(std::string_view bytes) {
  if (bytes.empty()) return "nothing";
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first != esc) {
    if (first < 32) return byteName(first);
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", first);
    return text;
  }
  std::string out = "ESC";
  // At most three bytes after ESC are named: ESC * 33 64 1 becomes "ESC * ! @".
  for (std::size_t i = 1; i < bytes.size() && i < 4; ++i) out += " " + byteName(static_cast<unsigned char>(bytes[i]));
  return out;
}

PrintStream::PrintStream(PaperGeometry paper, PageSink sink) : paper_(paper), sink_(std::move(sink)) {
  // One widest character must fit, or the cap on the left margin in headCode would fall below
  // zero; a length of at least 1 does the same for form - 1 in advancePaper.
  paper_.lineWidth = std::max(paper_.lineWidth, widestCharacter);
  paper_.pageLength = std::max(paper_.pageLength, 1);
}

// paper_ keeps its default 8-inch line, which still governs margins and wrapping. Only a pointer
// to lines is held, so it must outlive the stream.
PrintStream::PrintStream(LineSink& lines) : lines_(&lines) {}

void PrintStream::feed(std::string_view bytes) {
  for (const char c : bytes) {
    byte(static_cast<unsigned char>(c));
    // Counted after the byte is handled, so that during byte() offset_ is the place of the current
    // byte, from 0.
    ++offset_;
  }
}

void PrintStream::finish() {
  if (!pending_.empty()) {
    skip(pending_, pendingOffset_, true);
    pending_.clear();
  }
  discard_ = 0;
  handOnPage();
}

void PrintStream::byte(unsigned char b) {
  // Graphics data may hold the value 27 too, so it is passed over before anything looks for codes.
  if (discard_ > 0) {
    --discard_;
    return;
  }
  if (!pending_.empty()) {
    pending_.push_back(static_cast<char>(b));
    // The length is asked for again after each byte, as some sequences reveal it only in their
    // parameters. The codes read a view of pending_, which is therefore cleared only after escape
    // returns.
    std::size_t data = 0;
    const std::size_t length = sequenceLength(data);
    if (length != 0 && pending_.size() >= length) {
      escape(pending_);
      pending_.clear();
      discard_ = data;
    }
    return;
  }
  if (b == esc) {
    pending_.push_back(static_cast<char>(b));
    pendingOffset_ = offset_;
  } else if (b < 32 || b == 127) {
    control(b);
  } else {
    print(b);
  }
}

// A code with parameters needs its length here even when it is ignored: the default of 2 would end
// it early, and its parameters would be read as text or control codes.
std::size_t PrintStream::sequenceLength(std::size_t& data) const {
  const std::string_view seq = pending_;
  if (seq.size() < 2) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
  switch (at(1)) {
    case 'W':
    case 'S':
    case '-':
    case '3':
    case 'A':
    case 'N':
    case 'J':
    case 'l':
    case 'Q':
    case '!':
    case 'x':
    case 'k':
    case 't':
    case 'R':
    case 'p':
    case 'U':
    case 'a':
    case 'I': return 3;
    case 'C':
      if (seq.size() < 3) return 0;
      return at(2) == 0 ? 4 : 3;
    case '$':
    case '\\':
    case 'e':
    case 'f': return 4;
    case 'D':
    case 'B': {
      // Tab stops, ended by NUL; the printer takes at most 32 (16 vertical).
      const std::size_t end = seq.find('\0', 2);
      if (end != std::string_view::npos) return end + 1;
      // 35 bytes are ESC, the letter, 32 stops and the NUL; a list without a NUL is closed there
      // instead of swallowing the text after it.
      return seq.size() >= 35 ? seq.size() : 0;
    }
    case '*': {
      if (seq.size() < 5) return 0;
      const std::size_t columns = at(3) + 256u * at(4);
      const unsigned mode = at(2);
      // The mode sets the bytes per column: ESC * 33 64 1 has 64 + 256 = 320 columns of 3 bytes,
      // so 960 bytes follow.
      data = columns * (mode >= 70 ? 6 : mode >= 32 ? 3 : 1);
      return 5;
    }
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      if (seq.size() < 4) return 0;
      data = at(2) + 256u * at(3);
      return 4;
    case '(':
      if (seq.size() < 5) return 0;
      data = at(3) + 256u * at(4);
      return 5;
    default: return 2;
  }
}

void PrintStream::escape(std::string_view seq) {
  // Unknown codes, and graphics, which are not laid out.
  if (!styleCode(seq) && !paperCode(seq) && !headCode(seq) && !ignoredCode(static_cast<unsigned char>(seq[1]))) {
    skip(seq, pendingOffset_, false);
  }
}

bool PrintStream::styleCode(std::string_view seq) {
  // Unchecked indexing relies on sequenceLength having waited for the parameters.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
  const auto setFlag = [&](bool& setting) {
    const int on = flag(at(2));
    if (on >= 0) setting = on == 1;
    return on >= 0;
  };
  switch (at(1)) {
    case '@': reset(); return true;
    case 'P': pitch_ = Pitch::pica; return true;
    case 'M': pitch_ = Pitch::elite; return true;
    case 'g': pitch_ = Pitch::fifteen; return true;
    case 0x0F: condensed_ = true; return true;
    case 0x0E: oneLineDoubleWidth_ = true; return true;
    case 'W': return setFlag(doubleWidth_);
    case 'G': doubleStrike_ = true; return true;
    case 'H': doubleStrike_ = false; return true;
    case 'E': emphasized_ = true; return true;
    case 'F': emphasized_ = false; return true;
    case '4': italic_ = true; return true;
    case '5': italic_ = false; return true;
    case '-': return setFlag(underline_);
    case 'S': {
      bool subscript = false;
      if (!setFlag(subscript)) return false;
      script_ = subscript ? Script::subscript : Script::superscript;
      return true;
    }
    case 'T': script_ = Script::normal; return true;
    case '!': {
      // One byte replaces seven settings: 40 is 32 + 8, so double width and emphasized in pica,
      // the rest off. The script and the one-line double width stay as they are.
      const unsigned n = at(2);
      pitch_ = (n & 1) != 0 ? Pitch::elite : Pitch::pica;
      condensed_ = (n & 4) != 0;
      emphasized_ = (n & 8) != 0;
      doubleStrike_ = (n & 16) != 0;
      doubleWidth_ = (n & 32) != 0;
      italic_ = (n & 64) != 0;
      underline_ = (n & 128) != 0;
      return true;
    }
    default: return false;
  }
}

bool PrintStream::paperCode(std::string_view seq) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
  switch (at(1)) {
    case '0': lineSpacing_ = verticalUnitsPerInch / 8; return true;
    case '1': lineSpacing_ = verticalUnitsPerInch * 7 / 72; return true;
    case '2': lineSpacing_ = verticalUnitsPerInch / 6; return true;
    // n/216 inch, as on the 9-pin printers of the kiosk's time.
    case '3': lineSpacing_ = at(2) * verticalUnitsPerInch / 216; return true;
    case 'A': lineSpacing_ = std::min<int>(at(2), 85) * verticalUnitsPerInch / 72; return true;
    case 'J': advancePaper(at(2) * verticalUnitsPerInch / 216); return true;
    case 'C': {
      // In lines, or with NUL first in inches.
      const bool inches = seq.size() == 4;
      const int n = inches ? at(3) : at(2);
      if (n == 0) return false;
      formLength_ = n * (inches ? verticalUnitsPerInch : lineSpacing_);
      return true;
    }
    case 'N': skipPerforation_ = at(2) * lineSpacing_; return true;
    case 'O': skipPerforation_ = 0; return true;
    default: return false;
  }
}

bool PrintStream::headCode(std::string_view seq) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(seq[i]); };
  switch (at(1)) {
    // The head does not move here; the next carriage return takes it to the new margin.
    case 'l': leftMargin_ = std::min(at(2) * baseWidth(), paper_.lineWidth - widestCharacter); return true;
    case 'Q': rightMargin_ = at(2) == 0 ? 0 : std::min(at(2) * baseWidth(), paper_.lineWidth); return true;
    case '$': {  // to a place from the left margin, in 1/60 inch
      const int to = leftMargin_ + (at(2) + 256 * at(3)) * 2;
      if (to < rightLimit()) moveTo(to);
      return true;
    }
    case '\\': {  // forward or back, in 1/120 inch
      // The two bytes are one signed number: 246 and 255 make 65526, which is -10 in 16 bits. A
      // move outside the margins is not made, yet the code counts as understood.
      const int to = x_ + static_cast<std::int16_t>(at(2) + 256 * at(3));
      if (to >= leftMargin_ && to < rightLimit()) moveTo(to);
      return true;
    }
    case 'D':
      // Tab stops in characters of the pitch in use, ascending, ended by NUL.
      tabStops_.clear();
      for (std::size_t i = 2; i < seq.size() && at(i) != 0; ++i) {
        // Kept as positions, so a later pitch does not shift the stops. One that is not beyond the
        // last ends the list, which stays sorted for the search in control().
        const int stop = leftMargin_ + at(i) * baseWidth();
        if (!tabStops_.empty() && stop <= tabStops_.back()) break;
        tabStops_.push_back(stop);
      }
      customTabs_ = true;
      return true;
    default: return false;
  }
}

bool PrintStream::ignoredCode(unsigned char command) {
  // Settings that do not change the layout of text: print quality,
  // typeface, character tables, proportional spacing, print direction,
  // paper-out sensor, justification, vertical tabs.
  static constexpr std::string_view ignored = "xktRpU89<67aIBef";
  // These are taken silently and do not count as skipped.
  return ignored.find(static_cast<char>(command)) != std::string_view::npos;
}

void PrintStream::control(unsigned char b) {
  switch (b) {
    case 0:
    case 7:
    case 17:
    case 19:
    case 24:
    case 127:  // NUL, BEL, DC1, DC3, CAN, DEL
      break;
    case 8: {  // BS
      flushRun();
      x_ = std::max(leftMargin_, x_ - currentStyle().charWidth);
      break;
    }
    case 9: {  // HT: to the next stop set, or every eight characters from the margin
      // The right limit stands for no move, which is the outcome when no custom stop lies ahead or
      // ESC D has cleared them all.
      int to = rightLimit();
      if (customTabs_) {
        const auto next = std::upper_bound(tabStops_.begin(), tabStops_.end(), x_);
        if (next != tabStops_.end()) to = *next;
      } else {
        const int stop = 8 * baseWidth();
        // In pica a stop is 96 units: with no left margin, both 96 and 100 lead to 192.
        to = leftMargin_ + ((x_ - leftMargin_) / stop + 1) * stop;
      }
      if (to < rightLimit()) moveTo(to);
      break;
    }
    case 10:
    case 11:  // LF; VT with no vertical tab stops set
      carriageReturn();
      advancePaper(lineSpacing_);
      break;
    case 12:  // FF
      carriageReturn();
      handOnPage();
      if (lines_ != nullptr) {
        lines_->formFeed();
        y_ = 0;
      }
      break;
    case 13: carriageReturn(); break;
    case 14: oneLineDoubleWidth_ = true; break;   // SO
    case 15: condensed_ = true; break;            // SI
    case 18: condensed_ = false; break;           // DC2
    case 20: oneLineDoubleWidth_ = false; break;  // DC4
    default: skip(std::string(1, static_cast<char>(b)), offset_, false); break;
  }
}

void PrintStream::print(unsigned char b) {
  TextStyle style = currentStyle();
  if (x_ + style.charWidth > rightLimit() && x_ > leftMargin_) {
    // The line is full: the printer goes on at the start of the next one.
    carriageReturn();
    advancePaper(lineSpacing_);
    // The carriage return has ended one-line double width, so the style is worked out again.
    style = currentStyle();
  }
  // A run's characters must follow on exactly, because its width is derived from their number
  // alone.
  if (!run_.text.empty() && (run_.line != y_ || run_.style != style || run_.x + run_.width() != x_)) flushRun();
  if (run_.text.empty()) {
    run_.x = x_;
    run_.line = y_;
    run_.style = style;
  }
  run_.text.push_back(static_cast<char>(b));
  x_ += style.charWidth;
  if (++pageText_ > pageTextLimit) {
    flushRun();
    handOnPage();
  }
}

void PrintStream::moveTo(int x) {
  flushRun();
  x_ = x;
}

void PrintStream::carriageReturn() {
  flushRun();
  x_ = leftMargin_;
  oneLineDoubleWidth_ = false;
}

void PrintStream::advancePaper(int distance) {
  flushRun();
  // On endless paper y_ is the paper fed since the last event, so the line goes out with the old
  // value before distance is added.
  if (lines_ != nullptr) {
    handOnLine();
    y_ += distance;
    return;
  }
  y_ += distance;
  int form = formLength_ > 0 ? std::min(formLength_, paper_.pageLength) : paper_.pageLength;
  // The skip leaves at least one unit of the form. The sheet ends once another line would not fit:
  // with 10800 units and a spacing of 180 the 60th line stands at 10620, and the feed after it
  // hands the sheet on.
  form -= std::min(skipPerforation_, form - 1);
  if (y_ + std::max(lineSpacing_, 1) > form) handOnPage();
}

void PrintStream::reset() {
  // Text before the reset must reach the line sink ahead of the reset itself. On sheets the page
  // simply goes on, and the head keeps its place.
  flushRun();
  if (lines_ != nullptr) {
    handOnLine();
    lines_->reset(y_);
    y_ = 0;
  }
  pitch_ = Pitch::pica;
  condensed_ = false;
  doubleWidth_ = false;
  oneLineDoubleWidth_ = false;
  doubleStrike_ = false;
  emphasized_ = false;
  italic_ = false;
  underline_ = false;
  script_ = Script::normal;
  lineSpacing_ = verticalUnitsPerInch / 6;
  formLength_ = 0;
  skipPerforation_ = 0;
  leftMargin_ = 0;
  rightMargin_ = 0;
  tabStops_.clear();
  customTabs_ = false;
}

void PrintStream::skip(std::string_view bytes, std::uint64_t offset, bool cutShort) {
  ++skippedCount_;
  // Later codes are only counted, so a stream full of them does not fill memory.
  if (firstSkipped_.size() < skippedKept) {
    firstSkipped_.push_back({offset, std::string(bytes.substr(0, 5)), cutShort});
  }
}

int PrintStream::baseWidth() const {
  switch (pitch_) {
    case Pitch::pica: return condensed_ ? 7 : 12;   // 10 cpi, or 17.14 condensed
    case Pitch::elite: return condensed_ ? 6 : 10;  // 12 cpi, or 20 condensed
    // This pitch has one width, condensed or not.
    case Pitch::fifteen: return 8;
  }
  return 12;
}

int PrintStream::rightLimit() const { return rightMargin_ > 0 ? rightMargin_ : paper_.lineWidth; }

TextStyle PrintStream::currentStyle() const {
  TextStyle style;
  style.doubleWidth = doubleWidth_ || oneLineDoubleWidth_;
  style.charWidth = baseWidth() * (style.doubleWidth ? 2 : 1);
  style.bold = doubleStrike_ || emphasized_;
  style.italic = italic_;
  style.underline = underline_;
  style.script = script_;
  return style;
}

void PrintStream::flushRun() {
  if (run_.text.empty()) return;
  TextRun run = std::move(run_);
  run_ = {};
  if (!run.style.underline) {
    // Blanks print nothing unless they are underlined.
    const auto isBlank = [](char c) { return blank(static_cast<unsigned char>(c)); };
    const auto first = std::find_if_not(run.text.begin(), run.text.end(), isBlank);
    if (first == run.text.end()) return;
    // Dropped blanks move the start: two spaces and "AB" at 0 in pica become "AB" at 24. A run of
    // blanks alone has already been dropped, so a sheet with nothing else counts as blank.
    run.x += run.style.charWidth * static_cast<int>(first - run.text.begin());
    run.text.erase(run.text.begin(), first);
    while (isBlank(run.text.back())) run.text.pop_back();
  }
  page_.runs.push_back(std::move(run));
}

// Takes only what is in page_, so callers flush run_ first. Without runs y_ is kept and adds up:
// two blank lines after a printed one, at 180 units each, give the next line a gap of 540.
void PrintStream::handOnLine() {
  pageText_ = 0;
  if (page_.runs.empty()) return;
  std::vector<TextRun> runs = std::move(page_.runs);
  page_.runs.clear();
  for (TextRun& run : runs) run.line = 0;
  lines_->line(y_, std::move(runs));
  y_ = 0;
}

void PrintStream::handOnPage() {
  flushRun();
  if (lines_ != nullptr) {
    handOnLine();
    return;
  }
  // Only the height starts again; x_ stays, so text cut off by pageTextLimit goes on in the same
  // column.
  y_ = 0;
  pageText_ = 0;
  // Sheets left blank are not handed on.
  if (page_.runs.empty()) return;
  ++pagesDone_;
  Page done = std::move(page_);
  page_ = {};
  sink_(std::move(done));
}

Interpretation interpret(std::string_view bytes, PaperGeometry paper) {
  Interpretation result;
  PrintStream stream(paper, [&](Page&& page) { result.pages.push_back(std::move(page)); });
  stream.feed(bytes);
  // Without this the last page would be missing from result, which the sink fills.
  stream.finish();
  result.skipped = stream.skippedCount();
  result.firstSkipped = stream.firstSkipped();
  return result;
}

}  // namespace printout
