// libFuzzer entry: any bytes must give a level or an error value, never a crash or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/nrbf/level.h"
#include "formats/nrbf/level_fast.h"
#include "formats/nrbf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  auto graph = rp::nrbf::ReadGraph(bytes);
  // Fresh buffers per input, so the fuzzer can check every input for leaks.
  rp::nrbf::LevelBuffers buffers;
  auto level = rp::nrbf::ReadLevelThroughGraph(bytes, buffers);
  // The direct path may only ever agree with the general one.
  rp::nrbf::Level direct;
  if (rp::nrbf::ReadLevelFast(bytes, direct) && (!level.ok() || !(level.value() == direct))) std::abort();
  if (level.ok()) {
    // What reads as a level must write and read back as the same level.
    auto again = rp::nrbf::ReadLevel(rp::nrbf::WriteLevel(level.value()));
    if (!again.ok() || !(again.value() == level.value())) std::abort();
    // Our own writer's files take the direct path.
    rp::nrbf::Level written;
    if (!rp::nrbf::ReadLevelFast(rp::nrbf::WriteLevel(level.value()), written) || !(written == level.value())) std::abort();
  } else if (level.error().empty()) {
    std::abort();
  }
  return 0;
}
