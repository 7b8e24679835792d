// Text export and import of a class, against Python's csv module on the same files in the
// same run: 15, 62, 125 and 250 students with 150 scores each, and 250 students coded on
// every one of 360 days. Goals: the export at most 0.6x csv.writer writing the same rows
// and linear in the number of students, the import no slower than csv.reader reading the
// file and linear in the number of rows, also as the first import of a fresh process
// against csv.reader's first reading in its own. After Google Benchmark's table the run
// prints each ratio, the export's time a student at each size, and the machine's load.
// The run starts its heap as the program does; BENCH_HEAP_DEFAULTS=1 runs without that
// policy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/program_heap.h"
#include "bench/run_figures.h"
#include "marktally/common/platform.h"
#include "marktally/model/dates.h"
#include "marktally/model/fileutil.h"
#include "marktally/model/tables.h"
#include "marktally/reports/export_buffer.h"
#include "marktally/reports/text_export.h"
#include "marktally/reports/text_import.h"

namespace {

constexpr uint32_t kDay = 86400;

// One folder for the whole run: the files stay for Python to read after the benchmarks.
class Setting {
 public:
  Setting() {
    char pattern[] = "/tmp/mt-bench-text-XXXXXX";
    folder_ = mkdtemp(pattern) ? pattern : "/tmp";
    SetAlertSink([](const AlertRequest&) { return int16_t{1}; });
    SetFlushToDisk(false);
    static const RegionDateFormat region;
    SetRegionDateFormatForTesting(&region);
    SetClockForTesting(3870000000u);
  }
  ~Setting() { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

Setting& Run() {
  static Setting setting;
  return setting;
}

// One term spanning all 360 days of the attendance table.
void NewWideClass() {
  NewClass();
  gClass.lastTerm = 0;
  gTermDates[0].end = gTermDates[0].start + (kMaxDays - 1) * kDay;
  MakeClassCurrent();
}

void NameStudents(int count) {
  for (int s = 0; s < count; s++) {
    gStudents[s].name.setC(("Student, Number " + std::to_string(s)).c_str());
    gStudents[s].id.setC(("ID" + std::to_string(10000 + s)).c_str());
  }
}

void FillScores(int students) {
  NewWideClass();
  for (int a = 0; a < kMaxAssignments; a++) {
    gAssignments[0][a].name.setC(("Assignment " + std::to_string(a)).c_str());
    gAssignments[0][a].category = static_cast<uint16_t>(a % 2);
    gAssignments[0][a].points = 100;
  }
  NameStudents(students);
  for (int s = 0; s < students; s++)
    for (int a = 0; a < kMaxAssignments; a++)
      gScores[s][0][a] = static_cast<int16_t>((s * 7 + a * 13) % 1001);
}

void FillAttendance() {
  NewWideClass();
  NameStudents(kMaxStudents);
  for (int s = 0; s < kMaxStudents; s++)
    for (int d = 0; d < kMaxDays; d++) gAttendance[s][d] = static_cast<uint8_t>((s + d) % 3);
}

// Comma-separated, quoted when needed: the dialect Python's csv module writes.
void ScoreOptions() {
  ResetExportOptions();
  ResetImportOptions();
  SetExportFormat(3);
  gImportFormat = 2;
  gExportIDs = gExportAssignments = gExportCategories = gExportPoints = gExportScores = 1;
  gImportIDs = gImportAssignments = gImportCategories = gImportPoints = gImportScores = 1;
}

void CodeOptions() {
  ResetExportOptions();
  ResetImportOptions();
  SetExportFormat(3);
  gImportFormat = 2;
  gExportIDs = gExportCodes = 1;
  gImportIDs = gImportCodes = 1;
}

std::string ScoresFile(int students) {
  return Run().Path("scores-" + std::to_string(students) + ".csv");
}
const std::string& CodesFile() {
  static const std::string path = Run().Path("codes.csv");
  return path;
}

// The export of a class of n students: linear in n. Beside the times, what does not
// depend on the machine's load: the pages faulted in and the waits (the process giving
// up the processor, for the disk or a lock) of one export. Each run replaces the file of
// the run before, which the disk may still be writing: the rename then waits for that
// write, longer for a longer file, while the processor's work stays linear.
void BM_ExportScores(benchmark::State& state) {
  const int students = static_cast<int>(state.range(0));
  FillScores(students);
  ScoreOptions();
  const FileSpec spec{ScoresFile(students)};
  const rusage before = ProcessUsage();
  for (auto _ : state) benchmark::DoNotOptimize(ExportClass(spec));
  const rusage after = ProcessUsage();
  const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["faults"] = static_cast<double>(after.ru_minflt - before.ru_minflt) / runs;
  state.counters["waits"] = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / runs;
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(spec.path)));
  state.SetComplexityN(students);
}
constexpr int kExportSizes[] = {15, 62, 125, kMaxStudents};
BENCHMARK(BM_ExportScores)
    ->Unit(benchmark::kMillisecond)
    ->Arg(kExportSizes[0])
    ->Arg(kExportSizes[1])
    ->Arg(kExportSizes[2])
    ->Arg(kExportSizes[3])
    ->Complexity(benchmark::oN);

// Rows of a class of n students imported back into it: linear in n. Beside the times, the
// pages faulted in by one import.
void BM_ImportScores(benchmark::State& state) {
  const int students = static_cast<int>(state.range(0));
  FillScores(students);
  ScoreOptions();
  const FileSpec spec{ScoresFile(students)};
  ExportClass(spec);
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    NewWideClass();
    NameStudents(students);
    const long before = MinorFaults();
    state.ResumeTiming();
    ImportClass(spec);
    faults += MinorFaults() - before;
  }
  state.counters["scores"] = gImportReport.scores;
  state.counters["faults"] =
      static_cast<double>(faults) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.SetComplexityN(students);
}
BENCHMARK(BM_ImportScores)
    ->Unit(benchmark::kMillisecond)
    ->Arg(50)->Arg(100)->Arg(150)->Arg(200)->Arg(kMaxStudents)
    ->Complexity(benchmark::oN);

void BM_ExportAttendance(benchmark::State& state) {
  FillAttendance();
  CodeOptions();
  const FileSpec spec{CodesFile()};
  for (auto _ : state) benchmark::DoNotOptimize(ExportClass(spec));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(spec.path)));
}
BENCHMARK(BM_ExportAttendance)->Unit(benchmark::kMillisecond);

void BM_ImportAttendance(benchmark::State& state) {
  FillAttendance();
  CodeOptions();
  const FileSpec spec{CodesFile()};
  ExportClass(spec);
  for (auto _ : state) {
    state.PauseTiming();
    FillAttendance();
    for (auto& row : gAttendance)
      for (uint8_t& mark : row) mark = kNoMark;
    state.ResumeTiming();
    ImportClass(spec);
  }
}
BENCHMARK(BM_ImportAttendance)->Unit(benchmark::kMillisecond);

// The import of the file of a full class as the first of this fresh process: one line of
// its milliseconds and page faults.
int FirstImport(const std::string& file) {
  Run();
  NewWideClass();
  NameStudents(kMaxStudents);
  ScoreOptions();
  const long before = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  ImportClass(FileSpec{file});
  const double ms =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
  const long faults = MinorFaults() - before;
  std::printf("first-import %.4f %ld %d\n", ms, faults, static_cast<int>(gImportReport.scores));
  return gImportReport.scores > 0 ? 0 : 1;
}

// The first import's milliseconds in a fresh process; negative when it did not run.
double FirstImportInChild(const char* self, const std::string& file, long& faults) {
  const std::string command = std::string("'") + self + "' --first-import '" + file + "'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double ms = -1;
  char line[256] = {};
  while (std::fgets(line, sizeof line, child)) {
    double lineMs = 0;
    long lineFaults = 0;
    int scores = 0;
    if (std::sscanf(line, "first-import %lf %ld %d", &lineMs, &lineFaults, &scores) == 3) {
      ms = lineMs;
      faults = lineFaults;
    }
  }
  return pclose(child) == 0 ? ms : -1;
}

// Keeps the mean real and processor time of every run (milliseconds) beside the usual
// table.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as the library's own reporter does.
  RecordingReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        ms[run.benchmark_name()] = run.real_accumulated_time * 1000 / run.iterations;
        cpuMs[run.benchmark_name()] = run.cpu_accumulated_time * 1000 / run.iterations;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
  std::map<std::string, double> cpuMs;
};

// Python's mean reader and writer times on the file, and its reader's first reading in a
// fresh interpreter; false when Python did not answer.
struct PythonTimes {
  double reader = 0;
  double writer = 0;
  double firstReader = 0;
};
bool TimePython(const std::string& file, PythonTimes& times) {
  const std::string command = "python3 " MT_BENCH_DIR "/text_exchange_csv.py '" + file + "' 40";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  const int read = std::fscanf(pipe, "reader %lf writer %lf first reader %lf", &times.reader,
                               &times.writer, &times.firstReader);
  return pclose(pipe) == 0 && read == 3;
}

void PrintRatio(const std::string& what, double ours, double python) {
  std::printf("%-40s %8.3f ms  Python %8.3f ms  ratio %.2f\n", what.c_str(), ours, python,
              ours / python);
}

}  // namespace

int main(int argc, char** argv) {
  StartProgramHeap();
  if (argc == 3 && std::strcmp(argv[1], "--first-import") == 0) return FirstImport(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\nAgainst Python's csv module on the same files (goals: export ratio <= 0.6, "
      "import ratio <= 1), %s:\n",
      LoadAverage().c_str());
  const std::string full = "/" + std::to_string(kMaxStudents);
  struct Pair {
    std::string export_name;
    std::string import_name;  // empty: no import of this file is timed
    std::string file;
  };
  std::vector<Pair> pairs;
  for (int students : kExportSizes) {
    const std::string n = "/" + std::to_string(students);
    pairs.push_back({"BM_ExportScores" + n, students == kMaxStudents ? "BM_ImportScores" + n : "",
                     ScoresFile(students)});
  }
  pairs.push_back({"BM_ExportAttendance", "BM_ImportAttendance", CodesFile()});
  for (const Pair& p : pairs) {
    PythonTimes python;
    if (!std::filesystem::exists(p.file)) continue;
    if (!TimePython(p.file, python)) {
      std::printf("%s: Python's csv module did not run\n", p.file.c_str());
      continue;
    }
    const auto exported = reporter.ms.find(p.export_name);
    if (exported != reporter.ms.end())
      PrintRatio(p.export_name + " / csv.writer", exported->second, python.writer);
    const auto imported = reporter.ms.find(p.import_name);
    if (!p.import_name.empty() && imported != reporter.ms.end())
      PrintRatio(p.import_name + " / csv.reader", imported->second, python.reader);
    if (p.import_name != "BM_ImportScores" + full || imported == reporter.ms.end()) continue;
    long faults = 0;
    const double first = FirstImportInChild(argv[0], p.file, faults);
    if (first < 0) {
      std::printf("the first import of a fresh process did not run\n");
      continue;
    }
    // Like for like, and against the warm reader as the stricter yardstick.
    PrintRatio("first import of a process / first read", first, python.firstReader);
    PrintRatio("first import of a process / csv.reader", first, python.reader);
    std::printf("  the first import faulted in %ld pages\n", faults);
  }
  // Linear: the same time a student at every size, on the clock and on the processor.
  std::printf("\nThe export's time a student, on the clock / on the processor:\n");
  for (int students : kExportSizes) {
    const std::string name = "BM_ExportScores/" + std::to_string(students);
    const auto wall = reporter.ms.find(name), cpu = reporter.cpuMs.find(name);
    if (wall != reporter.ms.end() && cpu != reporter.cpuMs.end())
      std::printf("  %3d students: %6.2f us / %6.2f us\n", students, wall->second * 1000 / students,
                  cpu->second * 1000 / students);
  }
  benchmark::Shutdown();
  return 0;
}
