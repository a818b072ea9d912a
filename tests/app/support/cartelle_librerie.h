// The library folders of the checked-out tree, found rather than listed: a
// top-level folder is a library when its CMakeLists.txt makes one with
// velkor_library. New folders join every check that walks them as soon as
// they exist.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace velkor::test {

struct CartellaLibreria {
    std::string Nome;
    std::filesystem::path Percorso;
    // The folder builds a program of its own besides the terminal (an
    // add_executable that is part of the normal build), whose texts are
    // that program's.
    bool ProgrammaProprio = false;
};

inline std::vector<CartellaLibreria> CartelleLibrerie(const std::filesystem::path& radice)
{
    std::vector<CartellaLibreria> v;
    for (const auto& e : std::filesystem::directory_iterator(radice)) {
        if (!e.is_directory())
            continue;
        const auto cmake = platform::readFileBytes(e.path() / "CMakeLists.txt");
        if (!cmake || cmake->find("velkor_library(") == std::string::npos)
            continue;
        CartellaLibreria c;
        c.Nome = e.path().filename().string();
        c.Percorso = e.path();
        for (std::size_t p = cmake->find("add_executable("); p != std::string::npos;
             p = cmake->find("add_executable(", p + 1)) {
            const std::size_t fine = cmake->find(')', p);
            if (cmake->substr(p, fine == std::string::npos ? std::string::npos : fine - p).find("EXCLUDE_FROM_ALL") ==
                std::string::npos)
                c.ProgrammaProprio = true;
        }
        v.push_back(std::move(c));
    }
    std::sort(v.begin(), v.end(), [](const CartellaLibreria& a, const CartellaLibreria& b) { return a.Nome < b.Nome; });
    return v;
}

} // namespace velkor::test
