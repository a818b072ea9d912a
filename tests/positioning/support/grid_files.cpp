/*
 * Serialises a correction grid in memory and stores it under the file name the conversion expects.
 * gridBytes sends header and node values through appendDouble, writeBytes puts the result on disk,
 * and the path functions take their names from the conversion's own constants.
 */
#include "positioning/support/grid_files.h"

#include "positioning/stereo70.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace velkor::testing {

namespace {

// Goes out lowest byte first whatever the host's order: 1.0, bits 0x3FF0000000000000, ends in F0
// 3F.
void appendDouble(std::string& out, double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xffu));
}

} // namespace

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("velkor-positioning-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string gridBytes(const GridHeader& h, int values, const NodeFunction& node)
{
    std::string out;
    for (double v : {h.MinE, h.MaxE, h.MinN, h.MaxN, h.StepE, h.StepN})
        appendDouble(out, v);
    // Both edges carry nodes, hence the + 1. Rounding absorbs division error: 0.3 / 0.1 gives
    // 2.9999999999999996, which truncation would turn into 3 columns instead of 4.
    const long cols = std::lround((h.MaxE - h.MinE) / h.StepE + 1.0);
    const long rows = std::lround((h.MaxN - h.MinN) / h.StepN + 1.0);
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < cols; ++c) {
            const auto v = node(h.MinE + static_cast<double>(c) * h.StepE, h.MinN + static_cast<double>(r) * h.StepN);
            // `values` must not exceed 2, the size of the node's array.
            for (int i = 0; i < values; ++i)
                appendDouble(out, v[static_cast<std::size_t>(i)]);
        }
    }
    return out;
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path planeGridPath(const std::filesystem::path& dir)
{
    return dir / std::string(TClassStereo70::FileGrigliaPiana);
}

std::filesystem::path heightGridPath(const std::filesystem::path& dir)
{
    return dir / std::string(TClassStereo70::FileGrigliaQuota);
}

} // namespace velkor::testing
