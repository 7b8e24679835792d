// Saving and opening the largest class (250 students, six terms, 1,464,790 bytes), each
// beside its floor measured in the same run: writing the same bytes to a new file in one
// call, flushed when the save flushes, and renaming it over the old one (with the folder
// flushed too); reading the same bytes in one call. Goal: open and save each at most 3x
// their floor. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "marktally/common/platform.h"
#include "marktally/model/document.h"
#include "marktally/model/tables.h"

namespace {

// Times the loop by the clock on the wall, since waiting for the disk is part of the cost.
// Only the measured runs count (the most iterations; the library's trial runs have
// fewer), and of several repetitions the median.
std::map<std::string, std::vector<std::pair<int64_t, double>>> gRuns;

template <typename F>
void TimeLoop(benchmark::State& state, const std::string& key, F body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0)
    gRuns[key].emplace_back(state.iterations(), seconds / static_cast<double>(state.iterations()));
}

double SecondsPerRun(const std::string& key) {
  const auto runs = gRuns.find(key);
  if (runs == gRuns.end()) return 0;
  int64_t most = 0;
  for (const auto& run : runs->second) most = std::max(most, run.first);
  std::vector<double> measured;
  for (const auto& run : runs->second)
    if (run.first == most) measured.push_back(run.second);
  std::sort(measured.begin(), measured.end());
  return measured[measured.size() / 2];
}

// Every text full of letters and accents, so that the character tables do their most.
void FillLargestClass() {
  SetClockForTesting(3870000000u);
  NewClass();
  SetDefaultPageSetup();
  gClass.lastTerm = 5;
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto fill = [&](auto& text) {
    const int n = text.kCapacity;
    for (int i = 1; i <= n; i++) text[i] = static_cast<unsigned char>(0x41 + next(0xBE));
    text[0] = static_cast<unsigned char>(n);
  };
  for (int s = 0; s < kMaxStudents; s++) {
    fill(gStudents[s].name);
    fill(gStudents[s].id);
    fill(gEmailAddresses[s].recipients);
    for (int t = 0; t < kMaxTerms; t++) {
      fill(gComments[s][t]);
      for (int a = 0; a < kMaxAssignments; a++)
        gScores[s][t][a] = static_cast<int16_t>(next(1000));
    }
  }
  for (int t = 0; t < kMaxTerms; t++)
    for (int a = 0; a < kMaxAssignments; a++) fill(gAssignments[t][a].name);
}

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/mt-bench-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void SilenceAlerts() {
  SetAlertSink([](const AlertRequest& a) {
    std::fprintf(stderr, "alert: %s\n", a.text.c_str());
    return int16_t{1};
  });
}

// range(0): 1 waits for the disk (fsync of the file and its folder), 0 does not.
void BM_SaveLargestClass(benchmark::State& state) {
  SilenceAlerts();
  FillLargestClass();
  TempFolder folder;
  gFileSpec.path = folder.File("Largest.mtb");
  SetFlushToDisk(state.range(0) != 0);
  TimeLoop(state, "save/" + std::to_string(state.range(0)), [&state] {
    if (!SaveDocument()) state.SkipWithError("save failed");
  });
  SetFlushToDisk(true);
  state.counters["bytes"] = static_cast<double>(DocumentLength(kMaxStudents - 1, 5));
  state.SetBytesProcessed(state.iterations() * DocumentLength(kMaxStudents - 1, 5));
}
BENCHMARK(BM_SaveLargestClass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The largest class saved as Largest.mtb in folder, not waiting for the disk.
bool SaveLargestClass(const TempFolder& folder) {
  SilenceAlerts();
  FillLargestClass();
  gFileSpec.path = folder.File("Largest.mtb");
  SetFlushToDisk(false);
  const bool saved = SaveDocument();
  SetFlushToDisk(true);
  return saved;
}

void BM_OpenLargestClass(benchmark::State& state) {
  TempFolder folder;
  if (!SaveLargestClass(folder)) state.SkipWithError("save failed");
  TimeLoop(state, "open", [&state] {
    FileRef ref;
    if (!OpenFile(ref) || !ReadDocument(ref)) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(gScores[kMaxStudents - 1][5][kMaxAssignments - 1]);
  });
  state.counters["bytes"] = static_cast<double>(DocumentLength(kMaxStudents - 1, 5));
  state.SetBytesProcessed(state.iterations() * DocumentLength(kMaxStudents - 1, 5));
}
BENCHMARK(BM_OpenLargestClass)->Unit(benchmark::kMillisecond);

// The saved bytes of the largest class, as the floors write and read them.
std::vector<char> SavedBytes(const TempFolder& folder) {
  if (!SaveLargestClass(folder)) return {};
  std::ifstream in(gFileSpec.path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// range(0) as for the save.
void BM_FloorWriteAndRename(benchmark::State& state) {
  TempFolder folder;
  const std::vector<char> bytes = SavedBytes(folder);
  if (bytes.empty()) state.SkipWithError("save failed");
  const std::string target = folder.File("Floor.mtb"), temporary = folder.File(".~Floor.mtb");
  const bool flush = state.range(0) != 0;
  TimeLoop(state, "floor write/" + std::to_string(state.range(0)), [&] {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool ok = fd >= 0 &&
                    write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    (!flush || fsync(fd) == 0);
    if (fd >= 0) close(fd);
    if (!ok || rename(temporary.c_str(), target.c_str()) != 0) state.SkipWithError("write failed");
    if (flush) {
      const int dir = open(folder.File("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        fsync(dir);
        close(dir);
      }
    }
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FloorWriteAndRename)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FloorRead(benchmark::State& state) {
  TempFolder folder;
  const std::vector<char> bytes = SavedBytes(folder);
  if (bytes.empty()) state.SkipWithError("save failed");
  const std::string path = folder.File("Largest.mtb");
  std::vector<char> buffer(bytes.size() + 1, 0);
  TimeLoop(state, "floor read", [&] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? read(fd, buffer.data(), buffer.size()) : -1;
    if (fd >= 0) close(fd);
    if (n != static_cast<ssize_t>(bytes.size())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer.data());
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_FloorRead)->Unit(benchmark::kMillisecond);

void PrintRatio(const char* label, const std::string& ours, const std::string& floor) {
  const double a = SecondsPerRun(ours), b = SecondsPerRun(floor);
  if (a <= 0 || b <= 0) return;
  std::printf("  %-28s %8.3f ms / %8.3f ms = %.2fx the floor\n", label, a * 1e3, b * 1e3, a / b);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nAgainst the floor on the same bytes (goal: at most 3x):\n");
  PrintRatio("save, not waiting for disk", "save/0", "floor write/0");
  PrintRatio("save, waiting for the disk", "save/1", "floor write/1");
  PrintRatio("open", "open", "floor read");
  return 0;
}
