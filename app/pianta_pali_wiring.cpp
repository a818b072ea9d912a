/*
 * Registers the pile driver controller as one step of the program's life and passes its tilts on
 * to the machine geometry. The step's creation fills a set of callbacks that read the tool,
 * receiver, job and target afresh at each call, then publishes the manager in the device set. The
 * later callbacks accept a manager that was not made. The callbacks hold the program state and the
 * services by reference, so both must outlive the step.
 */
#include "app/pianta_pali_wiring.h"

#include <string>
#include <utility>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/dispositivo_in_uso.h"
#include "core/log_errori.h"
#include "core/messaggio_inquadrato.h"
#include "core/stringhe.h"
#include "core/suoni.h"
#include "guidance/bersaglio_pali.h"
#include "piledriver/pianta_pali.h"
#include "positioning/geometria_macchina.h"
#include "positioning/trasporto_dispositivi.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"

namespace velkor {

namespace {

ContestoEdizione edizione(const TApp& a)
{
    ContestoEdizione ctx;
    ctx.Lettera = a.Programma.VKLettera;
    ctx.Modalita = a.Programma.VKModalita;
    return ctx;
}

// Is the configuration `nome` ("ZANTREL PALI") fitted on the current tool:
// offered for its implement and standing in one of its device slots.
bool configurazioneMontata(TApp& a, std::string_view nome)
{
    // `nome` must arrive in upper case and trimmed, since just the catalogue entry is normalised:
    // an entry "Zantrel Pali" matches "ZANTREL PALI", while a lower-case `nome` would match
    // nothing. The first match decides, and the slot test receives the entry in the catalogue's
    // own spelling.
    if (!a.Attrezzo)
        return false;
    const auto tool = a.Attrezzo->Corrente();
    if (!tool)
        return false;
    const ContestoEdizione ctx = edizione(a);
    for (const std::string& voce : OttieniDispAttrezzature(ctx, tool->Attrezzatura, {kCatPiantaPali}))
        if (Upper(TRIMALL(voce)) == nome)
            return DispositivoMontato(*a.Attrezzo, ctx, LatoDispositivo::Attrezzo, kCatPiantaPali, voce);
    return false;
}

// Gathers the target and the work point's offsets for one controller cycle. Without a receiver the
// default BersaglioCiclo goes back.
BersaglioCiclo bersaglioProgramma(TApp& a, const ServiziProgramma& s)
{
    BersaglioCiclo b;
    if (!a.Strumento)
        return b;
    const GnssSnapshot g = a.Strumento->Snapshot();
    const bool suAttrezzo = PosizioneSuAttrezzo(ContestoGeometriaProgramma(a, s));
    const BersaglioPalo palo = a.Programma.Bersaglio_ABPPali.get();
    // The job reading stays in scope until the return, so the pointer given to the offset
    // calculation is good for the whole call. It is null when no job is open.
    auto lettura = a.Lavoro.Leggi();
    const OffsetPalo o = VKPiantaPaliDistanzaPuntoCerchio(a.Programma, lettura.get(), g, suAttrezzo);
    b.LavoroAperto = static_cast<bool>(lettura);
    // The target of a job, or the operator's test point without one.
    b.Valido = palo.Valido && (b.LavoroAperto || palo.Prova);
    // The offsets are filled in even when Valido is false, so a reader has to test Valido first.
    // For example, a valid target with no job open and Prova false gives Valido false with N, X
    // and Y still set.
    b.N = o.N;
    b.X = o.X;
    b.Y = o.Y;
    b.BX = o.BX;
    b.BY = o.BY;
    return b;
}

} // namespace

void RegistraPiantaPali(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "PiantaPali";
    p.Posto = PassoCreazione::PiantaPaliGen;
    p.Crea = [&s](TApp& a) {
        // With the tool list or the receiver absent, nothing is made and s.PiantaPali stays null.
        // The start, stop and command callbacks test for that.
        if (!a.Attrezzo || !a.Strumento)
            return;
        TPiantaPali::Dipendenze d;
        d.Porte = &PorteUsate();
        d.Lan = &SchedeLan();
        // This pointer is taken once, here: the VG50 handler has to exist before this step and
        // must outlive the manager.
        d.GestIncl = s.Inclinometri.GestIncl.get();
        // The settings are copied from the current tool at each call, so a change of tool is seen
        // at the next read. No current tool gives nullopt.
        d.Settaggi = [&a]() -> std::optional<TPiantaPaliDev> {
            const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
            if (!t)
                return std::nullopt;
            return t->PiantaPaliDev;
        };
        d.Dispositivi = [&a] {
            const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
            // Without a tool the four device names are empty strings.
            return t ? t->DevAttrezzatura : std::array<std::string, 4>{};
        };
        d.Montato = [&a](std::string_view nome) { return configurazioneMontata(a, nome); };
        d.FileMappa = [&a] { return a.Programma.DirDrv / "PIANTAPALI.INF"; };
        d.Orologio = &platform::systemClock();
        d.OraDelGiorno = [] { return OraDelGiornoMs(); };
        d.Bersaglio = [&a, &s] { return bersaglioProgramma(a, s); };
        d.Velocita = [&a] { return a.Strumento ? a.Strumento->Snapshot().StatoGPS.Speed : 0.0; };
        d.Inclinazioni = [&a, &s] {
            InclinazioniCiclo i;
            // The context is built before the receiver's records are entered, and both tilt
            // calculations below run on the same records.
            const ContestoGeometria c = ContestoGeometriaProgramma(a, s);
            a.Strumento->Leggi([&](const GnssRecords& r) {
                double x = 0, y = 0;
                int okX = 0, okY = 0;
                VKInclinazioniToolAsseXY(c, r, x, y, okX, okY);
                // The tool's pair is saved before the next call, which writes the tractor's values
                // into the same x and y.
                i.ToolX = x;
                i.ToolY = y;
                // TracX keeps its default unless the tractor calculation reports success.
                if (VKInclinazioniTracAsseXY(c, r, x, y, okX, okY))
                    i.TracX = x;
            });
            return i;
        };
        d.DoppioGps = [&a, &s] {
            DoppioGpsCiclo g;
            const ContestoGeometria c = ContestoGeometriaProgramma(a, s);
            a.Strumento->Leggi([&](const GnssRecords& r) {
                g.Dislivello = DoppioGPSDislivello(c, r);
                g.DistDX = DoppioGPSDistDX(c, r);
            });
            return g;
        };
        // The Industry 4.0 piston board's flags, while it runs and keeps
        // them; else the planter's own sensor is read.
        d.SchedaPistone = []() -> std::optional<FlagsPistone> {
            const auto sd = serviziDispositivi();
            if (!sd || !ThreadAttivo(sd->IndSchedaPistoneGen))
                return std::nullopt;
            // The slot holds the general device type. An occupant without the piston board
            // interface gives a null cast, and so the same nullopt as a stopped board.
            const auto* f = dynamic_cast<const SchedaPistoneIndustria40*>(sd->IndSchedaPistoneGen.get());
            return f ? f->FlagsPistone() : std::nullopt;
        };
        d.Suona = [](int n) { VKSuona(n); };
        d.Annota = [](const std::string& t) { VKSalvaLOGErrori(t); };
        s.PiantaPali = std::make_shared<TPiantaPali>(std::move(d));
        std::shared_ptr<TPiantaPaliGen> gen = s.PiantaPali;
        // Published once fully built. The set shares ownership with s.PiantaPali, so the manager
        // lives until the last holder lets go.
        s.Dispositivi.Modifica([gen](ServiziDispositivi& sd) { sd.PiantaPaliGen = gen; });
        s.DispositiviComandi.PiantaPaliInverti = [&s](int quale) {
            // The manager is looked up when the command arrives, so one that comes after the
            // release does nothing.
            if (s.PiantaPali)
                s.PiantaPali->PiantaPaliInvertiAutomatico(quale);
        };
    };
    p.Ordine = OrdineAvvio::PiantaPali;
    p.Avvia = [&s](TApp&) {
        if (s.PiantaPali)
            s.PiantaPali->AttivaThread();
    };
    p.SegnalaArresto = [&s](TApp&) {
        if (s.PiantaPali)
            s.PiantaPali->SegnalaArresto();
    };
    p.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        // No manager counts as already stopped, so the exit does not wait for it.
        return !s.PiantaPali || s.PiantaPali->AttendiArresto(scadenza);
    };
    p.Libera = [&s](TApp&) {
        // Undone from the outside in: first the command, then the published slot, and the step's
        // own reference last.
        s.DispositiviComandi.PiantaPaliInverti = {};
        s.Dispositivi.Modifica([](ServiziDispositivi& sd) { sd.PiantaPaliGen.reset(); });
        s.PiantaPali.reset();
    };
    r.Registra(std::move(p));
}

void ContestoPiantaPali(ContestoGeometria& c, const ServiziProgramma& s)
{
    const TPiantaPali* g = s.PiantaPali.get();
    // With no running controller the context keeps the values the caller put in it.
    if (!g || !g->ThreadAttivo())
        return;
    // One copy of the state feeds all the fields below, so the angles and their flags belong to
    // the same reading.
    const StatoControllorePali st = g->Stato();
    c.PiantaPaliThreadAttivo = true;
    c.PiantaPaliModDueAntenne = st.Cfg.ModDueAntenne;
    // Without the bubble's tilt the two flags above are still set, but the tilt pairs stay as they
    // were.
    if (!st.InclinazioneBolla)
        return;
    c.PiantaPaliTool.Attiva = true;
    // Each axis carries its use flag, its degrees and its OK flag together. The degrees are passed
    // on even when the OK flag is false, so the flag has to be read with them.
    c.PiantaPaliTool.X = {st.UsaInclinDXIncl, st.GradiDX, st.InclinOKDX};
    c.PiantaPaliTool.Y = {st.UsaInclinDYIncl, st.GradiDY, st.InclinOKDY};
    // The tractor's pair needs both the bubble's tilt and the two-inclinometer setting.
    if (st.Cfg.ModDueInclin) {
        c.PiantaPaliTrac.Attiva = true;
        c.PiantaPaliTrac.X = {st.UsaInclinTracDXIncl, st.GradiTracDX, st.InclinOKTracDX};
        c.PiantaPaliTrac.Y = {st.UsaInclinTracDYIncl, st.GradiTracDY, st.InclinOKTracDY};
    }
}

} // namespace velkor
