#include "plugins/http/curl_on_demand.h"

#include <dlfcn.h>


namespace rp::http::curl_on_demand {

namespace {
struct Loaded {
  void* handle = nullptr;
  std::string why;
};

const Loaded& Load() {
  static const Loaded loaded = [] {
    Loaded l;
    // The library's ABI name first; the development link only where that is missing.
    for (const char* file : {"libcurl.so.4", "libcurl.so"}) {
      l.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
      if (l.handle) return l;
      const char* e = dlerror();
      l.why = e ? e : "libcurl not found";
    }
    return l;
  }();
  return loaded;
}
}  // namespace

void* Library(std::string* why) {
  const Loaded& l = Load();
  if (!l.handle && why) *why = l.why;
  return l.handle;
}

void* Symbol(const char* name) {
  void* lib = Library();
  return lib ? dlsym(lib, name) : nullptr;
}

}  // namespace rp::http::curl_on_demand
