/*
 * Carries out parsetup's web board and certificate commands, each from its arguments to an exit
 * code, with errors on stderr and the outcome on stdout. runWebCommand picks the command by the
 * first argument. For the board, the set of unlisted cards is loaded from the club folder, one
 * card is added or removed, and the set is saved before the file's mode and owner are adjusted.
 * For a certificate, each name is checked, openssl writes key and certificate under temporary
 * names, and both are renamed into place. The files in the folder are the only state kept between
 * runs.
 */
#include "tools/parsetup/web_command.h"

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/unlisted_golfers.h"
#include "platform/command_line.h"
#include "platform/posix/posix_files.h"

// POSIX leaves this declaration to the program; runOpenssl hands it on so that openssl runs in
// parsetup's own environment.
extern char** environ;

namespace kiosk {

namespace {

constexpr int kExitFailed = 1;
constexpr const char* kCertificateName = "parweb.crt";
constexpr const char* kKeyName = "parweb.key";

// Gives back the code it was passed, so that a caller can report and leave in one statement. Usage
// mistakes pass platform::kExitUsage, failures of files or of openssl pass kExitFailed.
int fail(const std::string& message, int code) {
  std::fprintf(stderr, "parsetup: %s\n", message.c_str());
  return code;
}

// The golfer's name for the message, when the golfer file has the card.
std::string nameOf(platform::PosixFileSystem& files, std::int16_t card) {
  const platform::Result<std::string> bytes = files.readAll(kDataFileName);
  // An unreadable golfer file just leaves the name out of the message; the card can be listed or
  // unlisted without it.
  if (!bytes) return "";
  // Ends before a last piece shorter than a record, which the fixed-size span could not cover. The
  // first record with the card gives the name.
  for (std::size_t at = 0; at + kRecordSize <= bytes->size(); at += kRecordSize) {
    const GolferRecord record = decodeRecord(std::span<const char, kRecordSize>(bytes->data() + at, kRecordSize));
    if (record.cardNumber == card) return " (" + record.lastName.trimmed() + ", " + record.firstName.trimmed() + ")";
  }
  return " (no golfer has this card yet)";
}

// The file given to the club folder's owner when run as root, readable by
// the folder's group (the kiosks and the web server).
platform::Status shareWithFolder(const std::string& folder, const std::string& path) {
  using platform::Status;
  if (::chmod(path.c_str(), 0644) != 0) {
    return Status::failure("cannot make " + path + " readable: " + std::strerror(errno));
  }
  // Giving a file to another owner takes root. For any other user the file keeps its owner, with
  // the mode set above.
  if (::geteuid() != 0) return {};
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return Status::failure(std::string("cannot examine the club folder: ") + std::strerror(errno));
  }
  if (::chown(path.c_str(), st.st_uid, st.st_gid) != 0) {
    return Status::failure("cannot give " + path + " to the folder's owner");
  }
  return {};
}

int runList(bool unlist, const std::vector<std::string>& args) {
  const char* option = unlist ? "--unlist" : "--list";
  if (args.empty() || args.size() > 2) {
    return fail(std::string(option) + " takes a card number and the club folder (. when left out)",
                platform::kExitUsage);
  }
  std::int16_t card = 0;
  if (!parseCardNumber(args[0], card)) {
    return fail(std::string(option) + " takes a card number from 1 to 32767, not \"" + args[0] + "\"",
                platform::kExitUsage);
  }
  const std::string folder = args.size() == 2 ? args[1] : ".";
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("no club folder " + folder, kExitFailed);
  platform::PosixFileSystem files(folder);
  const platform::Result<UnlistedCards> loaded = loadUnlisted(files);
  // A list that cannot be loaded ends the command before any save, so its contents are not
  // replaced by a set that lacks them.
  if (!loaded) return fail(loaded.why() + " (in " + folder + "); mend or remove it first", kExitFailed);
  UnlistedCards cards = *loaded;
  // insert().second is true when the card was new to the set, and erase() returns how many it
  // removed. Repeating a command therefore gives false: nothing is written and the exit code is
  // still 0.
  const bool changed = unlist ? cards.insert(card).second : cards.erase(card) > 0;
  const std::string who = "card " + std::to_string(card) + nameOf(files, card);
  if (!changed) {
    std::printf("The golfer of %s is %s the web board already.\n", who.c_str(), unlist ? "left off" : "on");
    return 0;
  }
  if (const platform::Status saved = saveUnlisted(files, cards); !saved) return fail(saved.why(), kExitFailed);
  // Follows the save because chmod and chown need the file to exist.
  if (const platform::Status shared = shareWithFolder(folder, files.path(kUnlistedFileName)); !shared) {
    return fail(shared.why(), kExitFailed);
  }
  std::printf("The golfer of %s is %s the web board now.\n", who.c_str(), unlist ? "left off" : "back on");
  return 0;
}

// A name for the certificate: a host name (letters, digits, dots and
// hyphens) or an IP address; the subjectAltName entry for it.
std::optional<std::string> altName(const std::string& name) {
  in_addr v4{};
  in6_addr v6{};
  if (::inet_pton(AF_INET, name.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
    return "IP:" + name;
  }
  if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.') return std::nullopt;
  for (char c : name) {
    // With commas and slashes refused, a name stays one entry in the comma-joined subjectAltName
    // and one field of the /CN= subject.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return std::nullopt;
  }
  return "DNS:" + name;
}

// Runs openssl with a fixed argument vector (no shell); its exit status.
int runOpenssl(std::vector<std::string> args) {
  // These pointers lead into the strings of args, the function's own copy, which must stay
  // unchanged until the spawn. The null pointer at the end marks the end of the vector for the new
  // program.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait before openssl has ended; the wait is then taken up again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An end by a signal gives -1, as a failed start does, which keeps both apart from openssl's own
  // exit codes of 0 and above.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runCertificate(const std::vector<std::string>& args) {
  std::string folder;
  std::vector<std::string> names = {"localhost"};
  // Browsers match the subjectAltName and not the CN, so the local names are always in it.
  // "IP:::1" is "IP:" followed by the IPv6 address ::1. With --web-name golfhut the list ends in
  // ",DNS:golfhut".
  std::string subjectAlt = "DNS:localhost,IP:127.0.0.1,IP:::1";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--web-name") {
      if (i + 1 >= args.size()) return fail("--web-name needs a host name or address", platform::kExitUsage);
      const std::optional<std::string> entry = altName(args[++i]);
      if (!entry) return fail("\"" + args[i] + "\" is no host name or IP address", platform::kExitUsage);
      names.push_back(args[i]);
      subjectAlt += "," + *entry;
    } else if (folder.empty()) {
      folder = args[i];
    } else {
      return fail("--web-certificate takes one folder", platform::kExitUsage);
    }
  }
  if (folder.empty()) return fail("--web-certificate needs the folder to write the files to", platform::kExitUsage);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail("no folder " + folder, kExitFailed);
  const std::string certificate = folder + "/" + kCertificateName, key = folder + "/" + kKeyName;
  // Either file alone is enough to stop, since a new key would not match an old certificate, nor
  // the other way round.
  if (::access(certificate.c_str(), F_OK) == 0 || ::access(key.c_str(), F_OK) == 0) {
    return fail(certificate + " or " + key + " exists already; remove them first to make new ones", kExitFailed);
  }
  // The temporary names are in the same folder, so that rename stays within one file system.
  // Leftovers of an earlier run are removed because opening an existing file would keep its old
  // mode.
  const std::string certificateTemp = certificate + ".new", keyTemp = key + ".new";
  ::unlink(certificateTemp.c_str());
  ::unlink(keyTemp.c_str());
  // The key is readable by its owner alone from the moment it exists.
  const mode_t saved = ::umask(077);
  // openssl inherits the umask, so both files start out readable by the owner alone. The CN is the
  // last --web-name given, or localhost without one; -nodes leaves the key without a passphrase.
  const int status = runOpenssl({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                 "-nodes", "-days", "825", "-subj", "/CN=" + names.back(), "-addext",
                                 "subjectAltName=" + subjectAlt, "-keyout", keyTemp, "-out", certificateTemp});
  ::umask(saved);
  if (status != 0) {
    ::unlink(certificateTemp.c_str());
    ::unlink(keyTemp.c_str());
    return fail(status < 0 ? "cannot run openssl (Debian package openssl)" : "openssl could not make the certificate",
                kExitFailed);
  }
  // The chain stops at the first step that fails. The certificate is opened to all readers before
  // it gets its final name, and it is renamed last, after its key is in place.
  if (::chmod(certificateTemp.c_str(), 0644) != 0 || ::rename(keyTemp.c_str(), key.c_str()) != 0 ||
      ::rename(certificateTemp.c_str(), certificate.c_str()) != 0) {
    return fail(std::string("cannot put the files in place: ") + std::strerror(errno), kExitFailed);
  }
  std::printf("Wrote %s and its key %s (readable by you alone), valid 825 days for %s.\n", certificate.c_str(),
              key.c_str(), subjectAlt.c_str());
  std::printf("Start parweb with --cert %s --key %s; browsers warn once about a self-signed certificate.\n",
              certificate.c_str(), key.c_str());
  return 0;
}

}  // namespace

std::optional<int> runWebCommand(int argc, char** argv) {
  // Without a first argument there is no argv[1], and argv + 2 would lie beyond the end of the
  // range copied below.
  if (argc < 2) return std::nullopt;
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--unlist" || command == "--list") return runList(command == "--unlist", args);
  if (command == "--web-certificate") return runCertificate(args);
  // Any other first argument is left to the caller and prints nothing.
  return std::nullopt;
}

}  // namespace kiosk
