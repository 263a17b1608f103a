/*
 * Checks saving a PDF from an open stream, either into a folder under a name made from time and
 * kind, or over a given path. Each test gets its own temporary folder and one stream holding a
 * short text, which it saves several times. Results are read back from disk, and counting the
 * folder's entries catches leftover files.
 */
#include "tools/parprint/pdf_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace parprint {
namespace {

namespace fs = std::filesystem;

class PdfFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/parprint-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    pdf_ = std::tmpfile();
    ASSERT_NE(pdf_, nullptr);
    std::fputs("%PDF-1.5 the document", pdf_);
  }
  void TearDown() override {
    // TearDown runs even after a failed assertion in SetUp, when pdf_ may still be null.
    if (pdf_ != nullptr) std::fclose(pdf_);
    fs::remove_all(folder_);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string folder_;
  std::FILE* pdf_ = nullptr;
};

TEST_F(PdfFilesTest, EachPrintOutGetsANewNameInTheFolder) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 9;
  when.tm_min = 30;
  when.tm_sec = 5;
  // Lets mktime decide on daylight saving, so 09:30:05 stays the local time in any zone.
  when.tm_isdst = -1;
  const std::time_t at = std::mktime(&when);
  const std::string stem = folder_ + "/2026-12-24_09-30-05_";
  // Order matters: the same kind in the same second gains -2, then -3, while another kind starts
  // unnumbered.
  const struct {
    PrintKind kind;
    std::string path;
  } cases[] = {
      {PrintKind::golferList, stem + "golfer-list.pdf"},   {PrintKind::golferList, stem + "golfer-list-2.pdf"},
      {PrintKind::golferList, stem + "golfer-list-3.pdf"}, {PrintKind::handicapCards, stem + "handicap-cards.pdf"},
      {PrintKind::other, stem + "print-out.pdf"},
  };
  for (const auto& c : cases) {
    const platform::Result<std::string> saved = savePdfInFolder(pdf_, folder_ + "/", c.kind, at);
    ASSERT_TRUE(saved) << saved.why();
    EXPECT_EQ(*saved, c.path);
    EXPECT_EQ(read(*saved), "%PDF-1.5 the document");
  }
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 5);
}

TEST_F(PdfFilesTest, AFileIsReplacedWholeOrNotAtAll) {
  const std::string path = folder_ + "/list.pdf";
  // Overwriting without truncation would leave this longer text's tail behind.
  std::ofstream(path) << "the old document, longer than the new one";
  const mode_t mask = umask(022);  // the new file is as readable as the mask lets it be
  const platform::Status saved = savePdfFile(pdf_, path);
  // Restored before the assertion, which could return early and leave the process-wide mask
  // changed.
  umask(mask);
  ASSERT_TRUE(saved) << saved.why();
  EXPECT_EQ(read(path), "%PDF-1.5 the document");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);

  const platform::Status missing = savePdfFile(pdf_, folder_ + "/none/list.pdf");
  EXPECT_EQ(missing.why(), "No such file or directory");
  const platform::Result<std::string> noFolder = savePdfInFolder(pdf_, folder_ + "/none", PrintKind::other, 0);
  EXPECT_EQ(noFolder.why(), "No such file or directory");
  // Only list.pdf remains, so the failed saves created nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace parprint
