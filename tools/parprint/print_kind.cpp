#include "tools/parprint/print_kind.h"

namespace parprint {

PrintKind printKind(const printout::Page& firstPage) {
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
    if (text.find("LAST NAME") != std::string_view::npos && text.find("FIRST NAME") != std::string_view::npos) {
      list = true;
    }
  }
  if (cards) return PrintKind::handicapCards;
  if (record) return PrintKind::golferRecord;
  if (list) return PrintKind::golferList;
  return PrintKind::other;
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
