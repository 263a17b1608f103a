// Any bytes as ITEM.003: the reader gives settings or a reason, never a
// sanitizer report; settings it gives hold only storable characters, encode
// without a refusal, and read back the same; the encoded file is stable
// through a further decode and encode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "kiosk/data/club_settings.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkText(const std::string& text) {
  for (char c : text) check(static_cast<unsigned char>(c) <= 255 - kiosk::settingsOffset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kiosk::SettingsResult decoded = kiosk::decodeSettings(bytes);
  if (!decoded) {
    check(!decoded.why().empty());
    return 0;
  }
  const kiosk::ClubSettings& s = *decoded;
  for (const kiosk::SettingField& field : kiosk::kSettingFields) {
    if (const auto* text = std::get_if<kiosk::TextCodec>(&field.codec)) checkText(s.*text->member);
    if (const auto* letter = std::get_if<kiosk::LetterCodec>(&field.codec))
      checkText(std::string(1, s.*letter->member));
  }

  const kiosk::EncodedSettings encoded = kiosk::encodeSettings(s);
  check(encoded.ok());
  const kiosk::SettingsResult again = kiosk::decodeSettings(*encoded);
  check(again.ok() && *again == s);
  const kiosk::EncodedSettings reencoded = kiosk::encodeSettings(*again);
  check(reencoded.ok() && *reencoded == *encoded);
  return 0;
}
