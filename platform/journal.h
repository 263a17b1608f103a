// The system journal, where a kiosk with no one watching its terminal leaves
// what went wrong at start and what it refused to do.
#pragma once

#include <string_view>

namespace platform {

class Journal {
 public:
  enum class Level { error, warning, notice };
  virtual ~Journal() = default;
  virtual void write(Level level, std::string_view message) = 0;
};

}  // namespace platform
