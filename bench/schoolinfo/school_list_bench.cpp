// LoadSchoolList on school lists of 1,000 to 1,000,000 lines. The reported
// complexity should be O(N): the time per line does not grow with the list.
//   build/bench/bench_school_list --benchmark_min_time=0.01
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "schoolinfo/school_list.h"

namespace {

std::string ListOf(std::int64_t lines) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("velmora-school-list-" + std::to_string(::getpid()) + "-" + std::to_string(lines)))
                               .string();
  if (!std::filesystem::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t i = 0; i < lines; ++i)
      out << "21,111,41010200," << 10000 + i << ",school " << i << ",xx,dept,region\r\n";
  }
  return path;
}

void LoadList(benchmark::State& state) {
  const std::string path = ListOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(velmora::LoadSchoolList(path));
  state.SetComplexityN(state.range(0));
  std::filesystem::remove(path);
}
BENCHMARK(LoadList)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
