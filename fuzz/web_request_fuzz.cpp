// parweb's readers of requests, fed any bytes: the input is split at NUL
// bytes into method, path, query, Host, Cookie, Content-Type, Origin and
// body, and answered by the WebApp over a small club; the list of unlisted
// cards is read from the same bytes. Besides no crash and no sanitizer
// report: every answer carries the security headers and no header value a
// line break (no header injection); a clean path never steps up a folder;
// and an unlisted list read reads the same again once written.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kiosk/data/golfer_record.h"
#include "kiosk/data/unlisted_golfers.h"
#include "tools/parweb/web_app.h"
#include "tools/parweb/web_text.h"

namespace {

std::shared_ptr<const parweb::ClubView> smallClub() {
  std::string bytes;
  const char* names[][3] = {{"SMITH", "ANN", "ACE"}, {"O'NEIL", "PAT", "BIRDIE"}, {"<B>", "&", "X1"}};
  for (int i = 0; i < 3; ++i) {
    kiosk::GolferRecord r;
    r.lastName.set(names[i][0]);
    r.firstName.set(names[i][1]);
    r.password.set(names[i][2]);
    r.cardNumber = static_cast<std::int16_t>(i + 2);
    r.totalScores = static_cast<std::int16_t>(i * 9);
    for (int k = 0; k < 20; ++k) {
      r.scores[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(80 + k);
      r.ratings[static_cast<std::size_t>(k)] = kiosk::Float32::of(70.5F);
    }
    const kiosk::RecordBytes encoded = kiosk::encodeRecord(r);
    bytes.append(encoded.begin(), encoded.end());
  }
  return std::make_shared<parweb::ClubView>(parweb::buildClubView(bytes, "CLUB", "LINE", {3}));
}

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const parweb::ClubView> club = smallClub();
  static int tokens = 0;
  static parweb::WebApp app(
      {}, [] { return club; }, [] { return "t" + std::to_string(++tokens); });
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() < 8) {
    const std::size_t end = input.find('\0', start);
    fields.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  fields.resize(8);
  parweb::Request request;
  request.method = fields[0];
  request.path = fields[1];
  request.query = fields[2];
  request.host = fields[3];
  request.cookie = fields[4];
  request.contentType = fields[5];
  request.origin = fields[6];
  request.body = fields[7].substr(0, parweb::kMaxBody);
  request.peer = "192.0.2.1";
  const parweb::Response response = app.handle(request, 1'000'000 + static_cast<std::int64_t>(size));
  bool policy = false;
  for (const auto& [name, value] : response.headers) {
    require(value.find('\r') == std::string::npos && value.find('\n') == std::string::npos);
    policy = policy || name == "Content-Security-Policy";
  }
  require(policy);
  require(response.status >= 200 && response.status < 600);

  if (const std::optional<std::string> path = parweb::cleanPath(input)) {
    require(path->find("/../") == std::string::npos && !path->ends_with("/.."));
    require(path->find('\\') == std::string::npos && path->find('%') == std::string::npos);
  }
  if (const auto cards = kiosk::decodeUnlisted(input)) {
    const auto again = kiosk::decodeUnlisted(kiosk::encodeUnlisted(*cards));
    require(again && *again == *cards);
  }
  return 0;
}
