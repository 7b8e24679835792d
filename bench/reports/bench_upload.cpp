// The Lorvex upload file of a full class: 250 students with IDs and comments, 150 scored
// assignments, one progress report per student, with the export progress window stepping
// once per student (headless). Goal on the development machine: under 200 ms. At the end
// the run prints its time against the goal, on the clock and on the processor, with the
// load, and what does not depend on the load: the write calls and page faults of a file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/run_figures.h"
#include "bench/shell/full_class_window.h"
#include "marktally/model/fileutil.h"
#include "marktally/reports/upload.h"

namespace {

constexpr double kGoalMs = 200;

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The write calls the process has made, from /proc/self/io; -1 when it cannot be read.
long WriteCalls() {
  std::ifstream in("/proc/self/io");
  std::string key;
  long value = 0;
  while (in >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

// One file's figures, averaged over the timed runs.
struct UploadFigures {
  double wallMs = 0;
  double processorMs = 0;
  double writeCalls = 0;
  double faults = 0;
};
UploadFigures gUpload;

void BM_LorvexUploadFile(benchmark::State& state) {
  OpenFullClassWindow();
  char pattern[] = "/tmp/mt-bench-upload-XXXXXX";
  const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
  SetFlushToDisk(false);
  gFileSpec.path = folder + "/Full class.mtb";
  gExportData.classCode.setC("MATH-7 & <B>");
  const int t = gCurrentTerm;
  for (int s = 0; s < kMaxStudents; s++)
    gComments[s][t].setC("Works hard; \"reads\" ahead & helps others \x8E\xA5");
  FileSpec spec;
  double wall = 0, processor = 0;
  long writes = 0, faults = 0;
  for (auto _ : state) {
    const long writes0 = WriteCalls(), faults0 = MinorFaults();
    const double processor0 = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ExportClassLorvex(spec));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    processor += ProcessorSeconds() - processor0;
    writes += WriteCalls() - writes0;
    faults += MinorFaults() - faults0;
    state.PauseTiming();
    std::filesystem::remove(spec.path);  // the next file takes the same clock's name
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  gUpload = {wall * 1e3 / runs, processor * 1e3 / runs, static_cast<double>(writes) / runs,
             static_cast<double>(faults) / runs};
  state.counters["write_calls"] = gUpload.writeCalls;
  state.counters["faults"] = gUpload.faults;
  ExportClassLorvex(spec);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(spec.path)));
  SetFlushToDisk(true);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LorvexUploadFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gUpload.wallMs <= 0) return 0;
  std::printf("\nThe Lorvex upload file against its goal of %.0f ms, %s:\n", kGoalMs,
              LoadAverage().c_str());
  std::printf("  on the clock     %6.1f ms = %.2fx\n", gUpload.wallMs, gUpload.wallMs / kGoalMs);
  std::printf("  on the processor %6.1f ms = %.2fx\n", gUpload.processorMs,
              gUpload.processorMs / kGoalMs);
  std::printf("  %.0f write calls and %.0f page faults a file\n", gUpload.writeCalls,
              gUpload.faults);
  return 0;
}
