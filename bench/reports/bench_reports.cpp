// Report pages of a full class (250 students, 150 scored assignments) at zoom 7: one
// student scores page drawn (goal: under 5 ms), every page of that report paginated and
// drawn, the scroll of the report view by one step, which only draws the pages in sight,
// the class grades report printed to a PDF file, and the student scores report (1,000
// pages) printed to a PDF file beside `pdftotext` reading that file back, with the peak
// memory the job added, the resident memory it left and its page faults; then the same
// job once more as the first of a fresh process, as a teacher meets it. Goals: the
// printing at most 0.5x `pdftotext`, at most 5 page faults a page, and the process's
// resident memory after a job at most 16 MiB above what it was before. The ratios, the
// faults a page and the load are printed at the end; the run fails past any of these
// goals, or when a job adds more than 8 MiB to the process's peak. BENCH_PDF_TEXT=FILE
// keeps the text that `pdftotext` read, and the PDF file beside it as FILE.pdf;
// BENCH_HEAP_DEFAULTS=1 runs without the program's heap policy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/run_figures.h"
#include "full_class_window.h"
#include "marktally/reports/pagination.h"
#include "marktally/shell/commands/print_commands.h"
#include "marktally/shell/window/grid.h"
#include "marktally/shell/window/pagesize.h"
#include "marktally/shell/window/report_view.h"
#include "marktally/shell/window/selection.h"
#include "marktally/toolbox/printing.h"

namespace {

void OpenReport(uint16_t view) {
  OpenFullClassWindow();
  gReportOptions = 0x10EF | 0x2000;
  if (view == kStudentScoresView) DoShowStudentScores();
  if (view == kClassGradesView) DoShowClassGrades();
}

// A page-sized port to draw into, as printing and the window give the drawers.
class PagePort {
 public:
  PagePort() {
    const Rect bounds{0, 0, PageHeight(), PageWidth()};
    NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0);
    GetPort(&saved_);
    SetPort(world_);
  }
  ~PagePort() {
    SetPort(saved_);
    DisposeGWorld(world_);
  }

 private:
  GWorldPtr world_ = nullptr;
  GrafPtr saved_ = nullptr;
};

void StudentPage(benchmark::State& state) {
  OpenReport(kStudentScoresView);
  PagePort port;
  const int pages = ReportPageCount();
  int page = 0;
  for (auto _ : state) {
    DrawReport(static_cast<int16_t>(page));
    page = (page + 7) % pages;
  }
}

void EveryStudentPage(benchmark::State& state) {
  OpenReport(kStudentScoresView);
  PagePort port;
  for (auto _ : state) {
    const int pages = ReportPageCount();
    for (int p = 0; p < pages; p++) DrawReport(static_cast<int16_t>(p));
    state.counters["pages"] = pages;
  }
}

void ScrollReportView(benchmark::State& state) {
  OpenReport(kStudentScoresView);
  int value = 0;
  for (auto _ : state) {
    value = value >= VScrollMax() ? 0 : value + 1;
    SetControl32BitValue(gVScrollBar, value);
    ScrollReport(0, -1);
    UpdateWindow();
  }
}

void PrintClassGrades(benchmark::State& state) {
  OpenReport(kClassGradesView);
  const std::string pdf = "/tmp/marktally-bench-" + std::to_string(getpid()) + ".pdf";
  PMPrintToFile(pdf);
  for (auto _ : state) {
    gPrinting = 1;
    PrintReport();
    gPrinting = 0;
  }
  std::remove(pdf.c_str());
}

std::map<std::string, double> gSecondsPerRun;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// kB from /proc/self/status.
long StatusKB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

// Starts the peak resident size afresh from the current one.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The student report's job: its peak, what it added to the peak, what it left resident
// and its faults a page, the largest of the runs.
struct PrintJobMemory {
  double peakMiB = 0;
  double addedMiB = 0;
  double leftMiB = 0;
  double faultsPerPage = 0;
  void Add(long beforeKB, long afterKB, long peakKB, long faults, int pages) {
    peakMiB = std::max(peakMiB, peakKB / 1024.0);
    addedMiB = std::max(addedMiB, (peakKB - beforeKB) / 1024.0);
    leftMiB = std::max(leftMiB, (afterKB - beforeKB) / 1024.0);
    faultsPerPage = std::max(faultsPerPage, static_cast<double>(faults) / std::max(1, pages));
  }
};
PrintJobMemory gPrintJob;
constexpr double kMaxAddedMiB = 8;
constexpr double kMaxLeftMiB = 16;
constexpr double kMaxFaultsPerPage = 5;
constexpr double kGoalRatio = 0.5;

// One print job of the open report: its time, the page faults it took and the process's
// resident memory before it, after it and at its peak.
struct MeasuredJob {
  double seconds = 0;
  long faults = 0;
  long beforeKB = 0, afterKB = 0, peakKB = 0;
};
MeasuredJob MeasurePrintJob() {
  MeasuredJob job;
  job.beforeKB = StatusKB("VmRSS");
  ResetPeakMemory();
  const long faults = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  gPrinting = 1;
  PrintReport();
  gPrinting = 0;
  job.seconds = Since(start);
  job.faults = MinorFaults() - faults;
  job.afterKB = StatusKB("VmRSS");
  job.peakKB = StatusKB("VmHWM");
  return job;
}

std::string StudentReportPdf() {
  return "/tmp/marktally-bench-" + std::to_string(getpid()) + "-students.pdf";
}

void PrintStudentScores(benchmark::State& state) {
  OpenReport(kStudentScoresView);
  const std::string pdf = StudentReportPdf();
  PMPrintToFile(pdf);
  double seconds = 0;
  PrintJobMemory& job = gPrintJob;
  for (auto _ : state) {
    const MeasuredJob run = MeasurePrintJob();
    seconds += run.seconds;
    state.SetIterationTime(run.seconds);
    job.Add(run.beforeKB, run.afterKB, run.peakKB, run.faults, PMPagesPrinted());
  }
  state.counters["pages"] = PMPagesPrinted();
  // The process's peak resident size during the job, what the job added to it, what it
  // left resident, and the pages of memory it faulted in for each printed page.
  state.counters["peak_MiB"] = job.peakMiB;
  state.counters["added_MiB"] = job.addedMiB;
  state.counters["left_MiB"] = job.leftMiB;
  state.counters["faults_per_page"] = job.faultsPerPage;
  if (state.iterations() > 0) gSecondsPerRun["print"] = seconds / state.iterations();
}

// Reads back the file the job above left.
void PdftotextStudentScores(benchmark::State& state) {
  const std::string pdf = StudentReportPdf();
  const char* keep = std::getenv("BENCH_PDF_TEXT");
  const std::string text = keep ? keep : pdf + ".txt";
  const std::string command = "pdftotext '" + pdf + "' '" + text + "'";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
    const double run = Since(start);
    seconds += run;
    state.SetIterationTime(run);
  }
  if (state.iterations() > 0) gSecondsPerRun["pdftotext"] = seconds / state.iterations();
  if (keep) std::rename(pdf.c_str(), (text + ".pdf").c_str());
  if (!keep) std::remove(text.c_str());
}

// The student report's job as the first of this fresh process, the report open as a
// teacher would have it: one line of its milliseconds, pages, page faults and resident
// memory before, after and at the peak (kB).
int FirstPrintJob(const std::string& pdf) {
  OpenReport(kStudentScoresView);
  PMPrintToFile(pdf);
  const MeasuredJob run = MeasurePrintJob();
  std::remove(pdf.c_str());
  std::printf("first-print %.3f %d %ld %ld %ld %ld\n", run.seconds * 1e3, PMPagesPrinted(),
              run.faults, run.beforeKB, run.afterKB, run.peakKB);
  return PMPagesPrinted() > 0 ? 0 : 1;
}

struct FirstJob {
  bool ran = false;
  double ms = 0;
  PrintJobMemory memory;
};

FirstJob FirstPrintJobInChild(const char* self) {
  FirstJob job;
  const std::string command =
      std::string("'") + self + "' --first-print '" + StudentReportPdf() + ".first.pdf'";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return job;
  char line[256] = {};
  while (std::fgets(line, sizeof line, child)) {
    int pages = 0;
    long faults = 0, before = 0, after = 0, peak = 0;
    if (std::sscanf(line, "first-print %lf %d %ld %ld %ld %ld", &job.ms, &pages, &faults, &before,
                    &after, &peak) == 6) {
      job.memory.Add(before, after, peak, faults, pages);
      job.ran = true;
    }
  }
  if (pclose(child) != 0) job.ran = false;
  return job;
}

// What a job showed against the bounds the run fails past; false past any of them.
bool PrintJobWithinBounds(const char* what, const PrintJobMemory& job) {
  std::printf(
      "  %s: peak %.1f MiB, %.1f MiB added to it (at most %.0f), %.1f MiB left resident "
      "(at most %.0f), %.1f page faults a page (at most %.0f)\n",
      what, job.peakMiB, job.addedMiB, kMaxAddedMiB, job.leftMiB, kMaxLeftMiB, job.faultsPerPage,
      kMaxFaultsPerPage);
  bool within = true;
  if (job.addedMiB > kMaxAddedMiB) {
    std::printf("FAILED: %s added %.1f MiB to the process's peak\n", what, job.addedMiB);
    within = false;
  }
  if (job.leftMiB > kMaxLeftMiB) {
    std::printf("FAILED: %s left %.1f MiB resident\n", what, job.leftMiB);
    within = false;
  }
  if (job.faultsPerPage > kMaxFaultsPerPage) {
    std::printf("FAILED: %s faulted in %.1f pages a page\n", what, job.faultsPerPage);
    within = false;
  }
  return within;
}

BENCHMARK(StudentPage)->Unit(benchmark::kMillisecond);
BENCHMARK(EveryStudentPage)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollReportView)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintClassGrades)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintStudentScores)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PdftotextStudentScores)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first-print") == 0) return FirstPrintJob(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(StudentReportPdf().c_str());
  const auto print = gSecondsPerRun.find("print"), read = gSecondsPerRun.find("pdftotext");
  if (print == gSecondsPerRun.end()) return 0;
  const FirstJob first = FirstPrintJobInChild(argv[0]);
  bool within = true;
  if (read != gSecondsPerRun.end() && read->second > 0) {
    const double ratio = print->second / read->second;
    std::printf(
        "\nStudent scores report to PDF against pdftotext on the same file (goal: at most "
        "%.1fx), %s:\n  %.0f ms / %.0f ms = %.2fx\n",
        kGoalRatio, LoadAverage().c_str(), print->second * 1e3, read->second * 1e3, ratio);
    const double firstRatio = first.ms / 1e3 / read->second;
    if (first.ran)
      std::printf("  the first job of a fresh process: %.0f ms / %.0f ms = %.2fx\n", first.ms,
                  read->second * 1e3, firstRatio);
    if (ratio > kGoalRatio || (first.ran && firstRatio > kGoalRatio)) {
      std::printf("FAILED: printing took more than %.1fx pdftotext's time\n", kGoalRatio);
      within = false;
    }
  }
  within = PrintJobWithinBounds("the job", gPrintJob) && within;
  if (!first.ran) {
    std::printf("FAILED: the first job of a fresh process did not run\n");
    within = false;
  } else {
    within = PrintJobWithinBounds("the first job of a fresh process", first.memory) && within;
  }
  return within ? 0 : 1;
}
