// Cost of building an upload body: a level file of a given size plus its name field.
#include <benchmark/benchmark.h>

#include "plugins/http/multipart_form.h"

namespace {

void BM_EncodeForm(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  rp::http::MultipartForm form;
  form.AddFile("media", bytes, "data12.dat", "application/octet-stream");
  form.AddText("media_name", "data12");
  for (auto _ : state) {
    auto encoded = form.Encode();
    benchmark::DoNotOptimize(encoded.value().body.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeForm)->Arg(4 << 10)->Arg(256 << 10)->Arg(4 << 20);

}  // namespace
