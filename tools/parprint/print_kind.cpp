/*
 * Tells the kind of a print-out by looking for fixed phrases in the text of its first page, and
 * supplies the title and file name stem that belong to each kind. kindNamed compares against
 * fileStem itself, so the names it accepts cannot drift from those used in files. clubNameIn needs
 * the kind first, because the kind decides where on the page the club's name is sought.
 */
#include "tools/parprint/print_kind.h"

namespace parprint {

PrintKind printKind(const printout::Page& firstPage) {
  // All runs are read before deciding, so a page with several of the phrases is settled by the
  // order of the tests at the end: cards, then record, then list.
  bool list = false;
  bool cards = false;
  bool record = false;
  for (const printout::TextRun& run : firstPage.runs) {
    const std::string_view text = run.text;
    if (text.find("OFFICIAL  U.S.G.A.  RULES") != std::string_view::npos ||
        text.find("GOLF HANDICAP:") != std::string_view::npos) {
      cards = true;
    }
    if (text.find("Current Handicap:") != std::string_view::npos ||
        text.find("Total Scores:") != std::string_view::npos) {
      record = true;
    }
    // Both headings must be in the same run to count.
    if (text.find("LAST NAME") != std::string_view::npos && text.find("FIRST NAME") != std::string_view::npos) {
      list = true;
    }
  }
  if (cards) return PrintKind::handicapCards;
  if (record) return PrintKind::golferRecord;
  if (list) return PrintKind::golferList;
  return PrintKind::other;
}

std::optional<PrintKind> kindNamed(std::string_view name) {
  // PrintKind::other is left out on purpose of the loop, so "print-out" names no kind.
  for (const PrintKind kind : {PrintKind::golferList, PrintKind::handicapCards, PrintKind::golferRecord}) {
    if (name == fileStem(kind)) return kind;
  }
  return std::nullopt;
}

std::string clubNameIn(PrintKind kind, const printout::Page& firstPage) {
  const auto trimmed = [](std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
  };
  if (kind == PrintKind::golferList && !firstPage.runs.empty()) {
    // The list's first line is the club's name.
    const int first = firstPage.runs.front().line;
    std::string name;
    for (const printout::TextRun& run : firstPage.runs) {
      // A line may be split into several runs: "OAK" and "HILL  " become "OAK HILL" once trimmed.
      if (run.line == first) name += (name.empty() ? "" : " ") + run.text;
    }
    return trimmed(name);
  }
  if (kind == PrintKind::handicapCards) {
    // The foot of a card: the club's name and " GOLF HANDICAPS ".
    constexpr std::string_view foot = " GOLF HANDICAPS";
    for (const printout::TextRun& run : firstPage.runs) {
      // The last match is taken, so a name that itself contains the phrase stays whole. A run with
      // nothing before the phrase is passed over.
      const auto at = run.text.rfind(foot);
      if (at != std::string::npos && at > 0) return trimmed(std::string_view(run.text).substr(0, at));
    }
  }
  return {};
}

std::string printTitle(PrintKind kind) {
  switch (kind) {
    case PrintKind::golferList: return "PARDESK golfer list";
    case PrintKind::handicapCards: return "PARDESK handicap cards";
    case PrintKind::golferRecord: return "PARDESK golfer record";
    case PrintKind::other: break;
  }
  return "PARDESK print-out";
}

std::string_view fileStem(PrintKind kind) {
  switch (kind) {
    case PrintKind::golferList: return "golfer-list";
    case PrintKind::handicapCards: return "handicap-cards";
    case PrintKind::golferRecord: return "golfer-record";
    case PrintKind::other: break;
  }
  return "print-out";
}

}  // namespace parprint
