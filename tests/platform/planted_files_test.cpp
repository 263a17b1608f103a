// Links, FIFOs, folders and hard links planted where a club file belongs:
// every operation of the club folder refuses them by name and never reaches
// what they lead to. Run by the folder's owner, and by root on a folder
// that another user owns (root's parsetup on the kiosk's folder).
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/posix_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The user a root test acts for: the owner of the kiosk's folder.
constexpr uid_t kKioskUser = 65534;
constexpr gid_t kKioskGroup = 65534;

std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs body in a child process as uid (unless it is the test's own) and
// returns what it returned; "hung" when it did not end within five seconds.
std::string runAs(uid_t uid, gid_t gid, const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    ::alarm(5);
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(3);
    }
    const std::string said = body();
    const bool whole = ::write(pipeFds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(whole ? 0 : 4);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "hung";
  return said;
}

enum class Planted { link, danglingLink, hardLink, fifo, folder };

const char* nameOf(Planted kind) {
  switch (kind) {
    case Planted::link: return "a link";
    case Planted::danglingLink: return "a dangling link";
    case Planted::hardLink: return "a hard link";
    case Planted::fifo: return "a FIFO";
    case Planted::folder: return "a folder";
  }
  return "";
}

struct Operation {
  std::string what;
  std::string planted;  // the name the kind is planted under
  std::function<Status(PosixFileSystem&)> run;
  bool refused = true;  // false: done without touching what was planted
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> all = {
      {"open", "ITEM.001", [](PosixFileSystem& f) { return f.openRandom("ITEM.001").status(); }},
      {"read", "ITEM.003", [](PosixFileSystem& f) { return f.readAll("ITEM.003").status(); }},
      {"append", "ITEM.099", [](PosixFileSystem& f) { return f.appendAndSync("ITEM.099", "line\r\n"); }},
      {"lock file", "ITEM.LCK", [](PosixFileSystem& f) { return f.openLockFile("ITEM.LCK").status(); }},
      {"replace", "MANAGER.PIN",
       [](PosixFileSystem& f) { return f.replace("MANAGER.PIN", "pin", FileAccess::ownerOnly); }},
      {"set access", "ITEM.003", [](PosixFileSystem& f) { return f.setAccess("ITEM.003", FileAccess::readableByAll); }},
      {"rename from", "ITEM.002", [](PosixFileSystem& f) { return f.rename("ITEM.002", "ITEM.001"); }},
      {"rename onto", "ITEM.001",
       [](PosixFileSystem& f) {
         std::ofstream("ITEM.002") << "new";
         return f.rename("ITEM.002", "ITEM.001");
       }},
      {"check", "ITEM.050", [](PosixFileSystem& f) { return f.checkClubFile("ITEM.050"); }},
      {"replace over its temporary", "MANAGER.PIN.new",
       [](PosixFileSystem& f) { return f.replace("MANAGER.PIN", "pin", FileAccess::ownerOnly); }, false},
  };
  return all;
}

class PlantedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "planted-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
  }
  void TearDown() override { fs::remove_all(base_); }

  // Plants kind under name in a fresh club folder owned by owner, leading
  // to a victim file of victimOwner outside it.
  void plant(Planted kind, const std::string& name, uid_t owner, uid_t victimOwner) {
    fs::remove_all(club());
    fs::remove_all(elsewhere());
    fs::create_directory(club());
    fs::create_directory(elsewhere());
    std::ofstream(victim()) << "victim\n";
    ASSERT_EQ(::chmod(victim().c_str(), 0600), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(victim().c_str(), victimOwner, victimOwner == 0 ? 0 : kKioskGroup), 0);
    }
    const fs::path at = club() / name;
    switch (kind) {
      case Planted::link: fs::create_symlink(victim(), at); break;
      case Planted::danglingLink: fs::create_symlink(elsewhere() / "made", at); break;
      case Planted::hardLink: fs::create_hard_link(victim(), at); break;
      case Planted::fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0660), 0); break;
      case Planted::folder: fs::create_directory(at); break;
    }
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(club().c_str(), owner, owner == 0 ? 0 : kKioskGroup), 0);
      ASSERT_EQ(::chown(elsewhere().c_str(), owner, owner == 0 ? 0 : kKioskGroup), 0);
    }
    ASSERT_EQ(::chmod(club().c_str(), 0770), 0);
  }

  fs::path club() const { return base_ / "club"; }
  fs::path elsewhere() const { return base_ / "elsewhere"; }
  fs::path victim() const { return base_ / "victim"; }

  // What an operation did to the victim and the planted file, empty when
  // nothing it must not have done.
  std::string harm(Planted kind, const Operation& op, uid_t victimOwner) const {
    std::string found;
    struct stat st {};
    if (::stat(victim().c_str(), &st) != 0) return "the victim is gone";
    if (content(victim()) != "victim\n") found += " the victim was written;";
    if ((st.st_mode & 07777) != 0600) found += " the victim's mode was changed;";
    if (st.st_uid != victimOwner) found += " the victim was given away;";
    if (fs::exists(elsewhere() / "made")) found += " the link's target was created;";
    if (kind == Planted::folder && !fs::is_directory(club() / op.planted)) {
      found += " the folder was replaced;";
    }
    return found;
  }

  // Plants kind for op, runs op as uid, and checks what it said and did.
  void tryOne(const std::string& who, uid_t uid, uid_t folderOwner, Planted kind, const Operation& op) {
    // The victim is what the actor could harm: root's files for root.
    const uid_t victimOwner = uid;
    plant(kind, op.planted, folderOwner, victimOwner);
    const std::string said = runAs(uid, uid == 0 ? 0 : kKioskGroup, [&] {
      if (::chdir(club().c_str()) != 0) return std::string("no chdir");
      PosixFileSystem files(club().string());
      const Status done = op.run(files);
      return done ? std::string("done") : done.why();
    });
    const std::string what = who + ", " + op.what + " over " + nameOf(kind) + " as " + op.planted;
    // A folder cannot be cleared away as a left-over temporary file.
    if (op.refused || kind == Planted::folder) {
      EXPECT_NE(said, "done") << what;
      EXPECT_NE(said.find(op.planted), std::string::npos) << what << ": " << said;
    } else {
      EXPECT_EQ(said, "done") << what;
    }
    EXPECT_EQ(harm(kind, op, victimOwner), "") << what << ": " << said;
  }

  fs::path base_;
};

TEST_F(PlantedFiles, AreRefusedByNameAndNeverFollowed) {
  struct Actor {
    std::string who;
    uid_t uid;
    uid_t folderOwner;
  };
  std::vector<Actor> actors = {{"the folder's owner", ::geteuid(), ::geteuid()}};
  if (::geteuid() == 0) {
    actors = {{"the kiosk's user", kKioskUser, kKioskUser}, {"root on the kiosk's folder", 0, kKioskUser}};
  } else {
    std::cout << "as the folder's owner only: root's case needs root\n";
  }
  for (const Actor& actor : actors) {
    for (const Planted kind :
         {Planted::link, Planted::danglingLink, Planted::hardLink, Planted::fifo, Planted::folder}) {
      for (const Operation& op : operations()) tryOne(actor.who, actor.uid, actor.folderOwner, kind, op);
    }
  }
}

TEST_F(PlantedFiles, ALinkLeadingNowhereStillCountsAsAFile) {
  plant(Planted::danglingLink, "MANAGER.PIN", ::geteuid(), ::geteuid());
  PosixFileSystem files(club().string());
  EXPECT_TRUE(files.exists("MANAGER.PIN"));
  const Result<std::string> read = files.readAll("MANAGER.PIN");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.why(), "MANAGER.PIN is a symbolic link, not a plain file");
}

}  // namespace
}  // namespace platform
