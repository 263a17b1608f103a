// Which of the kiosk's print-outs a stream holds, told from its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/parprint/stream/print_stream.h"

namespace parprint {

enum class PrintKind { golferList, handicapCards, golferRecord, other };

// Looks at the text of the first page.
PrintKind printKind(const printout::Page& firstPage);
// The kind named as in a file name ("golfer-list"); empty for another name.
std::optional<PrintKind> kindNamed(std::string_view name);
// The club's name as the first page of a golfer list or of handicap cards
// prints it; empty when it does not.
std::string clubNameIn(PrintKind kind, const printout::Page& firstPage);

// "PARDESK golfer list": the title of its job and PDF.
std::string printTitle(PrintKind kind);
// "golfer-list": the kind in a file name.
std::string_view fileStem(PrintKind kind);

}  // namespace parprint
