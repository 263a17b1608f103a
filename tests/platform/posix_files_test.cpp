// The club folder's files on a POSIX system: names in any mix of case, the
// modes of created files, and whole-file replacement.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/posix_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a new, empty folder below the system's temporary directory. put, content, names
// and mode go to the disk directly, so what PosixFileSystem did is checked without asking it.
class ClubFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a buffer it may change, and folder_
    // is set only after the call.
    std::string pattern = (fs::temp_directory_path() / "club-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string content(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_)) out.push_back(entry.path().filename().string());
    // The iterator gives no fixed order. Sorted by bytes, capitals come before small letters:
    // ITEM.050, Item.099, item.001.
    std::sort(out.begin(), out.end());
    return out;
  }
  mode_t mode(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::stat((folder_ / name).c_str(), &st), 0) << name;
    // Drops the file type but keeps the set-id and sticky bits, so a stray one would fail the
    // comparison with 0660.
    return st.st_mode & 07777;
  }

  fs::path folder_;
};

TEST_F(ClubFolder, NamesMatchInAnyCaseTheExactOneFirst) {
  put("item.001", "golfers");
  put("Item.099", "removed");
  PosixFileSystem files(folder_.string());
  EXPECT_TRUE(files.exists("ITEM.001"));
  EXPECT_EQ(*files.readAll("ITEM.001"), "golfers");
  ASSERT_TRUE(files.appendAndSync("ITEM.099", " more"));
  EXPECT_EQ(content("Item.099"), "removed more");
  // A rename onto a name in another case replaces that file.
  put("ITEM.002", "new golfers");
  // The source is matched exactly and the target by item.001, whose spelling stays: names() below
  // lists neither ITEM.001 nor ITEM.002.
  ASSERT_TRUE(files.rename("ITEM.002", "ITEM.001"));
  EXPECT_EQ(content("item.001"), "new golfers");
  // What matches nothing is created as named.
  auto random = files.openRandom("ITEM.050");
  ASSERT_TRUE(random);
  EXPECT_EQ(names(), (std::vector<std::string>{"ITEM.050", "Item.099", "item.001"}));

  // Needs a file system that tells case apart: this is a second file beside item.001, and the
  // exact spelling must now win.
  put("ITEM.001", "exact");
  EXPECT_EQ(*files.readAll("ITEM.001"), "exact");
  EXPECT_EQ(files.spellingsOf("item.001"), (std::vector<std::string>{"ITEM.001", "item.001"}));
  EXPECT_TRUE(files.spellingsOf("ITEM.003").empty());
}

TEST_F(ClubFolder, CreatedFilesFollowTheFolderWhateverTheUmask) {
  // A folder of one user, then one shared with its group: the PIN file is
  // the owner's alone only in the first.
  for (const mode_t folderMode : {0750, 02770}) {
    for (const mode_t mask : {0, 022, 027, 077}) {
      // Starts each round without files, since a file left from the round before would keep its
      // old mode.
      fs::remove_all(folder_);
      fs::create_directory(folder_);
      // create_directory is subject to the umask, so the folder's mode is set outright.
      ASSERT_EQ(::chmod(folder_.c_str(), folderMode), 0);
      const mode_t oldMask = ::umask(mask);
      {
        PosixFileSystem files(folder_.string());
        ASSERT_TRUE(files.openRandom("ITEM.001"));
        ASSERT_TRUE(files.appendAndSync("ITEM.099", "line\r\n"));
        ASSERT_TRUE(files.openLockFile("ITEM.LCK"));
        ASSERT_TRUE(files.replace("MANAGER.PIN", "secret", FileAccess::ownerOnly));
        ASSERT_TRUE(files.replace("ITEM.002", "whole", FileAccess::ownerAndGroup));
        ASSERT_TRUE(files.replace("ITEM.003", "settings", FileAccess::readableByAll));
      }
      ::umask(oldMask);
      // to_string prints decimal: folder 0750 shows up as 488, 02770 as 1528 and umask 022 as 18.
      const std::string what = "folder " + std::to_string(folderMode) + ", umask " + std::to_string(mask);
      for (const char* name : {"ITEM.001", "ITEM.099", "ITEM.LCK", "ITEM.002"}) {
        EXPECT_EQ(mode(name), 0660u) << name << ", " << what;
      }
      EXPECT_EQ(mode("MANAGER.PIN"), folderMode == 0750 ? 0600u : 0660u) << what;
      EXPECT_EQ(mode("ITEM.003"), 0644u) << what;
    }
  }
}

TEST_F(ClubFolder, ReplaceLeavesNoTemporaryFileAndKeepsTheOldOneOnFailure) {
  PosixFileSystem files(folder_.string());
  put("manager.pin", "old");
  ASSERT_TRUE(files.replace("MANAGER.PIN", "new", FileAccess::ownerOnly));
  // A single name proves two things: the spelling already there was kept, and no temporary file
  // stayed behind.
  EXPECT_EQ(names(), std::vector<std::string>{"manager.pin"});
  EXPECT_EQ(content("manager.pin"), "new");

  PosixFileSystem missing((folder_ / "nowhere").string());
  const Status refused = missing.replace("MANAGER.PIN", "x", FileAccess::ownerOnly);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.why().find("cannot open the club folder " + (folder_ / "nowhere").string()), std::string::npos)
      << refused.why();
}

TEST_F(ClubFolder, TruncateCutsTheFileBack) {
  PosixFileSystem files(folder_.string());
  put("ITEM.001", "0123456789");
  auto file = files.openRandom("ITEM.001");
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->truncate(4));
  // Read through a second stream while file is still open, so the cut must have reached the file
  // itself.
  EXPECT_EQ(content("ITEM.001"), "0123");
}

}  // namespace
}  // namespace platform
