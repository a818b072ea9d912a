// The receiver path at full tilt: every recorded log concatenated and
// repeated to about 50 MB, fed in 4 KB blocks (as a reader thread reads
// them) through line assembly and the parser into the GNSS state, with the
// projection of every position. Against it, the floor: one plain pass over
// the same bytes that only finds the line ends and checks the checksums.
// Prints bytes and sentences per second of both and their ratio.
//
// The logs are read from the project's tests/data/gnss-logs, or from the
// folder in VELKOR_GNSS_LOGS_DIR.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/canali.h"
#include "core/gnss_state.h"
#include "positioning/datum.h"
#include "positioning/gnss_line_assembler.h"
#include "positioning/nmea_parser.h"

namespace {

constexpr std::size_t kObiettivo = 50u * 1024 * 1024;
constexpr std::size_t kBlocco = 4096;

std::filesystem::path cartellaLog()
{
    if (const char* d = std::getenv("VELKOR_GNSS_LOGS_DIR"); d != nullptr)
        return d;
    return std::filesystem::path(VELKOR_TESTDATA_DIR) / "gnss-logs";
}

const std::string& dati()
{
    static const std::string tutto = [] {
        std::vector<std::filesystem::path> file;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(cartellaLog(), ec))
            if (e.path().extension() == ".log")
                file.push_back(e.path());
        std::sort(file.begin(), file.end());
        std::string uno;
        for (const auto& f : file) {
            std::ifstream in(f, std::ios::binary);
            uno.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            uno += "\r\n";
        }
        std::string out;
        if (uno.empty())
            return out;
        out.reserve(kObiettivo + uno.size());
        while (out.size() < kObiettivo)
            out += uno;
        return out;
    }();
    return tutto;
}

struct Contatore final : velkor::GnssLineSink {
    velkor::NmeaParser* parser = nullptr;
    std::size_t righe = 0;
    velkor::GnssLineOutcome OnLine(velkor::TZRCanalCom& c, std::string_view l) override
    {
        ++righe;
        return parser->OnLine(c, l);
    }
};

void BM_AssemblaggioEParser(benchmark::State& state)
{
    const std::string& d = dati();
    if (d.empty()) {
        state.SkipWithError("no logs found");
        return;
    }
    velkor::GnssState stato;
    const velkor::TClassDatum datum;
    velkor::NmeaParser parser(stato, datum);
    velkor::TZRCanalCom canale;
    canale.Canale = 1;
    Contatore sink;
    sink.parser = &parser;
    for (auto _ : state) {
        sink.righe = 0;
        const auto* p = reinterpret_cast<const std::uint8_t*>(d.data());
        for (std::size_t i = 0; i < d.size(); i += kBlocco)
            velkor::AssemblaBlocco(canale, std::span(p + i, std::min(kBlocco, d.size() - i)), sink);
    }
    benchmark::DoNotOptimize(stato.Snapshot());
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_per_s"] = benchmark::Counter(static_cast<double>(d.size()) * n, benchmark::Counter::kIsRate);
    state.counters["sentences_per_s"] =
        benchmark::Counter(static_cast<double>(sink.righe) * n, benchmark::Counter::kIsRate);
}

// The floor: line ends found and checksums checked, nothing else.
void BM_SoloRigheEChecksum(benchmark::State& state)
{
    const std::string& d = dati();
    if (d.empty()) {
        state.SkipWithError("no logs found");
        return;
    }
    std::size_t righe = 0, valide = 0;
    for (auto _ : state) {
        righe = valide = 0;
        std::size_t inizio = 0;
        while (inizio < d.size()) {
            std::size_t fine = d.find_first_of("\r\n", inizio);
            if (fine == std::string::npos)
                fine = d.size();
            const std::size_t len = fine - inizio;
            if (len >= 10 && len <= 301) {
                ++righe;
                const char* l = d.data() + inizio;
                unsigned x = 0;
                std::size_t i = 0;
                for (; i < len && l[i] != '*'; ++i)
                    if (l[i] != '$')
                        x ^= static_cast<unsigned char>(l[i]);
                static constexpr char kHex[] = "0123456789ABCDEF";
                if (i + 2 < len && l[i + 1] == kHex[x >> 4] && l[i + 2] == kHex[x & 15])
                    ++valide;
            }
            inizio = fine + 1;
        }
        benchmark::DoNotOptimize(valide);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_per_s"] = benchmark::Counter(static_cast<double>(d.size()) * n, benchmark::Counter::kIsRate);
    state.counters["sentences_per_s"] = benchmark::Counter(static_cast<double>(righe) * n, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AssemblaggioEParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloRigheEChecksum)->Unit(benchmark::kMillisecond);

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            if (run.error_occurred)
                continue;
            for (const char* k : {"bytes_per_s", "sentences_per_s"})
                if (const auto it = run.counters.find(k); it != run.counters.end())
                    rates[run.run_name.function_name][k] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<std::string, double>> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& parser = reporter.rates["BM_AssemblaggioEParser"];
    auto& floor = reporter.rates["BM_SoloRigheEChecksum"];
    std::printf("\nNMEA, %.1f MB of recorded logs\n", static_cast<double>(dati().size()) / (1024.0 * 1024.0));
    std::printf("  assembly + parser   %10.1f MB/s %12.0f sentences/s\n", parser["bytes_per_s"] / 1e6,
                parser["sentences_per_s"]);
    std::printf("  floor (ends, sums)  %10.1f MB/s %12.0f sentences/s\n", floor["bytes_per_s"] / 1e6,
                floor["sentences_per_s"]);
    if (parser["bytes_per_s"] > 0.0)
        std::printf("  floor / parser      %10.2f\n", floor["bytes_per_s"] / parser["bytes_per_s"]);
    return 0;
}
