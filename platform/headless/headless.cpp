/*
 * Plays a scripted session against the program without a real screen, keyboard or printer. Keys
 * and clock ticks share one queue: poll hands out keys, and waitForInput runs the ticks, so time
 * passes only where the program waits. An empty queue at a wait, or a successful program start,
 * leaves by an exception.
 */
#include "platform/headless/headless.h"

#include <chrono>

namespace platform {

void HeadlessClock::advance(int seconds) {
  using namespace std::chrono;
  const sys_days day = year_month_day{year{now_.year}, month{static_cast<unsigned>(now_.month)},
                                      std::chrono::day{static_cast<unsigned>(now_.day)}};
  // The seconds are added before the split back into fields, so carries reach the year: 1999-12-31
  // 23:59:50 plus 15 gives 2000-01-01 00:00:05. Milliseconds stay as they were.
  const sys_seconds t = day + hours{now_.hour} + minutes{now_.minute} + std::chrono::seconds{now_.second + seconds};
  const sys_days newDay = floor<days>(t);
  const year_month_day ymd{newDay};
  const hh_mm_ss<std::chrono::seconds> hms{t - newDay};
  now_.year = static_cast<int>(ymd.year());
  now_.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  now_.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  now_.hour = static_cast<int>(hms.hours().count());
  now_.minute = static_cast<int>(hms.minutes().count());
  now_.second = static_cast<int>(hms.seconds().count());
}

std::optional<KeyEvent> HeadlessKeyboard::poll() {
  // A tick at the front hides the keys behind it until a wait has run it.
  if (script_.empty() || !std::holds_alternative<KeyEvent>(script_.front())) return std::nullopt;
  KeyEvent key = std::get<KeyEvent>(script_.front());
  script_.pop_front();
  return key;
}

void HeadlessKeyboard::waitForInput(std::optional<std::chrono::milliseconds> limit) {
  ++waits_;
  lastLimit_ = limit;
  if (script_.empty()) throw ScriptExhausted{};
  // A key at the front is left for poll, and the wait returns at once. A tick advances the clock
  // by its own seconds, whatever the limit.
  if (auto* tick = std::get_if<Tick>(&script_.front())) {
    clock_.advance(tick->seconds);
    script_.pop_front();
  }
}

Status HeadlessPrinter::begin(const PrintOutLabel& printOut) {
  // Counted and labelled before the check, so an attempt on an unavailable printer is recorded
  // too.
  ++printOuts;
  label = printOut;
  if (!available) return Status::failure("the printer cannot be opened");
  return {};
}

Status HeadlessPrinter::write(std::string_view data) {
  // Takes what still fits before failing: with a limit of 10 and 8 bytes held, a write of 5 adds
  // 2. The count runs over all print-outs, as begin does not clear the bytes.
  if (failAfterBytes >= 0 && static_cast<long>(bytes.size() + data.size()) > failAfterBytes) {
    const auto limit = static_cast<std::size_t>(failAfterBytes);
    if (bytes.size() < limit) bytes.append(data.substr(0, limit - bytes.size()));
    return Status::failure("the printer stopped taking bytes");
  }
  bytes.append(data);
  return {};
}

Result<Delivery> HeadlessPrinter::end() { return delivery; }

Status HeadlessPrograms::startInPlace(const std::string& name) {
  started.push_back(name);
  if (!failure.empty()) return Status::failure(failure);
  // Success never returns to the caller, just as a program replaced by another would not go on.
  throw ProgramStarted{name};
}

HeadlessMachine::HeadlessMachine(const std::string& folder)
    : files(folder), machine_{screen, keyboard, clock, sound, files, printer, programs} {}

void HeadlessMachine::type(std::string_view text) {
  for (char c : text) keyboard.press(keys::character(static_cast<std::uint8_t>(c)));
}

std::vector<std::string> HeadlessMachine::lines() const {
  std::vector<std::string> out;
  for (int r = 1; r <= Screen::kRows; ++r) out.push_back(screen.rowText(r));
  return out;
}

std::string HeadlessMachine::colours(int r) const {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string out;
  // The mask keeps the index within the 32 digits.
  for (int c = 1; c <= Screen::kColumns; ++c) out.push_back(kDigits[screen.at(r, c).colour & 31]);
  return out;
}

}  // namespace platform
