// Terminal input in chunks, each arriving some milliseconds after the one
// before: the key decoder takes anything without a sanitizer report, settles
// every input once the time-out has passed, and gives only key events that
// a PC keyboard can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace {

using platform::KeyDecoder;
using platform::KeyEvent;

void check(bool ok) {
  if (!ok) std::abort();
}

void drain(KeyDecoder& decoder) {
  while (const auto key = decoder.next()) {
    const KeyEvent& k = *key;
    check(k.makeCode <= 0x58);  // F12 is the last make code of the PC keyboard
    // Shift, Ctrl, Alt, Num Lock and Caps Lock: no other bit of the shift byte.
    check((k.shiftState & ~0x6F) == 0);
    if (k.hasKeystroke) check(k.keyCode <= 0xA6);  // Alt with the keypad's Enter is the last
  }
}

}  // namespace

// Each chunk: one byte of milliseconds since the last chunk, one byte of
// length (up to 63), then that many input bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  KeyDecoder::Time now{0};
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    now += KeyDecoder::Time{data[pos]};
    const std::size_t length = std::min<std::size_t>(data[pos + 1] & 0x3F, size - pos - 2);
    pos += 2;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now);
    pos += length;
    if (const auto deadline = decoder.deadline()) check(*deadline > now - KeyDecoder::kEscapeTimeout);
    drain(decoder);
  }
  decoder.expire(now + KeyDecoder::kEscapeTimeout);
  check(!decoder.deadline());
  drain(decoder);
  if (const auto flags = decoder.kittyFlags()) check(*flags >= 0);
  return 0;
}
