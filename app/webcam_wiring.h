// The webcam view in the program: made at its place of the creation order
// ([Webcam] Abilitato read; the cameras of Qt Multimedia unless a test
// handed in its own), its one-second timer started with the other threads,
// the cameras stopped at exit, the switch written back. Touches reach it
// through ShellHooks::Webcam (Inoltro), code 1111 through the device
// commands, the map draws its pictures through the webcam slots.
#pragma once

#include <memory>
#include <utility>

#include "core/inizializza.h"
#include "devices/webcam.h"

namespace velkor {

struct ServiziProgramma;
struct TLivelliDisegno;
class Traduzioni;

// Forwards the touches to the view once it exists (the shell's hooks are
// set before the start-up makes it).
class InoltroWebcam final : public WebcamShell {
public:
    TWebcam* Webcam = nullptr;
    int Fase() const override { return Webcam ? Webcam->Fase() : 0; }
    void ImpostaFase(int fase) override
    {
        if (Webcam)
            Webcam->ImpostaFase(fase);
    }
    void ImpostaCamera(int indice) override
    {
        if (Webcam)
            Webcam->ImpostaCamera(indice);
    }
    std::pair<TRect, TRect> Anteprime() const override
    {
        return Webcam ? Webcam->Anteprime() : std::pair<TRect, TRect>{};
    }
};

struct ServiziWebcam {
    // The capture devices; empty: Qt Multimedia's (set by a test before
    // the start-up).
    std::shared_ptr<SorgenteCamere> Sorgente;
    std::unique_ptr<TWebcam> Webcam;
    InoltroWebcam Inoltro;
};

// The view's switch (settings row "WEBCAM") and its phase as the map shows
// it (0 while switched off).
bool WebcamAbilitata(const ServiziProgramma& s);
void AbilitaWebcam(ServiziProgramma& s, bool si);
int FaseWebcamProgramma(const ServiziProgramma& s);
// Code 1111.
void RichiediWebcam(ServiziProgramma& s);
// The map's webcam slots.
void CollegaDisegnoWebcam(TLivelliDisegno& l, ServiziProgramma& s);

// The view's message on the map.
void Trad_LoadWebcam(Traduzioni& t);

// The step "WebCam".
void RegistraWebcam(RegistroSistema& r, ServiziProgramma& s);

} // namespace velkor
