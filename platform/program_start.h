// Starting another program by name in place of the running one.
#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Replaces the running program with the named one. Returns only when it
  // could not be started: a failure with the reason.
  virtual Status startInPlace(const std::string& name) = 0;
};

}  // namespace platform
