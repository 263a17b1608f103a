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
  platform::Status print(const std::string& arguments) {
    platform::PosixPrinterPort port("|'" + parprint_ + "' " + arguments, std::chrono::seconds(10));
    if (platform::Status begun = port.begin(); !begun) return begun;
    const std::size_t half = list_.size() / 2;
    if (platform::Status sent = port.write(list_.substr(0, half)); !sent) return sent;
    if (platform::Status sent = port.write(list_.substr(half)); !sent) return sent;
    return port.end();
  }

  std::string parprint_;
  std::string folder_;
  std::string list_;
};

TEST_F(KioskPrinterTest, APrintOutBecomesAPdfInTheFolder) {
  const platform::Status printed = print("--pdf '" + folder_ + "'");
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
  const platform::Status queue = print("--queue office");
  const platform::Status file = print("--pdf '" + folder_ + "/missing/list.pdf'");
  unsetenv("CUPS_SERVER");
  EXPECT_EQ(queue.why(),
            "The printer command failed (exit status 1): parprint: queue office: CUPS is not running or cannot be "
            "reached");
  EXPECT_EQ(file.why(), "The printer command failed (exit status 1): parprint: PDF file " + folder_ +
                            "/missing/list.pdf: No such file or directory");
  // The kiosk shows "Printing stopped. " and the reason on two rows of 66.
  EXPECT_LE(("Printing stopped. " + queue.why()).size(), 2u * 66u);
}

}  // namespace
