// The program's start-up run in-process, without the window: a fresh
// program folder with the given VELKOR.INI text and tools, the program's
// registered steps (RegistraServiziProgramma) created by
// VelkorInizializza, the shell's hooks as the program sets them, and the
// orderly VelkorTermina at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/avvio.h"
#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/inizializza.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "platform/clock.h"
#include "tools/tool_file.h"

namespace velkor::test {

class ServiziInProva {
public:
    // `ini`: the text of VELKOR.INI; `attrezzi`: the tool list.
    ServiziInProva(const std::string& nome, int modalita, const std::string& ini,
                   std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi)
    {
        static std::atomic<int> n{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_" + nome + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "VELKOR.INI") << ini;
        Programma.Directory = dir_;
        Programma.VKModalita = modalita;
        Programma.VKBuild = "209";
        {
            IniFile f;
            f.load(Programma.fileImpostazioni());
            leggiCartelle(f, Programma);
        }
        CreaCartelle(Programma);
        TAttrezzo lista;
        lista.Sostituisci(std::move(attrezzi), 0);
        EXPECT_TRUE(ToolFileSaveList(Programma.DirDrv, lista));
        Settings = std::make_unique<Impostazioni>(Programma.fileImpostazioni());
        App = std::make_unique<TApp>(Programma, *Settings);
        RegistraServiziProgramma(Registro, S);
        VelkorInizializza(*App, Registro);
        CollegaShell(Hooks, *App, S);
    }

    ~ServiziInProva()
    {
        if (App) {
            if (Hooks.VKChiudiComunicazione)
                Hooks.VKChiudiComunicazione(0);
            platform::FakeClock orologio;
            EXPECT_TRUE(VelkorTermina(*App, Registro, AspettoTermina{}, orologio));
            App.reset();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::filesystem::path& Cartella() const { return dir_; }

    ProgramState Programma;
    std::unique_ptr<Impostazioni> Settings;
    std::unique_ptr<TApp> App;
    RegistroSistema Registro;
    ServiziProgramma S;
    ShellHooks Hooks;

private:
    std::filesystem::path dir_;
};

} // namespace velkor::test
