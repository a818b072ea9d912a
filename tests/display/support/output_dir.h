// Where tests write the pictures a person should look at: the folder named
// by VELKOR_TEST_OUTPUT, or else the folder the test runs in (the build
// tree).
#pragma once

#include <cstdlib>
#include <filesystem>

namespace velkor::test {

inline std::filesystem::path outputDir()
{
    const char* env = std::getenv("VELKOR_TEST_OUTPUT");
    std::filesystem::path dir = (env != nullptr && *env != '\0') ? std::filesystem::path(env)
                                                                 : std::filesystem::current_path();
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace velkor::test
