// The record sheet under today's handicap rules: the identity rows of the
// classic sheet, then the newest 20 differentials with the counting ones
// and the next to drop out marked, what capped or reduced the index in
// plain words, the course handicap for each of the club's tees, and the
// Handicap Index where the classic handicap stands.
#pragma once

#include "kiosk/data/handicap_file.h"
#include "kiosk/session/kiosk_state.h"

namespace kiosk {

void showWorldSheet(KioskState& state, const GolferRecord& record, Role role, const WorldView& view);

// The golfer's view under today's rules, from the rounds changed in memory
// or else from the club folder's files; empty when the club keeps the
// classic rules (or its rules cannot be read, told on the prompt rows).
std::optional<WorldView> worldViewOf(KioskState& state, const GolferRecord& record,
                                     const std::optional<world::Golfer>& rounds);

}  // namespace kiosk
