// Cost of building an upload body: a level file of a given size plus its name field, from bytes
// in memory and, as the level bridge sends it, read from the file straight into the body.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "plugins/http/multipart_form.h"

namespace {

std::vector<std::uint8_t> Payload(size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  return bytes;
}

void BM_EncodeForm(benchmark::State& state) {
  rp::http::MultipartForm form;
  form.AddFile("media", Payload(static_cast<size_t>(state.range(0))), "data12.dat", "application/octet-stream");
  form.AddText("media_name", "data12");
  for (auto _ : state) {
    auto encoded = form.Encode();
    benchmark::DoNotOptimize(encoded.value().body.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeForm)->Arg(4 << 10)->Arg(256 << 10)->Arg(4 << 20);

void BM_EncodeFormFromFile(benchmark::State& state) {
  auto file = std::filesystem::temp_directory_path() / ("ringpeg-form-bench-" + std::to_string(::getpid()) + ".dat");
  {
    auto bytes = Payload(static_cast<size_t>(state.range(0)));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto opened = rp::RegularFile::Open(file);
  if (!opened.ok()) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  rp::http::MultipartForm form;
  form.AddFile("media", std::move(opened.value()), "data12.dat", "application/octet-stream");
  form.AddText("media_name", "data12");
  for (auto _ : state) {
    auto encoded = form.Encode();
    benchmark::DoNotOptimize(encoded.value().body.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(file);
}
BENCHMARK(BM_EncodeFormFromFile)->Arg(4 << 10)->Arg(256 << 10)->Arg(4 << 20);

}  // namespace
