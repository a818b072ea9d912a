// Helpers for the positioning tests: a scratch folder, and correction grid
// files in the terminal's layout written from a function of the node
// coordinates.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>

namespace velkor::testing {

// A fresh folder under the system temp folder, removed with everything in it
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct GridHeader {
    double MinE, MaxE, MinN, MaxN, StepE, StepN;
};

// Values of one node at (east, north): the first `values` entries are written.
using NodeFunction = std::function<std::array<double, 2>(double east, double north)>;

// The bytes of a grid file: 48-byte header, then the nodes row by row from
// MinN, each row from MinE.
std::string gridBytes(const GridHeader& h, int values, const NodeFunction& node);

void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// The grid file names the Stereo 70 conversion looks for.
std::filesystem::path planeGridPath(const std::filesystem::path& dir);
std::filesystem::path heightGridPath(const std::filesystem::path& dir);

} // namespace velkor::testing
