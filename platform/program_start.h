// Starting another program by name in place of the running one.
#pragma once

#include <string>

namespace platform {

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Replaces the running program with the named one. Returns only when it
  // could not be started, with the reason.
  virtual std::string startInPlace(const std::string& name) = 0;
};

}  // namespace platform
