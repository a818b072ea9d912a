// A fresh temporary folder per test, removed afterwards, and small file
// helpers for the tool-folder tests.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "platform/file_system.h"

namespace velkor::testing {

// Gives a test its own directory for as long as one object lives, and reads and writes whole files
// there as raw bytes. The directory exists once the constructor returns and goes, with its
// contents, in the destructor, so paths built from the object must not outlive it.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // Process id, clock and counter together keep parallel runs, and objects made within one
        // clock tick, apart.
        path_ = std::filesystem::temp_directory_path() /
                ("velkor_tools_" + std::to_string(::getpid()) + "_" + std::to_string(stamp) + "_" +
                 std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& p, std::string_view bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& p)
{
    return platform::readFileBytes(p).value_or(std::string());
}

} // namespace velkor::testing
