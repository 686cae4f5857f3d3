// Pieces every benchmark part shares: table rows, number formats, scratch directories, and
// Google Benchmark runs collected by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// A number in a printf format.
std::string Fmt(const char* format, double v);

// One table row on standard output: figure, case, value, reference, ratio, goal, verdict.
void Row(const std::string& figure, const std::string& name, const std::string& value,
         const std::string& reference, const std::string& ratio, const std::string& goal,
         const std::string& verdict);
// A row for a figure that could not be measured, with the reason.
void NaRow(const std::string& figure, const std::string& name, const std::string& goal,
           const std::string& reason);
// "met" or "MISSED".
std::string Verdict(bool met);
// value / reference with two decimals, "-" when the reference is not above 0.
std::string Ratio(double value, double reference);

// A fresh scratch directory <tmp>/tolvanik-bench-XXXXXX/<tag> (not yet made), "" on failure.
// With base set, under base instead of the system's temporary directory.
std::string ScratchDir(const char* tag, const std::string& base = "");
// Removes a directory that ScratchDir named, with its parent.
void RemoveScratch(const std::string& dir);

// Runs the registered benchmarks; medians (or the single run) in nanoseconds by name. Clears
// the registrations.
std::map<std::string, double> RunBenchmarks();

// The median and a percentile of samples; -1 when there are none.
double Median(std::vector<double> v);
double Percentile(std::vector<double> v, double p);

// Writes count copies of the demo's records, cycled, over the database file. False on failure.
bool FillDatabase(const std::string& file, size_t count);

}  // namespace bench
