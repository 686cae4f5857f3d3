// Shared pieces of the benchmark parts.
#include "bench/report.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bench {

std::string Fmt(const char* format, double v) {
  char buf[64];
  // The format must take exactly one double; text past 63 characters is cut off.
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

void Row(const std::string& figure, const std::string& name, const std::string& value,
         const std::string& reference, const std::string& ratio, const std::string& goal,
         const std::string& verdict) {
  // Fields are written unescaped, so a tab or newline inside one would shift the columns.
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), name.c_str(), value.c_str(),
              reference.c_str(), ratio.c_str(), goal.c_str(), verdict.c_str());
  std::fflush(stdout);
}

void NaRow(const std::string& figure, const std::string& name, const std::string& goal,
           const std::string& reason) {
  Row(figure, name, "n/a (" + reason + ")", "-", "-", goal, "n/a");
}

std::string Verdict(bool met) {
  return met ? "met" : "MISSED";
}

// The value >= 0 test keeps the -1 that Median gives for no samples from becoming a ratio.
std::string Ratio(double value, double reference) {
  return reference > 0 && value >= 0 ? Fmt("%.2f", value / reference) : "-";
}

std::string ScratchDir(const char* tag, const std::string& base) {
  std::filesystem::path root =
      base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
  std::string templ = (root / "tolvanik-bench-XXXXXX").string();
  std::vector<char> buf(templ.begin(), templ.end());
  // mkdtemp fills in the X's in place, so it needs a writable, zero-terminated copy.
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return "";
  return std::string(buf.data()) + "/" + tag;
}

// Deletes the parent of dir, so pass only what ScratchDir returned: for any other path the whole
// enclosing directory would go. Errors end in ec and are dropped.
void RemoveScratch(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path(), ec);
}

namespace {

// Google Benchmark's results kept by name instead of printed.
class Collect : public benchmark::BenchmarkReporter {
 public:
  std::map<std::string, double> median_ns;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // With repetitions only the median aggregate is kept; a benchmark run once has no aggregate,
      // so its single run stands in.
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      // The key leaves out arguments: runs of one function with different arguments share an
      // entry, and the last one wins.
      if (median || single) median_ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
};

}  // namespace

std::map<std::string, double> RunBenchmarks() {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  benchmark::Initialize(&argc, argv);
  Collect c;
  benchmark::RunSpecifiedBenchmarks(&c);
  // Without this, a second call would run the earlier benchmarks again.
  benchmark::ClearRegisteredBenchmarks();
  return c.median_ns;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  // An even count gives the upper of the two middle samples: 1, 2, 3, 4 gives 3.
  return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  // With 100 samples and p = 0.9 this is index 90, the 91st smallest; the min keeps p = 1 inside
  // the vector.
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

bool FillDatabase(const std::string& file, size_t count) {
  constexpr size_t kRecord = 107;
  std::string demo;
  {
    // The whole file is read and closed before the truncating open below, since both use the same
    // path.
    std::ifstream in(file, std::ios::binary);
    demo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t have = demo.size() / kRecord;
  if (have == 0) return false;
  std::string db;
  // With 3 records and count 5 the order is 0, 1, 2, 0, 1; a partial record at the end is never
  // copied.
  for (size_t i = 0; i < count; ++i) db += demo.substr((i % have) * kRecord, kRecord);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(db.data(), static_cast<std::streamsize>(db.size()));
  return static_cast<bool>(out);
}

}  // namespace bench
