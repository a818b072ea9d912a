// The medians of a benchmark program's repetitions, by name: "BM_Name", or
// "BM_Name/args" for a benchmark with arguments. The console prints the
// runs as usual while they are collected.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velkor::bench {

class Mediane : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                std::string nome = run.run_name.function_name;
                if (!run.run_name.args.empty())
                    nome += "/" + run.run_name.args;
                secondi_[nome] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& secondi() const { return secondi_; }

private:
    std::map<std::string, double> secondi_;
};

// Runs the benchmarks the command line asks for, each `ripetizioni` times
// unless the command line says how many (--benchmark_repetitions), and gives
// the medians in seconds; nullopt when the command line holds an argument
// the library does not know.
inline std::optional<std::map<std::string, double>> EseguiMediane(int argc, char** argv, int ripetizioni = 5)
{
    std::vector<char*> argomenti(argv, argv + argc);
    std::string predefinite = "--benchmark_repetitions=" + std::to_string(ripetizioni);
    bool date = false;
    for (int i = 1; i < argc; ++i)
        date = date || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!date)
        argomenti.push_back(predefinite.data());
    int n = static_cast<int>(argomenti.size());
    benchmark::Initialize(&n, argomenti.data());
    if (benchmark::ReportUnrecognizedArguments(n, argomenti.data()))
        return std::nullopt;
    Mediane r;
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    return r.secondi();
}

} // namespace velkor::bench
