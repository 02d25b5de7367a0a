#pragma once
// A disk of its own for a test: a small tmpfs, which root may mount (elsewhere `mounted` is false
// and the test skips), with a filler file to take its room away and give it back.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace rp::testing {

struct SmallDisk {
  TempDir dir;
  std::filesystem::path at = dir / "small";
  bool mounted = false;

  explicit SmallDisk(const std::string& size = "256k") {
    std::filesystem::create_directories(at);
    std::string command = "mount -t tmpfs -o size=" + size + " tmpfs " + Quote(at.string()) + " 2>/dev/null";
    mounted = geteuid() == 0 && std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) std::system(("umount " + Quote(at.string())).c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  uintmax_t Free() const { return std::filesystem::space(at).available; }
  // Takes all the room there is but `leave` bytes, growing the filler file.
  void Fill(uintmax_t leave = 0) {
    std::ofstream filler(at / "filler", std::ios::binary | std::ios::app);
    std::string block(1024, 'x');
    while (Free() > leave && filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }
  void Empty() { std::filesystem::remove(at / "filler"); }
};

}  // namespace rp::testing
