/*
 * Builds the implement profiles, publishes them together in the device set and gives the rest of
 * the program small functions to reach them. Each profile gets its own bundle of callbacks for the
 * tool, clock, position and job, so it reads current data without knowing the program's objects.
 * The access functions look in the published set at each call and give null, false or an empty
 * result when the profile is not there. The points per kilo are kept in the current tool's data,
 * not in the profile. The board layer and the automatic part must exist before creation and be
 * freed after the profiles.
 */
#include "app/profili_industria40_wiring.h"

#include <memory>
#include <string>
#include <utility>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/dispositivo_in_uso.h"
#include "core/gruppi_dispositivi.h"
#include "core/inizializza.h"
#include "core/log_errori.h"
#include "core/messaggio_inquadrato.h"
#include "core/program_state.h"
#include "core/servizi_dispositivi.h"
#include "core/view_porta.h"
#include "devices/dsp_vendemmiatrice.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
#include "devices/profili_industria40.h"
#include "guidance/salva_punto.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {
namespace {

// `lato` decides which device slots the Montato callback searches: the tractor's for the tractor
// box, the implement's for the other profiles.
DipendenzeProfilo40 dipendenzeProfilo40(TApp& a, ServiziProgramma& s, LatoDispositivo lato)
{
    DipendenzeProfilo40 d;
    d.Ind = s.Industria40.get();
    d.Montato = [&a, lato](std::string_view nome) {
        if (!a.Attrezzo)
            return false;
        ContestoEdizione ctx;
        ctx.Lettera = a.Programma.VKLettera;
        ctx.Modalita = a.Programma.VKModalita;
        return DispositivoMontato(*a.Attrezzo, ctx, lato, kCatIndustria40, nome);
    };
    // The tool list's pointer is taken once, unlike in Montato, which looks at a.Attrezzo at each
    // call. The list must therefore be made before the profiles and outlive them; if it is null
    // here, this callback returns nullptr from then on.
    TAttrezzo* attrezzo = a.Attrezzo.get();
    d.Attrezzo = [attrezzo]() -> std::shared_ptr<const TDatiAttrezzo> {
        return attrezzo ? attrezzo->Corrente() : nullptr;
    };
    d.OraDelGiorno = [] { return OraDelGiornoMs(); };
    d.Posizione = [&a] {
        PosizioneProfilo p;
        if (!a.Strumento)
            return p;
        // One snapshot supplies the coordinates, the speed and both directions, so they describe
        // the same moment.
        const GnssSnapshot g = a.Strumento->Snapshot();
        p.Est = g.StatoGPS.EstLav;
        p.Nord = g.StatoGPS.NordLav;
        p.DirezGon = g.StatoGPS.Direz;
        p.Speed = g.StatoGPS.Speed;
        p.Dir = DirezioneCorrenteProgramma(a, g);
        return p;
    };
    LavoroCorrente& lavoro = a.Lavoro;
    d.Lavoro = [&lavoro] {
        LavoroProfilo w;
        // The job reading is held while the fields are filled, so they all come from the same job.
        // With no job open the default LavoroProfilo goes back, and Aperto is set only past that
        // test.
        const auto l = lavoro.Leggi();
        if (!l)
            return w;
        w.Aperto = true;
        w.InPausa = l->InPausa;
        w.FaseLavorazione = FaseLavorazione(l.get());
        w.Agganciato = l->Agganciato;
        w.Nome = l->Nome;
        return w;
    };
    // This address points inside the view port, which must exist by now and outlive the profiles.
    // Without a view port the profiles get null.
    d.Oggetti = a.ViewPorta ? &a.ViewPorta->VKElGr : nullptr;
    return d;
}

// The member pointer chooses the slot and T the type expected in it; an empty slot or another type
// gives nullptr. The raw pointer holds no ownership, so it must not be kept past
// LiberaProfiliIndustria40.
template <class T>
T* profiloPubblicato40(std::shared_ptr<DispositivoGen> ServiziDispositivi::*slot)
{
    const auto d = serviziDispositivi();
    return d ? dynamic_cast<T*>(((*d).*slot).get()) : nullptr;
}

} // namespace

void CreaProfiliIndustria40(TApp& a, ServiziProgramma& s)
{
    auto box = std::make_shared<TIndBoxTrattore40>(dipendenzeProfilo40(a, s, LatoDispositivo::Trattore));
    auto pistone = std::make_shared<TIndSchedaPistone>(dipendenzeProfilo40(a, s, LatoDispositivo::Attrezzo));
    auto fresa = std::make_shared<TIndFresa>(dipendenzeProfilo40(a, s, LatoDispositivo::Attrezzo));

    TIndPiantatrice::Extra pe;
    pe.Auto = s.Industria40Auto.get();
    ProgramState& p = a.Programma;
    // The folder is read at each call, so a change of DirLavori after creation is seen.
    pe.DirLavori = [&p] { return p.DirLavori; };
    pe.Annota = [](const std::string& t) { VKSalvaLOGErrori(t); };
    auto piantatrice = std::make_shared<TIndPiantatrice>(dipendenzeProfilo40(a, s, LatoDispositivo::Attrezzo), std::move(pe));

    TIndRaccogliFrutta::Extra fe;
    // Loaded at each call too, because the least point spacing can be recalculated while the
    // program runs.
    fe.PrecPtDistMin = [] { return PrecPtDistMin().load(); };
    auto frutta = std::make_shared<TIndRaccogliFrutta>(dipendenzeProfilo40(a, s, LatoDispositivo::Attrezzo), std::move(fe));

    auto pressa = std::make_shared<TIndRotopressa>(dipendenzeProfilo40(a, s, LatoDispositivo::Attrezzo));

    TIndVendemmiatrice::Extra ve;
    // The bin laser is read straight from the published set: its largest
    // volume of the side, taken in one exchange, while it runs.
    ve.PrendiVolMax = [](bool destro) -> std::optional<double> {
        const auto d = serviziDispositivi();
        // nullopt means that no laser is running, which the harvester profile can tell apart from
        // a volume of 0.
        if (!d || !ThreadAttivo(d->DspVendemmiatriceGen))
            return std::nullopt;
        auto* laser = dynamic_cast<TDspVendemmiatrice*>(d->DspVendemmiatriceGen.get());
        if (!laser)
            return std::nullopt;
        return laser->PrendiVolMax(destro);
    };
    auto vendemmia = std::make_shared<TIndVendemmiatrice>(dipendenzeProfilo40(a, s, LatoDispositivo::Attrezzo), std::move(ve));

    // All the slots are filled in one change of the set. The lambda copies the shared pointers,
    // and once this function returns the slots are what keeps the profiles alive.
    s.Dispositivi.Modifica([=](ServiziDispositivi& sd) {
        sd.IndBoxTrattore40Gen = box;
        sd.IndSchedaPistoneGen = pistone;
        sd.IndFresaGen = fresa;
        sd.IndPiantatriceGen = piantatrice;
        sd.IndRaccogliFruttaGen = frutta;
        sd.IndRotopressaGen = pressa;
        sd.IndVendemmiatriceGen = vendemmia;
    });
}

// Resetting a slot that is already empty does nothing, so this can run even if the profiles were
// never made.
void LiberaProfiliIndustria40(ServiziProgramma& s)
{
    // The workers have ended at the exit's stop; one that missed its
    // deadline is joined when its profile goes, before the layer it reads.
    s.Dispositivi.Modifica([](ServiziDispositivi& sd) {
        sd.IndBoxTrattore40Gen.reset();
        sd.IndSchedaPistoneGen.reset();
        sd.IndFresaGen.reset();
        sd.IndPiantatriceGen.reset();
        sd.IndRaccogliFruttaGen.reset();
        sd.IndRotopressaGen.reset();
        sd.IndVendemmiatriceGen.reset();
    });
}

// A stopped profile is still found here, because only its presence in the slot and its type are
// tested. Whether it runs is a separate question, answered by RaccogliFruttaAttivaProgramma.
TIndRaccogliFrutta* RaccogliFruttaProgramma()
{
    const auto d = serviziDispositivi();
    return d ? dynamic_cast<TIndRaccogliFrutta*>(d->IndRaccogliFruttaGen.get()) : nullptr;
}

TIndPiantatrice* PiantatriceProgramma() { return profiloPubblicato40<TIndPiantatrice>(&ServiziDispositivi::IndPiantatriceGen); }
TIndRotopressa* RotopressaProgramma() { return profiloPubblicato40<TIndRotopressa>(&ServiziDispositivi::IndRotopressaGen); }

bool PiantatriceAttivaProgramma()
{
    const auto d = serviziDispositivi();
    return d && ThreadAttivo(d->IndPiantatriceGen);
}

bool RaccogliFruttaAttivaProgramma()
{
    const auto d = serviziDispositivi();
    return d && ThreadAttivo(d->IndRaccogliFruttaGen);
}

void RichiediPuntiSuKiliProgramma()
{
    // With no fruit picker published the request is dropped, not kept for later.
    if (TIndRaccogliFrutta* f = RaccogliFruttaProgramma())
        f->RichiediFinestraPuntiSuKili();
}

bool PrendiRichiestaPuntiSuKiliProgramma()
{
    TIndRaccogliFrutta* f = RaccogliFruttaProgramma();
    // The null test comes first, so without a profile the answer is simply false.
    return f && f->PrendiRichiestaPuntiSuKili();
}

double LeggiPuntiSuKiliProgramma(TApp& a)
{
    if (a.Attrezzo)
        if (const auto t = a.Attrezzo->Corrente())
            return t->IndRaccogliFruttaDev.PuntiSuKili;
    // Without a current tool the value comes from a default-made settings record, so the default
    // is written in one place only.
    return TIndRaccogliFruttaDev{}.PuntiSuKili;
}

void ScriviPuntiSuKiliProgramma(TApp& a, double v)
{
    // The value goes into the current tool as given, with no limits applied here. With a tool in
    // use, writing 12.5 makes LeggiPuntiSuKiliProgramma return 12.5; without one nothing is
    // stored.
    if (a.Attrezzo)
        a.Attrezzo->ModificaCorrente([v](TDatiAttrezzo& t) { t.IndRaccogliFruttaDev.PuntiSuKili = v; });
}

std::optional<CelleRaccogliFrutta> CelleRaccogliFruttaProgramma()
{
    const auto d = serviziDispositivi();
    // A stopped fruit picker gives nullopt, so its last cart figures are not shown as current.
    if (!d || !ThreadAttivo(d->IndRaccogliFruttaGen))
        return std::nullopt;
    // The cast uses the set already tested above. Going through RaccogliFruttaProgramma would read
    // the published set again and could find a different profile.
    auto* f = dynamic_cast<TIndRaccogliFrutta*>(d->IndRaccogliFruttaGen.get());
    if (!f)
        return std::nullopt;
    return f->Celle();
}

} // namespace velkor
