// Test helper: writes values into a settings store one at a time and prints "done N" after each
// write has returned, until it is killed or has written the number asked for.
// Usage: settings_writer DIR COUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/prefs/settings_store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: settings_writer DIR COUNT\n");
    return 2;
  }
  rp::SettingsStore store = rp::SettingsStore::Open(argv[1]);
  long count = std::strtol(argv[2], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    std::string key = std::string("k").append(std::to_string(i));
    int32_t n = static_cast<int32_t>(i);
    bool ok = i % 3 == 0   ? store.SetInt(key, n)
              : i % 3 == 1 ? store.SetFloat(key, static_cast<float>(n) + 0.5f)
                           : store.SetString(key, "value " + key);
    ok = ok && store.SetInt("counter", n);
    if (!ok) {
      std::printf("failed %ld\n", i);
      return 1;
    }
    // Unbuffered hand-off: the parent must never see a line before its write has returned.
    std::printf("done %ld\n", i);
    std::fflush(stdout);
  }
  return 0;
}
