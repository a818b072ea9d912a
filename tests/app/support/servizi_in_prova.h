// The program's start-up run in-process, without the window: a fresh
// program folder with the given VELKOR.INI text and tools, the program's
// registered steps (RegistraServiziProgramma) created by
// VelkorInizializza, the shell's hooks as the program sets them, and the
// orderly VelkorTermina at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <stop_token>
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
#include "display/draw_thread.h"
#include "display/recording_canvas.h"
#include "platform/clock.h"
#include "tools/tool_file.h"

namespace velkor::test {

// What a test adds to the program's start-up.
struct OpzioniProva {
    // The edition letter (VKLettera); 0 leaves the program's default.
    char Lettera = 0;
    // Steps of the test's own (a test double family), registered after the
    // program's steps and before the start-up runs.
    std::function<void(RegistroSistema&, ServiziProgramma&)> Passi;
};

class ServiziInProva {
public:
    // `ini`: the text of VELKOR.INI; `attrezzi`: the tool list.
    ServiziInProva(const std::string& nome, int modalita, const std::string& ini,
                   std::vector<std::unique_ptr<TDatiAttrezzo>> attrezzi, OpzioniProva opzioni = {})
    {
        static std::atomic<int> n{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("velkor_" + nome + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "VELKOR.INI") << ini;
        Programma.Directory = dir_;
        Programma.VKModalita = modalita;
        if (opzioni.Lettera != 0)
            Programma.VKLettera = opzioni.Lettera;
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
        if (opzioni.Passi)
            opzioni.Passi(Registro, S);
        VelkorInizializza(*App, Registro);
        CollegaShell(Hooks, *App, S);
    }

    ~ServiziInProva()
    {
        if (App && !terminato_) {
            EXPECT_TRUE(Termina());
        }
        // Past the deadline nothing was freed: the objects go only once
        // every thread has ended.
        if (App && !terminato_ && !Termina(std::chrono::minutes(2)))
            (void)App.release();
        App.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::filesystem::path& Cartella() const { return dir_; }

    // The program's orderly exit (VelkorTermina with `limite` for every
    // thread together); its answer. An exit that did not end (a thread still
    // running: nothing freed) may be tried again; once it has ended, the
    // destructor does not run it again. A test whose exit never ends must
    // not leave the program's objects to the destructor.
    bool Termina(std::chrono::milliseconds limite = std::chrono::milliseconds(2000))
    {
        if (!App || terminato_)
            return false;
        if (Hooks.VKChiudiComunicazione)
            Hooks.VKChiudiComunicazione(0);
        platform::FakeClock orologio;
        terminato_ = VelkorTermina(*App, Registro, AspettoTermina{}, orologio, limite);
        return terminato_;
    }

    ProgramState Programma;
    std::unique_ptr<Impostazioni> Settings;
    std::unique_ptr<TApp> App;
    RegistroSistema Registro;
    ServiziProgramma S;
    ShellHooks Hooks;

private:
    std::filesystem::path dir_;
    bool terminato_ = false;
};

// The program's map drawing on a recording canvas, as the drawing thread
// paints it (its layers wired by CollegaDisegno), one frame per Frame().
class DisegnoInProva {
public:
    // `immagini`: the pictures the layers draw with (none: no pictures).
    explicit DisegnoInProva(ServiziInProva& prova, int larghezza = 1024, int altezza = 768,
                            std::shared_ptr<const TImmagini> immagini = nullptr)
        : host_(presenter_, larghezza, altezza)
    {
        TApp& app = *prova.App;
        TDrawDeps d;
        d.ViewPorta = app.ViewPorta.get();
        d.GraphButton = app.GraphButton.get();
        d.Lock = &app.Lavoro.Lock();
        d.Host = &host_;
        d.Presenter = &presenter_;
        d.MinimoMsFrame = 0;
        d.Immagini = std::move(immagini);
        d.CreaCanvas = [] { return std::make_unique<RecordingCanvas>(); };
        CollegaDisegno(d, app, prova.S);
        app.ViewPorta->ImpostaDimensioniClient(larghezza, altezza);
        draw_ = std::make_unique<TDraw>(std::move(d));
    }

    // One frame; false when the frame was not drawn.
    bool Frame() { return draw_->Passo(stop_.get_token()); }
    TDraw& Draw() { return *draw_; }
    RecordingCanvas& Canvas() { return dynamic_cast<RecordingCanvas&>(draw_->VG()); }

private:
    FramePresenter presenter_;
    HostSenzaFinestra host_;
    std::stop_source stop_;
    std::unique_ptr<TDraw> draw_;
};

} // namespace velkor::test
