// Reading a large name/value answer: 100,000 records, among them binary values of 5 MB or
// 50 MB in all. Reports the throughput over the whole body and the reader's own peak heap
// beyond the body: binary values go from the body straight into their files, so that peak
// does not grow with the binary values. The same answer read from a file, as sessions read
// theirs, for comparison.
//
// Then each case once more in a fresh process of its own, so that no case's heap masks
// another's: the reader's peak beside the answer's text. Exits with failure when the peaks
// for 5 MB and 50 MB of binary values differ by more than 2 MB, or a peak passes 4 times the
// text or 64 MiB.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../run_figures.h"
#include "vexolib/session/NVPResponseProcessor.h"
#include "vexolib/platform/platform.h"

namespace {

std::atomic<long long> heapNow{0};
std::atomic<long long> heapPeak{0};

void* counted(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    throw std::bad_alloc();
  }
  const long long now = heapNow += static_cast<long long>(malloc_usable_size(p));
  long long peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void uncounted(void* p) {
  if (p) {
    heapNow -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
  }
}

constexpr int records = 100000;
constexpr int binaryRecords = 50;

// String records of a query answer, with binaryRecords binary values spread among them.
std::vector<unsigned char> makeBody(std::size_t binaryBytesEach) {
  std::string body;
  const int every = records / binaryRecords;
  std::string blob(binaryBytesEach, '\0');
  for (std::size_t i = 0; i < blob.size(); ++i) {
    blob[i] = static_cast<char>(i * 131 >> 5);
  }
  for (int j = 0; j < records; ++j) {
    if (j % every == every - 1) {
      body += "resp.0.file." + std::to_string(j) + ".chunk.0!" + std::to_string(blob.size()) +
              "\r\n" + blob + "\r\n";
    } else {
      body += "resp.0.user." + std::to_string(j) + ".screenName=teacher" + std::to_string(j) +
              "\r\n";
    }
  }
  return std::vector<unsigned char>(body.begin(), body.end());
}

struct Folders {
  Folders() {
    char pattern[] = "/tmp/vexobench-nvp-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    root = pattern;
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    vexo::platform::setTracingEnabled(false);
    vexo::platform::disableLogTable();
  }
  ~Folders() {
    rmdir((root + "/vexo").c_str());
    rmdir(root.c_str());
  }
  std::string root;
};

void BM_ParseAnswer(benchmark::State& state) {
  static Folders folders;
  const std::vector<unsigned char> body = makeBody(static_cast<std::size_t>(state.range(0)));
  long long peakBeyondBody = 0;
  for (auto _ : state) {
    const long long base = heapNow.load();
    heapPeak = base;
    {
      vexo::NVPResponseProcessor processor;
      processor(200, body);
      benchmark::DoNotOptimize(processor.responseNVPs.size());
      if (processor.responseNVPs.size() != static_cast<std::size_t>(records)) {
        state.SkipWithError("wrong record count");
      }
      state.PauseTiming();  // the chunk files are deleted with the processor, untimed
    }
    state.ResumeTiming();
    peakBeyondBody = std::max(peakBeyondBody, heapPeak.load() - base);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["binary_MB"] = static_cast<double>(state.range(0)) * binaryRecords / 1e6;
  state.counters["reader_peak_heap_MB"] = static_cast<double>(peakBeyondBody) / 1e6;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["process_max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
}

BENCHMARK(BM_ParseAnswer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same answer as a session reads it: from the temporary file it was written to as it
// arrived, a window at a time, so the reader's peak stays near one window.
void BM_ParseAnswerFromFile(benchmark::State& state) {
  static Folders folders;
  const std::vector<unsigned char> body = makeBody(static_cast<std::size_t>(state.range(0)));
  const std::string path = folders.root + "/answer.bin";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(body.data(), 1, body.size(), out) != body.size() ||
      std::fclose(out) != 0) {
    state.SkipWithError("cannot write the answer file");
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ::unlink(path.c_str());
  long long peakBeyondBody = 0;
  for (auto _ : state) {
    const long long base = heapNow.load();
    heapPeak = base;
    {
      vexo::NVPResponseProcessor processor;
      processor.processFile(200, fd, body.size());
      if (processor.responseNVPs.size() != static_cast<std::size_t>(records)) {
        state.SkipWithError("wrong record count");
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
    peakBeyondBody = std::max(peakBeyondBody, heapPeak.load() - base);
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["reader_peak_heap_MB"] = static_cast<double>(peakBeyondBody) / 1e6;
}

BENCHMARK(BM_ParseAnswerFromFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A "Name:  <n> kB" field of /proc/self/status, in KiB.
long statusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = key;
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return std::atol(line.c_str() + prefix.size());
    }
  }
  return -1;
}

// One reading in this fresh process: prints the reader's peak heap beyond the body, the
// answer's text (its record lines, line ends included) and the growth of resident memory.
int peakChild(std::size_t binaryBytesEach, bool fromFile) {
  Folders folders;
  std::vector<unsigned char> body = makeBody(binaryBytesEach);
  const std::size_t bodySize = body.size();
  const std::size_t text = bodySize - binaryRecords * (binaryBytesEach + 2);
  int fd = -1;
  if (fromFile) {
    const std::string path = folders.root + "/answer.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(body.data(), 1, body.size(), out) != body.size() ||
        std::fclose(out) != 0) {
      return 1;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::unlink(path.c_str());
    std::vector<unsigned char>().swap(body);
  }
  std::ofstream("/proc/self/clear_refs") << "5";  // the resident peak starts again here
  const long residentBefore = statusKiB("VmRSS:");
  const long long base = heapNow.load();
  heapPeak = base;
  {
    vexo::NVPResponseProcessor processor;
    if (fromFile) {
      processor.processFile(200, fd, bodySize);
    } else {
      processor(200, body);
    }
    if (processor.responseNVPs.size() != static_cast<std::size_t>(records)) {
      return 1;
    }
  }
  const long residentGrowth = statusKiB("VmHWM:") - residentBefore;
  std::printf("%lld %zu %ld\n", heapPeak.load() - base, text, residentGrowth);
  return 0;
}

struct Peak {
  double heapMB = -1;
  double textMB = 0;
  double residentMB = 0;
};

Peak peakInChild(const char* self, std::size_t binaryBytesEach, bool fromFile) {
  const std::string command = std::string("'") + self + "' --peak " +
                              std::to_string(binaryBytesEach) + (fromFile ? " file" : " memory");
  Peak peak;
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) {
    return peak;
  }
  long long heap = 0;
  std::size_t text = 0;
  long resident = 0;
  if (std::fscanf(child, "%lld %zu %ld", &heap, &text, &resident) == 3) {
    peak.heapMB = static_cast<double>(heap) / 1e6;
    peak.textMB = static_cast<double>(text) / 1e6;
    peak.residentMB = static_cast<double>(resident) * 1024 / 1e6;
  }
  if (::pclose(child) != 0) {
    peak.heapMB = -1;
  }
  return peak;
}

// The reader's peak per case, each in a fresh process, against its bounds.
bool peaksWithinBounds(const char* self) {
  std::printf("reader's peak heap per case, each in a fresh process (%s)\n",
              LoadAverage().c_str());
  const double mostMB = 64.0 * 1024 * 1024 / 1e6;
  bool ok = true;
  for (const bool fromFile : {false, true}) {
    Peak peaks[2];
    const std::size_t sizes[2] = {100000, 1000000};
    for (int i = 0; i < 2; ++i) {
      const Peak& peak = peaks[i] = peakInChild(self, sizes[i], fromFile);
      const double ratio = peak.heapMB / peak.textMB;
      const bool within = peak.heapMB >= 0 && ratio <= 4.0 && peak.heapMB <= mostMB;
      ok = ok && within;
      std::printf("  %s, %2.0f MB binary: peak %.2f MB, answer text %.2f MB, ratio %.2fx "
                  "(bound 4x and 64 MiB)%s; resident growth %.2f MB\n",
                  fromFile ? "from a file" : "in memory  ",
                  static_cast<double>(sizes[i]) * binaryRecords / 1e6, peak.heapMB,
                  peak.textMB, ratio, within ? "" : " BROKEN", peak.residentMB);
    }
    const double apart = std::fabs(peaks[1].heapMB - peaks[0].heapMB);
    const bool flat = peaks[0].heapMB >= 0 && peaks[1].heapMB >= 0 && apart <= 2.0;
    ok = ok && flat;
    std::printf("  %s: peaks for 5 MB and 50 MB of binary values %.2f MB apart (bound 2 MB)%s\n",
                fromFile ? "from a file" : "in memory  ", apart, flat ? "" : " BROKEN");
  }
  return ok;
}

}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") {
    return peakChild(static_cast<std::size_t>(std::atol(argv[2])), std::string(argv[3]) == "file");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return peaksWithinBounds(argv[0]) ? 0 : 1;
}
