// Whole-file reads: a file comes back byte for byte whatever its size, up to the limit and not a
// byte past it, and a file that grows or shrinks between the open and the read, or whose size
// the system reports as 0, is still read to its real end.
#include "engine/core/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace rp {
namespace {

namespace fs = std::filesystem;

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7) % 26);
  return s;
}

void Write(const fs::path& file, const std::string& content, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream(file, std::ios::binary | mode) << content;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(FileRead, FilesOfEverySizeUpToTheLimitAreReadWhole) {
  testing::TempDir dir;
  // Around the read's small extra buffer (4096) and the limit itself.
  struct Case {
    size_t size;
    size_t limit;
    bool fits;
  } cases[] = {{0, 16, true},        {1, 16, true},        {4095, 1 << 20, true}, {4096, 1 << 20, true},
               {4097, 1 << 20, true}, {100000, 1 << 20, true}, {16, 16, true},     {17, 16, false},
               {5000, 4096, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    fs::path file = dir / "data.bin";
    Write(file, Pattern(c.size));
    auto read = ReadRegularFile(file, c.limit);
    ASSERT_EQ(read.ok(), c.fits) << read.error();
    if (c.fits) {
      EXPECT_EQ(Text(read.value()), Pattern(c.size));
    } else {
      EXPECT_NE(read.error().find("is larger than the limit of " + std::to_string(c.limit) + " bytes"), std::string::npos)
          << read.error();
    }
  }
}

TEST(FileRead, AFileThatChangesAfterTheOpenIsReadAsItIsThen) {
  testing::TempDir dir;
  fs::path file = dir / "data.bin";
  struct Case {
    const char* what;
    std::string before, after;
    size_t limit;
    bool fits;
  } cases[] = {
      {"grew by a little", Pattern(100), Pattern(150), 1 << 20, true},
      {"grew past the small buffer", Pattern(100), Pattern(20000), 1 << 20, true},
      {"grew to the limit", Pattern(10), Pattern(16), 16, true},
      {"grew past the limit", Pattern(10), Pattern(20), 16, false},
      {"shrank", Pattern(5000), Pattern(30), 1 << 20, true},
      {"emptied", Pattern(5000), "", 1 << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(file, c.before);
    auto opened = RegularFile::Open(file, c.limit);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(opened.value().Size(), c.before.size());
    Write(file, c.after);
    // Appended behind what the buffer held; on an error the buffer is left as it was.
    std::string out = "kept:";
    auto read = opened.value().AppendTo(out);
    ASSERT_EQ(read.ok(), c.fits) << read.error();
    EXPECT_EQ(out, c.fits ? "kept:" + c.after : "kept:");
    // Read afresh from its start each time.
    if (c.fits) {
      std::vector<uint8_t> again;
      ASSERT_TRUE(opened.value().AppendTo(again).ok());
      EXPECT_EQ(Text(again), c.after);
    }
  }
}

TEST(FileRead, AFileTheSystemSizesAsEmptyIsReadToItsEnd) {
  // The kernel's own files report a size of 0 and still hold text.
  struct stat info{};
  if (stat("/proc/self/status", &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
    GTEST_SKIP() << "no /proc/self/status sized 0 here";
  auto read = ReadRegularFile("/proc/self/status");
  ASSERT_TRUE(read.ok()) << read.error();
  std::string text = Text(read.value());
  EXPECT_NE(text.find("Name:"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST(FileRead, OnlyRegularFilesAreRead) {
  testing::TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  struct Case {
    fs::path path;
    const char* error;
  } cases[] = {
      {dir / "folder", "is a folder, not a file"},
      // Refused at once: the open does not wait for a writer.
      {dir / "fifo", "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {dir / "missing", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto read = ReadRegularFile(c.path);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    EXPECT_FALSE(RegularFile::Open(c.path).ok());
  }
}

}  // namespace
}  // namespace rp
