// The log file sink: a regular file is emptied and gets every line; anything else in its place
// (a FIFO with a reader, a device, a folder) is refused with one line on stderr and gets nothing.
#include "engine/platform/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace rp {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FileLogSink, ARegularFileIsEmptiedAndGetsEveryLineTagged) {
  rp::testing::TempDir dir;
  std::ofstream(dir / "ringpeg.log") << "the last run's lines\n";
  {
    FileLogSink sink(dir / "ringpeg.log");
    ASSERT_TRUE(sink.ok());
    sink.Write(LogLevel::Info, "establish ui");
    sink.Write(LogLevel::Warning, "a warning");
    // Flushed line by line: a crash right now would keep both.
    EXPECT_EQ(Read(dir / "ringpeg.log"), "establish ui\nwarning: a warning\n");
  }
  // A folder that does not exist yet is made.
  FileLogSink nested(dir / "new" / "ringpeg.log");
  EXPECT_TRUE(nested.ok());
  EXPECT_TRUE(fs::is_regular_file(dir / "new" / "ringpeg.log"));
}

TEST(FileLogSink, WhatIsNotARegularFileIsRefusedWithOneLineAndGetsNothing) {
  rp::testing::TempDir dir;
  // A FIFO with a reader: opening it for writing would succeed, and the log would go down it.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_symlink("/dev/null", dir / "device");
  fs::create_directory(dir / "folder");
  for (const char* name : {"fifo", "device", "folder"}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    {
      FileLogSink sink(dir / name);
      EXPECT_FALSE(sink.ok());
      sink.Write(LogLevel::Info, "not for this file");
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("warning: "), std::string::npos) << err;
    EXPECT_NE(err.find((dir / name).string()), std::string::npos) << err;
  }
  char buffer[64];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "a line went down the FIFO";
  ::close(reader);
}

}  // namespace
}  // namespace rp
