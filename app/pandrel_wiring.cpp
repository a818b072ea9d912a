#include "app/pandrel_wiring.h"

#include <memory>
#include <utility>

#include "app/fin_pandrel.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/dispositivo_in_uso.h"
#include "core/inizializza.h"
#include "core/servizi_dispositivi.h"
#include "core/traduzioni.h"
#include "core/view_porta.h"
#include "devices/pandrel.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {
// Named: the shell is compiled as one unit in the sanitizer builds.
namespace pandrel_wiring {

constexpr std::string_view kNomePandrel = "Semina Parcellare";

std::shared_ptr<TDspPandrelGen> pandrelAttivo()
{
    const auto d = serviziDispositivi();
    if (!d || !ThreadAttivo(d->DspPandrelGen))
        return nullptr;
    return d->DspPandrelGen;
}

} // namespace pandrel_wiring

using namespace pandrel_wiring;

void RegistraPandrel(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "SeminatriceParcelle";
    p.Posto = PassoCreazione::DispositiviSeriali;
    p.Crea = [&s](TApp& a) {
        TDspPandrel::Dipendenze d;
        d.Lavoro = &a.Lavoro;
        d.Gnss = a.Strumento.get();
        d.Elementi = a.ViewPorta ? &a.ViewPorta->VKElGr : nullptr;
        d.Lan = &SchedeLan();
        TAttrezzo* attrezzo = a.Attrezzo.get();
        d.Impostazioni = [attrezzo]() -> std::optional<TDspPandrelDev> {
            if (attrezzo == nullptr)
                return std::nullopt;
            const auto t = attrezzo->Corrente();
            if (!t)
                return std::nullopt;
            return t->DspPandrelDev;
        };
        d.Montato = [&a] {
            if (!a.Attrezzo)
                return false;
            ContestoEdizione ctx;
            ctx.Lettera = a.Programma.VKLettera;
            ctx.Modalita = a.Programma.VKModalita;
            return DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCatDispositivi1, kNomePandrel);
        };
        d.IntervalRecord = &a.Settings.IntervalRecord;
        ValoreAttrezzo posizione = s.Attrezzo.PosizioneAttrezzo;
        d.PosizioneAttrezzo = [posizione] { return static_cast<bool>(posizione); };
        TViewPorta* vista = a.ViewPorta.get();
        d.Avviso = [vista](const std::string&) {
            if (vista)
                vista->FlashMsg(Trad_Fai("StrPandrelImpulsoFallito"), 0, 3);
        };
        auto seminatrice = std::make_shared<TDspPandrel>(std::move(d));
        s.Dispositivi.Modifica([seminatrice](ServiziDispositivi& sd) { sd.DspPandrelGen = seminatrice; });
        s.DispositiviComandi.Seminatrice = [] {
            const auto d = serviziDispositivi();
            if (!d || !ThreadAttivo(d->DspPandrelGen))
                return;
            if (auto* p = dynamic_cast<TDspPandrel*>(d->DspPandrelGen.get()))
                p->Commuta();
        };
        s.AltriModi.PandrelRicalcola = [](bool anteprima) {
            if (const auto p = pandrelAttivo())
                p->RicalcolaFile(anteprima);
        };
        // The tool window's device button: the seeder's settings while it
        // runs (a new address takes a restart: it is read at the start).
        s.Famiglie.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::Pandrel,
                                          [&a, seminatrice](QWidget* parent) {
            if (!a.Attrezzo || !seminatrice->ThreadAttivo())
                return;
            F_SetDspPandrel(
                *a.Attrezzo,
                [seminatrice] {
                    seminatrice->DisattThread();
                    seminatrice->AttivaThread();
                },
                parent);
        });
    };
    p.Libera = [&s](TApp&) {
        s.Famiglie.RegistraFinestraGruppo(FinestraDispositivo::Dispositivi1, posto_finestra::Pandrel, {});
        s.AltriModi.PandrelRicalcola = {};
        s.DispositiviComandi.Seminatrice = {};
        s.Dispositivi.Modifica([](ServiziDispositivi& sd) { sd.DspPandrelGen.reset(); });
    };
    r.Registra(std::move(p));
}

std::optional<std::vector<std::string>> ProgettoPandrelProgramma()
{
    if (const auto p = pandrelAttivo())
        return p->SalvaProgetto();
    return std::nullopt;
}

void CaricaProgettoPandrelProgramma(std::string_view voce, std::string_view valore)
{
    if (const auto p = pandrelAttivo())
        p->CaricaProgetto(voce, valore);
}

bool PandrelAttivoProgramma() { return pandrelAttivo() != nullptr; }

std::string TestoInfoPandrel()
{
    const auto p = pandrelAttivo();
    if (!p)
        return {};
    std::string t;
    if (const int n = p->SegmentiLavorati(); n != 0)
        t = std::to_string(n);
    return t + " - " + p->TrattoreSuBlocco() + " " + std::to_string(p->TrattoreSuParcella());
}

void Trad_LoadPandrel(Traduzioni& t)
{
    t.Trad_AddVoice("StrPandrelImpulsoFallito", "Plot seeder: the relay board did not take the pulse");
    t.Trad_AddVoice("StrPandrelAnnulla", "Cancel");
    t.Trad_AddVoice("StrPandrelSalva", "Save");
}

} // namespace velkor
