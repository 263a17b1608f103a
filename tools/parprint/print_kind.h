// Which of the kiosk's print-outs a stream holds, told from its text.
#pragma once

#include <string>
#include <string_view>

#include "tools/parprint/stream/print_stream.h"

namespace parprint {

enum class PrintKind { golferList, handicapCards, golferRecord, other };

// Looks at the text of the first page.
PrintKind printKind(const printout::Page& firstPage);

// "PARDESK golfer list": the title of its job and PDF.
std::string printTitle(PrintKind kind);
// "golfer-list": the kind in a file name.
std::string_view fileStem(PrintKind kind);

}  // namespace parprint
