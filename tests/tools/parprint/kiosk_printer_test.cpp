// The kiosk's printer port with parprint as its printer command: a
// print-out becomes a PDF, and a failure tells the destination and why in
// the words the kiosk shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/posix/posix_printer.h"

namespace {

namespace fs = std::filesystem;

class KioskPrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    parprint_ = PARPRINT_PROGRAM;
    char pattern[] = "/tmp/parprint-port-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* source = std::getenv("PARDESK_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/tests/kiosk/printing/golden/list_elite.prn",
                     std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    list_ = bytes.str();
    ASSERT_FALSE(list_.empty());
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // One print-out through the port, as the kiosk sends it.
  platform::Result<platform::Delivery> print(const std::string& arguments, const std::string& bytes,
                                             const platform::PrintOutLabel& label = {}) {
    platform::PosixPrinterPort port("|'" + parprint_ + "' " + arguments, std::chrono::seconds(10));
    if (platform::Status begun = port.begin(label); !begun) return begun;
    const std::size_t half = bytes.size() / 2;
    if (platform::Status sent = port.write(bytes.substr(0, half)); !sent) return sent;
    if (platform::Status sent = port.write(bytes.substr(half)); !sent) return sent;
    return port.end();
  }
  platform::Result<platform::Delivery> print(const std::string& arguments) { return print(arguments, list_); }

  std::string parprint_;
  std::string folder_;
  std::string list_;
};

TEST_F(KioskPrinterTest, APrintOutBecomesAPdfInTheFolder) {
  const platform::Result<platform::Delivery> printed = print("--pdf '" + folder_ + "'");
  ASSERT_TRUE(printed) << printed.why();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    ++files;
    EXPECT_NE(entry.path().filename().string().find("_golfer-list.pdf"), std::string::npos) << entry.path();
    EXPECT_GT(entry.file_size(), 1000u);
  }
  EXPECT_EQ(files, 1);
}

TEST_F(KioskPrinterTest, AFailedDestinationIsNamedWithItsReason) {
  ASSERT_EQ(setenv("CUPS_SERVER", (folder_ + "/no-cups-here").c_str(), 1), 0);
  const platform::Result<platform::Delivery> queue = print("--queue office --spool '" + folder_ + "/no-spool'");
  const platform::Result<platform::Delivery> file = print("--pdf '" + folder_ + "/missing/list.pdf'");
  unsetenv("CUPS_SERVER");
  // With no spool folder to keep it in, the print-out is lost, and that is
  // a failure.
  EXPECT_EQ(queue.why(),
            "The printer command failed (exit status 1): parprint: queue office: CUPS is not running or cannot be "
            "reached");
  EXPECT_EQ(file.why(), "The printer command failed (exit status 1): parprint: PDF file " + folder_ +
                            "/missing/list.pdf: No such file or directory");
  // The kiosk shows "Printing stopped. " and the reason on two rows of 66.
  EXPECT_LE(("Printing stopped. " + queue.why()).size(), 2u * 66u);
}

TEST_F(KioskPrinterTest, TheKioskTellsWhatThePrintOutIs) {
  // The club lines alone (no golfers, so no heading): no text tells a
  // golfer list, the kiosk does, and gives its club's name.
  const std::string clubLines = list_.substr(0, list_.find("LAST NAME"));
  const platform::Result<platform::Delivery> printed =
      print("--pdf '" + folder_ + "'", clubLines, {platform::PrintOutKind::golferList, "Hill Top Golf"});
  ASSERT_TRUE(printed) << printed.why();
  EXPECT_EQ(printed->state, platform::Delivery::State::sent);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    ++files;
    EXPECT_NE(entry.path().filename().string().find("_golfer-list.pdf"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(files, 1);
}

TEST_F(KioskPrinterTest, APrintOutTheQueueCannotTakeIsKeptAndTheKioskToldWhere) {
  const std::string spool = folder_ + "/spool";
  fs::create_directory(spool);
  ASSERT_EQ(setenv("CUPS_SERVER", (folder_ + "/no-cups-here").c_str(), 1), 0);
  const platform::Result<platform::Delivery> kept =
      print("--queue office --spool '" + spool + "'", list_, {platform::PrintOutKind::golferList, ""});
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(kept) << kept.why();
  EXPECT_EQ(kept->state, platform::Delivery::State::kept);
  EXPECT_EQ(kept->reason, "queue office: CUPS is not running or cannot be reached");
  ASSERT_EQ(kept->keptAs.rfind("kept as " + spool + "/", 0), 0u) << kept->keptAs;
  const std::string file = kept->keptAs.substr(std::string("kept as ").size());
  EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_NE(file.find("_golfer-list.pdf"), std::string::npos);
  // The kiosk shows the two on a row each, 66 wide.
  EXPECT_LE(("Not sent: " + kept->reason).size(), 66u);
}

}  // namespace
