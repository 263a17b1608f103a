// The system clock in local time.
#pragma once

#include "platform/clock.h"

namespace platform {

class SystemClock : public Clock {
 public:
  DateTime now() override;
};

}  // namespace platform
