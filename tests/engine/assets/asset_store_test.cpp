#include "engine/assets/asset_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace rp {
namespace {

namespace fs = std::filesystem;
using rp::testing::TempDir;

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(AssetStore, NamesAreFileStemsFromEveryFolderAndOnlyTextKinds) {
  TempDir dir;
  Put(dir / "levels" / "data12.bytes", "twelve");
  Put(dir / "levels" / "deep" / "er" / "data3.bytes", "three");
  Put(dir / "scene.json", "{}");
  Put(dir / "notes.txt", "n");
  // Names are kept exactly: the game, not the store, decides which prefixes count.
  Put(dir / "Data3.bytes", "capital");
  Put(dir / "dat.bytes", "short");
  Put(dir / "data.bytes", "bare");
  Put(dir / "data7.extra.bytes", "two dots");
  // Not text assets: other extensions, upper-case extensions, a folder named like an asset.
  Put(dir / "art" / "icon.png", "png");
  Put(dir / "data99.BYTES", "upper");
  Put(dir / "data5", "no extension");
  fs::create_directories(dir / "data8.bytes");

  AssetStore store(dir.Path());
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"Data3", "dat", "data", "data12", "data3", "data7.extra",
                                                     "notes", "scene"}));
  EXPECT_EQ(store.PathOf("data3"), dir / "levels" / "deep" / "er" / "data3.bytes");
  EXPECT_TRUE(store.Contains("Data3"));
  EXPECT_FALSE(store.Contains("data99"));
  ASSERT_NE(store.Load("data12"), nullptr);
  EXPECT_EQ(*store.Load("data12"), Bytes("twelve"));
  EXPECT_EQ(*store.Load("Data3"), Bytes("capital"));
  EXPECT_EQ(store.LoadText("scene"), "{}");
}

TEST(AssetStore, BytesComeBackExactlyIncludingBinaryAndEmptyFiles) {
  TempDir dir;
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  binary += std::string("\r\n\0\x1a", 4);
  Put(dir / "bin.bytes", binary);
  Put(dir / "empty.txt", "");
  AssetStore store(dir.Path());
  EXPECT_EQ(*store.Load("bin"), Bytes(binary));
  ASSERT_NE(store.Load("empty"), nullptr);
  EXPECT_TRUE(store.Load("empty")->empty());
  EXPECT_EQ(store.LoadText("empty"), "");
}

TEST(AssetStore, SharedNameGoesToTheFirstPathInSortedOrderWithAWarning) {
  TempDir dir;
  Put(dir / "b" / "dup.bytes", "from b");
  Put(dir / "a" / "z" / "dup.txt", "from a/z");
  Put(dir / "c.json", "c");
  Put(dir / "dup.json", "from root");
  CaptureSink capture;
  AssetStore store(dir.Path());
  // "a/z/dup.txt" < "b/dup.bytes" < "dup.json" byte by byte.
  EXPECT_EQ(store.LoadText("dup"), "from a/z");
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"c", "dup"}));
  EXPECT_EQ(capture.Count("assets: the name \"dup\" is used by " + (dir / "a" / "z" / "dup.txt").string() + " and " +
                          (dir / "b" / "dup.bytes").string() + "; using the first"),
            1);
  EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST(AssetStore, MissingAssetsAndFoldersAreLoggedNotFatal) {
  TempDir dir;
  Put(dir / "gone.bytes", "soon deleted");
  CaptureSink capture;
  AssetStore store(dir.Path());
  EXPECT_EQ(store.Load("nothing"), nullptr);
  EXPECT_EQ(store.LoadText("nothing"), std::nullopt);
  EXPECT_TRUE(capture.Contains("assets: no text asset named \"nothing\""));

  // A file that vanishes after the scan is a read error, and a later load tries again.
  fs::remove(dir / "gone.bytes");
  EXPECT_EQ(store.Load("gone"), nullptr);
  EXPECT_TRUE(capture.ContainsPrefix("assets: could not read "));
  Put(dir / "gone.bytes", "back");
  EXPECT_EQ(store.LoadText("gone"), "back");

  AssetStore none(dir / "no-such-folder");
  EXPECT_TRUE(none.Names().empty());
  EXPECT_TRUE(capture.Contains("assets: the folder " + (dir / "no-such-folder").string() +
                               " does not exist or cannot be read"));
}

// Something other than a file under an asset's name is skipped with a warning, never read.
TEST(AssetStore, AnAssetThatIsNotARegularFileIsSkippedWithAWarning) {
  TempDir dir;
  fs::create_directories(dir / "levels");
  ASSERT_EQ(mkfifo((dir / "levels" / "pack.json").c_str(), 0644), 0);
  fs::create_directory(dir / "levels" / "data2.bytes");
  fs::create_symlink("/dev/zero", dir / "levels" / "data3.bytes");
  Put(dir / "levels" / "data1.bytes", "level");
  CaptureSink capture;
  AssetStore store(dir.Path());
  EXPECT_EQ(store.Names(), std::vector<std::string>{"data1"});
  for (const char* name : {"pack.json", "data2.bytes", "data3.bytes"})
    EXPECT_TRUE(capture.Contains("assets: " + (dir / "levels" / name).string() + " is not a regular file; skipped")) << name;
  EXPECT_EQ(capture.Lines().size(), 3u) << ::testing::PrintToString(capture.Lines());
}

TEST(AssetStore, LoadsAreCachedAndUnloadUnusedReleasesOnlyUnreferencedOnes) {
  TempDir dir;
  Put(dir / "a.bytes", "A");
  Put(dir / "b.bytes", "B");
  Put(dir / "c.bytes", "C");
  AssetStore store(dir.Path());
  EXPECT_EQ(store.CachedCount(), 0);  // nothing is read at scan time

  AssetBytes a = store.Load("a");
  AssetBytes b = store.Load("b");
  store.Load("c");  // handle dropped at once
  EXPECT_EQ(store.CachedCount(), 3);
  // A second load while the handle lives is the same bytes, not a second read.
  Put(dir / "a.bytes", "changed on disk");
  EXPECT_EQ(store.Load("a").get(), a.get());

  EXPECT_EQ(store.UnloadUnused(), 1);  // only c
  EXPECT_EQ(store.CachedCount(), 2);
  EXPECT_EQ(store.UnloadUnused(), 0);

  b.reset();
  EXPECT_EQ(store.UnloadUnused(), 1);
  // The handle keeps its bytes even after the store lets a released asset go and reads it anew.
  EXPECT_EQ(*a, Bytes("A"));
  a.reset();
  EXPECT_EQ(store.UnloadUnused(), 1);
  EXPECT_EQ(store.CachedCount(), 0);
  EXPECT_EQ(store.LoadText("a"), "changed on disk");
}

}  // namespace
}  // namespace rp
