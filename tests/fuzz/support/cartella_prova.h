// A scratch folder of the fuzz process, for the readers that take a file or
// a folder rather than bytes. Removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace velkor::fuzz {

inline const std::filesystem::path& cartellaProva()
{
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("velkor_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("velkor_fuzz_" + std::to_string(::getpid())),
                                        ec);
        });
        return d;
    }();
    return dir;
}

// `bytes` as the file `nome` of the scratch folder (every other file there
// removed first, so one input never sees another's files); its path.
inline std::filesystem::path fileProva(std::string_view nome, std::string_view bytes, bool svuota = true)
{
    const std::filesystem::path& dir = cartellaProva();
    if (svuota)
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::error_code ec;
            std::filesystem::remove_all(e.path(), ec);
        }
    const std::filesystem::path p = dir / std::string(nome);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

} // namespace velkor::fuzz
