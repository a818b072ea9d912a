// A setup folder in a temporary directory, made of the shipped Inst.lan and
// List.lst and the project's data, with small stand-ins for the edition
// programs; and a home folder for the shortcuts and the installations.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace velkor::test {

namespace fs = std::filesystem;

inline fs::path cartellaTemporanea(const char* nome)
{
    std::string modello = (fs::temp_directory_path() / (std::string(nome) + "-XXXXXX")).string();
    if (!::mkdtemp(modello.data()))
        ADD_FAILURE() << "mkdtemp";
    return modello;
}

inline void scriviFile(const fs::path& p, std::string_view testo)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << testo;
}

inline std::string leggiFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CartellaProva {
public:
    explicit CartellaProva(const char* nome = "velkor-inst") : dir_(cartellaTemporanea(nome)) {}
    ~CartellaProva()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    CartellaProva(const CartellaProva&) = delete;
    CartellaProva& operator=(const CartellaProva&) = delete;
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

// <dir>/setup: Inst.lan, VELKOR/List.lst, VELKOR/Programs/Velkor_X (mode
// 0644, as a FAT medium delivers them), VELKOR/Sound, Images, Pictures, Demo.
class SetupFinto {
public:
    SetupFinto()
    {
        const fs::path sorgente = fs::path(VELKOR_SOURCE_DIR);
        fs::create_directories(velkor());
        fs::copy_file(sorgente / "installer/setup/Inst.lan", setup() / "Inst.lan");
        fs::copy_file(sorgente / "installer/setup/VELKOR/List.lst", velkor() / "List.lst");
        for (const char* sotto : {"Sound", "Images", "Pictures", "Demo"})
            fs::copy(sorgente / "data" / sotto, velkor() / sotto, fs::copy_options::recursive);
        for (const char lettera : std::string_view("ABCDFGH")) {
            const fs::path p = velkor() / "Programs" / (std::string("Velkor_") + lettera);
            scriviFile(p, std::string("#!/bin/sh\n# edition ") + lettera + "\nexit 0\n");
            fs::permissions(p, fs::perms(0644));
        }
    }
    const fs::path& radice() const { return dir_.path(); }
    fs::path setup() const { return dir_.path() / "setup"; }
    fs::path velkor() const { return setup() / "VELKOR"; }
    // The program's path as the installer sees it (its folder is DirSetup).
    fs::path programma() const { return setup() / "VelkorInst"; }

private:
    CartellaProva dir_{"velkor-setup"};
};

} // namespace velkor::test
