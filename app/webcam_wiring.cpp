#include "app/webcam_wiring.h"

#include "app/servizi_programma.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/program_state.h"
#include "core/traduzioni.h"
#include "core/view_porta.h"
#include "devices/qt/webcam_qt.h"
#include "display/draw_thread.h"

namespace velkor {
namespace {

constexpr std::string_view kSezioneWebcam = "Webcam";

void disegnaSlot(TDraw& t, TWebcam& w, int slot)
{
    const auto q = w.Prendi(slot);
    if (!q || !q->Immagine || !t.Attacca())
        return;
    const FotogrammaWebcam& f = *q->Immagine;
    const ImageView v{f.Pixel.data(), f.Larghezza, f.Altezza, f.Larghezza * 4};
    t.VG().blendImage(v, q->Left, q->Top);
}

} // namespace

bool WebcamAbilitata(const ServiziProgramma& s)
{
    return s.Webcam.Webcam && s.Webcam.Webcam->Abilitato();
}

void AbilitaWebcam(ServiziProgramma& s, bool si)
{
    if (s.Webcam.Webcam)
        s.Webcam.Webcam->Abilitazione(si);
}

int FaseWebcamProgramma(const ServiziProgramma& s)
{
    return WebcamAbilitata(s) ? s.Webcam.Webcam->Fase() : 0;
}

void RichiediWebcam(ServiziProgramma& s)
{
    if (WebcamAbilitata(s))
        s.Webcam.Webcam->Richiedi();
}

void CollegaDisegnoWebcam(TLivelliDisegno& l, ServiziProgramma& s)
{
    l.FaseWebcam = [&s] { return FaseWebcamProgramma(s); };
    l.DisegnaWebCamPiccole = [&s](TDraw& t) {
        if (TWebcam* w = s.Webcam.Webcam.get())
            for (int i = 0; i < 2; ++i)
                disegnaSlot(t, *w, i);
    };
    l.DisegnaWebCamGrande = [&s](TDraw& t) {
        if (TWebcam* w = s.Webcam.Webcam.get())
            disegnaSlot(t, *w, w->SubFase());
    };
}

void Trad_LoadWebcam(Traduzioni& t)
{
    t.Trad_AddVoice("StrWebcamAssente", "Webcam: no camera found");
}

void RegistraWebcam(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema passo;
    passo.Nome = "WebCam";
    passo.Posto = PassoCreazione::WebCam;
    passo.Crea = [&s](TApp& a) {
        IniFile ini;
        ini.load(a.Programma.fileImpostazioni());
        const bool abilitato = ini.readBool(kSezioneWebcam, "Abilitato", false);
        if (!s.Webcam.Sorgente)
            s.Webcam.Sorgente = SorgenteCamereQt();
        TViewPorta* vp = a.ViewPorta.get();
        auto area = [vp]() -> std::pair<int, int> {
            if (!vp)
                return {0, 0};
            const auto p = vp->Pannelli();
            return {p->Pnl_Info.Area.Left, p->Pnl_Buttons.Area.Top};
        };
        s.Webcam.Webcam = std::make_unique<TWebcam>(s.Webcam.Sorgente, std::move(area), abilitato);
        // The view button with no camera plugged in says so on the map.
        s.Webcam.Webcam->NessunaCamera = [vp] {
            if (vp)
                vp->FlashMsg(Trad_Fai("StrWebcamAssente"), 0, 3);
        };
        s.Webcam.Inoltro.Webcam = s.Webcam.Webcam.get();
        s.DispositiviComandi.Webcam = [&s] { RichiediWebcam(s); };
    };
    passo.Ordine = OrdineAvvio::Webcam;
    passo.Avvia = [&s](TApp&) {
        if (s.Webcam.Webcam)
            s.Webcam.Webcam->Avvia();
    };
    passo.SegnalaArresto = [&s](TApp&) {
        if (s.Webcam.Webcam)
            s.Webcam.Webcam->SegnalaArresto();
    };
    passo.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        return !s.Webcam.Webcam || s.Webcam.Webcam->AttendiArresto(scadenza);
    };
    passo.Libera = [&s](TApp& a) {
        if (s.Webcam.Webcam) {
            const bool abilitato = s.Webcam.Webcam->Abilitato();
            if (!IniFile::update(a.Programma.fileImpostazioni(),
                                 [abilitato](IniFile& ini) { ini.writeBool(kSezioneWebcam, "Abilitato", abilitato); }))
                VKSalvaLOGErrori("The webcam switch could not be written to the settings");
        }
        s.DispositiviComandi.Webcam = {};
        s.Webcam.Inoltro.Webcam = nullptr;
        s.Webcam.Webcam.reset();
    };
    r.Registra(std::move(passo));
}

} // namespace velkor
