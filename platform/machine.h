// The services of the PC, as one bundle handed to the programs.
#pragma once

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/printer_port.h"
#include "platform/program_start.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace platform {

struct Machine {
  Screen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Sound& sound;
  FileSystem& files;
  PrinterPort& printer;
  ProgramStarter& programs;
};

}  // namespace platform
