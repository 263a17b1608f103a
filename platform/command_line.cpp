/*
 * Turns the arguments into one action, answers those that need no program run, and moves into the
 * club folder. Reading goes left to right and stops at the first help, version or refusal, so
 * "--help --bogus" shows the help while "--bogus --help" is refused.
 */
#include "platform/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {

CommandLine readCommandLine(int argc, char** argv) {
  CommandLine line;
  const auto refuse = [&line](std::string why) {
    line.action = CommandLine::Action::refused;
    line.refusal = std::move(why);
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      line.action = CommandLine::Action::help;
      return line;
    }
    if (arg == "--version") {
      line.action = CommandLine::Action::version;
      return line;
    }
    if (arg.rfind("-C", 0) == 0) {
      if (line.folder) return refuse("only one club folder can be given");
      if (arg.size() > 2) {
        line.folder = std::string(arg.substr(2));
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like: "-C --help" names a folder called
        // --help.
        line.folder = argv[++i];
      } else {
        return refuse("-C needs a folder");
      }
      if (line.folder->empty()) return refuse("-C needs a folder");
      continue;
    }
    return refuse("unknown argument '" + std::string(arg) + "'");
  }
  return line;
}

std::optional<int> answerCommandLine(const CommandLine& line, const char* program, const char* usage) {
  switch (line.action) {
    case CommandLine::Action::run: return std::nullopt;
    case CommandLine::Action::help: std::fputs(usage, stdout); return 0;
    case CommandLine::Action::version: std::printf("%s %s\n", program, PARDESK_VERSION); return 0;
    case CommandLine::Action::refused: break;
  }
  // Only refusals get here; their message goes to stderr, apart from the help and version text on
  // stdout.
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, line.refusal.c_str(), program);
  return kExitUsage;
}

Status enterClubFolder(const std::optional<std::string>& folder) {
  if (!folder) return {};
  // This moves the whole process, so relative names used afterwards resolve in the club folder.
  if (::chdir(folder->c_str()) != 0) {
    return Status::failure("cannot use the club folder " + *folder + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace platform
