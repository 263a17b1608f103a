// The system journal, where a kiosk with no one watching its terminal leaves
// what went wrong at start and what it refused to do.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Journal {
 public:
  enum class Level { error, warning, notice };
  virtual ~Journal() = default;
  virtual void write(Level level, std::string_view message) = 0;
};

// A journal for tests: keeps every line it is given.
class RecordingJournal : public Journal {
 public:
  void write(Level level, std::string_view message) override { lines.emplace_back(level, std::string(message)); }
  std::vector<std::pair<Level, std::string>> lines;
};

}  // namespace platform
