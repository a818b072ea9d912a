/*
 * Turns one button code into its action. A call first takes up a finished folder choice, then
 * drops job codes while no job is open, then goes to the switch of its button set. The cases copy
 * what they need from the job under a short shared or exclusive hold and let it go before calling
 * helpers that may take the job themselves. Service pointers left null fall back to static default
 * objects, so the cases call them without testing. Two things outlast a call: the pending folder
 * answer and the map scene hold, which one code takes and another gives back.
 */
#include "guidance/comandi.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/suoni.h"
#include "core/titolo_tastiera.h"
#include "core/valori_derivati.h"
#include "guidance/barra_offset_ab.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

namespace {

constexpr int kClick = 101;
constexpr int kAvviso = 200;
// Both ends belong to the range. The section number is the code minus 2100, so 2101 gives section
// 1 and 2500 gives section 400; a new graphic code must stay outside these values or it is taken
// for a section.
constexpr int kCodiceSezionePrima = 2101;
constexpr int kCodiceSezioneUltima = 2500;

// The defaults are function-local statics: built at first use, alive until the program ends and
// shared by the Comandi objects that lack the service, so the returned reference stays good for as
// long as a caller can need it.
ServiziPagine& paginePredefinite()
{
    static ServiziPagine s;
    return s;
}
ServiziLavori& lavoriPredefiniti()
{
    static ServiziLavori s;
    return s;
}
ServiziAltriModi& altriPredefiniti()
{
    static ServiziAltriModi s;
    return s;
}
ServiziDispositiviComandi& dispositiviPredefiniti()
{
    static ServiziDispositiviComandi s;
    return s;
}
NessunControlloSezioni& sezioniPredefinite()
{
    static NessunControlloSezioni s;
    return s;
}

// Modes whose passes are curved: the straight offset bar must never re-lay
// them.
bool modoCurvo(int modo) { return modo == 2 || modo == 12; }
// Modes 6 and 8 go through the same pile services, so the two numbers are tested together here.
bool modoPali(int modo) { return modo == 6 || modo == 8; }

} // namespace

// Values outside 1 to 4 also restart at 1, so the result stays in that range whatever the service
// reports: 3 gives 4, 4 gives 1, 0 gives 1, 9 gives 1.
int ProssimaVelocitaDemo(int v) { return v >= 4 || v < 1 ? 1 : v + 1; }

// This list is also what lets several cases use d_.Lavoro without a null test: Esegui stops the
// code earlier, because modoLavoro gives -1 without a job holder. A new case that relies on the
// job must be added here or test for itself, as 2601 and 5101 do.
bool CodiceRichiedeLavoro(InsiemeBottoni insieme, std::int32_t codice)
{
    switch (insieme) {
    case InsiemeBottoni::Buttons:
        return (codice >= 11 && codice <= 73) || (codice >= 201 && codice <= 219) || codice == 402;
    case InsiemeBottoni::BtnsGraf:
        return codice == 1108 || codice == 1110;
    case InsiemeBottoni::BtnsInfo:
        return false;
    }
    // Reached only by a value outside the enumeration; it then counts as a code that needs no job.
    return false;
}

Comandi::Comandi(DipendenzeComandi d) : d_(std::move(d)) {}

Comandi::~Comandi() = default;

// The choice between the given service and the default is made at the call, from the pointer in
// d_, so nothing has to be set up in the constructor.
ServiziPagine& Comandi::pagine() const { return d_.Pagine ? *d_.Pagine : paginePredefinite(); }
ServiziLavori& Comandi::lavori() const { return d_.Lavori ? *d_.Lavori : lavoriPredefiniti(); }
ServiziAltriModi& Comandi::altri() const { return d_.AltriModi ? *d_.AltriModi : altriPredefiniti(); }
ServiziDispositiviComandi& Comandi::dispositivi() const
{
    return d_.Dispositivi ? *d_.Dispositivi : dispositiviPredefiniti();
}
ServiziSezioni& Comandi::sezioni() const { return d_.Sezioni ? *d_.Sezioni : sezioniPredefinite(); }

// A given Suona replaces VKSuona altogether; the two are never both played.
void Comandi::suona(int c) const
{
    if (d_.Suona)
        d_.Suona(c);
    else
        VKSuona(c);
}

void Comandi::click() const { suona(kClick); }

// Returns a copy, so one action works on a single consistent set of values even if new GNSS data
// arrives meanwhile. Without a GnssState the copy holds the record's default values.
GnssSnapshot Comandi::snapshot() const { return d_.Gnss ? d_.Gnss->Snapshot() : GnssSnapshot{}; }

// The shared hold ends on return, so the number is a copy and promises nothing about the job
// afterwards. Callers that go on to use the job take it again and test it again.
int Comandi::modoLavoro() const
{
    if (!d_.Lavoro)
        return -1;
    auto l = d_.Lavoro->Leggi();
    return l ? l->Modalita : -1;
}

// Prepares the screen for a full page: the full pane is enabled and both bars are taken away.
// pannelliMappa is the way back, but it restores just the lower bar; an offset bar that was open
// stays closed.
void Comandi::pannelliInteri()
{
    if (!d_.Vista)
        return;
    VKAbilitaRiquadroIntero(*d_.Vista);
    VKTogliBarraOffset(*d_.Vista);
    VKTogliBarraSottostante(*d_.Vista);
}

void Comandi::pannelliMappa()
{
    if (!d_.Vista)
        return;
    VKTogliRiquadroIntero(*d_.Vista);
    // The lower bar is built from the devices active at this moment; without the callback a
    // default record stands in for them.
    VKAbilitaBarraSottostante(*d_.Vista, d_.DispositiviAttivi ? d_.DispositiviAttivi() : TDispositiviAttivi{});
}

// True implies that Vista is set, which is why callers dereference it right after a positive
// answer.
bool Comandi::barraOffsetVisibile() const { return d_.Vista && d_.Vista->Disposizione().OffSet; }

void Comandi::RisposteFinestre()
{
    // An empty future may not be waited on, so valid() is tested first. The wait of zero seconds
    // merely asks whether the answer is there and never blocks the computation thread.
    if (!cartellaDxf_.valid() || cartellaDxf_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::optional<std::filesystem::path> cartella;
    try {
        // get() empties the future, also when it throws. That makes valid() false again and so
        // allows code 169 to open the next window.
        cartella = cartellaDxf_.get();
    } catch (const std::exception&) {
        // The window queue closed (shut-down) or the window failed: no
        // folder chosen.
    }
    suona(kAvviso);
    // Called also when nothing was chosen or the window failed; the service then receives an empty
    // optional and must cope with it.
    lavori().AggiornaListaDxf(cartella);
}

void Comandi::Esegui(InsiemeBottoni insieme, std::int32_t codice, const CicloCalcoli& ciclo)
{
    RisposteFinestre();
    // A negative mode is the sign for no job. The test comes before the dispatch, so a refused
    // code changes no panel and plays no sound.
    if (CodiceRichiedeLavoro(insieme, codice) && modoLavoro() < 0)
        return;
    switch (insieme) {
    case InsiemeBottoni::Buttons:
        buttons(codice, ciclo);
        break;
    case InsiemeBottoni::BtnsGraf:
        btnsGraf(codice, ciclo);
        break;
    case InsiemeBottoni::BtnsInfo:
        btnsInfo(codice);
        break;
    }
}

// Ends the pass when one is hooked, otherwise asks for a manual hook. Any value of Agganciato
// other than 0 counts as hooked here, while fineLavoro looks for exactly 100.
void Comandi::agganciaOSgancia()
{
    if (!d_.Lavoro)
        return;
    int agganciato = 0;
    {
        // The flag is copied inside this block so that the shared hold is gone before the
        // callbacks run; a callback that writes the job would otherwise meet the hold of its own
        // caller.
        auto l = d_.Lavoro->Leggi();
        if (!l)
            return;
        agganciato = l->Agganciato;
    }
    if (agganciato != 0) {
        if (d_.TerminaFila)
            d_.TerminaFila();
    } else if (d_.AggancioManuale) {
        d_.AggancioManuale();
    }
}

// Switches the pause on or off with the same code. The job changes under one exclusive hold; the
// direction taken is remembered in `entra`, and map objects and sections follow after the hold has
// ended.
void Comandi::pausa()
{
    if (!d_.Lavoro)
        return;
    if (d_.Vista)
        VKTogliBarraOffset(*d_.Vista);
    const GnssSnapshot g = snapshot();
    const TStatoGPS& s = g.StatoGPS;
    bool entra = false;
    {
        auto w = d_.Lavoro->Scrivi();
        if (!w)
            return;
        w->InPausa = !w->InPausa;
        entra = w->InPausa;
        if (entra) {
            w->PausaX = s.EstLav;
            w->PausaY = s.NordLav;
            w->PausaDir = VKTrovaDirCorrente(g, d_.PosizioneAttrezzo);
            w->PausaLastX = s.EstLav;
            w->PausaLastY = s.NordLav;
            // The coordinate type must be saved before it is set to 0 further down, otherwise
            // leaving the pause would bring back 0 instead of the operator's setting. For example
            // 2 is saved, 0 is shown during the pause, and 2 returns at the second press.
            w->PausaLastTC = d_.Vista ? d_.Vista->TipoCoord.load() : 0;
        } else if (d_.Vista) {
            d_.Vista->TipoCoord.store(w->PausaLastTC);
        }
    }
    // Entering places two objects at the same point, a PauseTrace and a Pause labelled "P", and
    // forces the sections closed. Leaving asks for the removal of the PauseTrace type alone, and
    // this method does not open the sections again.
    if (entra) {
        if (d_.Vista) {
            d_.Vista->TipoCoord.store(0);
            d_.Vista->VKElGr.AddObj(tipo_ogg::PauseTrace, s.EstLav, s.NordLav, s.QuotaLav, s.Direz, 1, 1, 0,
                                    tipo_ogg::ColRosso, tipo_ogg::ColRosso, "");
            d_.Vista->VKElGr.AddObj(tipo_ogg::Pause, s.EstLav, s.NordLav, s.QuotaLav, s.Direz, 1, 1, 0,
                                    tipo_ogg::ColRosso, tipo_ogg::ColRosso, "P");
        }
        sezioni().ForzaChiusuraSezioni(true);
    } else if (d_.Vista) {
        d_.Vista->VKElGr.DelAllObjsByType(tipo_ogg::PauseTrace);
    }
}

// Lays the straight passes again with the current offset settings, as a preview or for good. The
// exclusive hold covers the whole calculation because it works directly on the job; callers must
// therefore have given up their own hold first.
void Comandi::ricalcolaAB(bool anteprima)
{
    if (!d_.Lavoro)
        return;
    const GnssSnapshot g = snapshot();
    EsitoOffsetAB esito = EsitoOffsetAB::Fatto;
    {
        auto w = d_.Lavoro->Scrivi();
        if (!w)
            return;
        ParametriOffsetAB p;
        // Without settings the calculation runs with offset 0 and 30 passes.
        p.OffSetLarg = d_.Imp ? d_.Imp->OffSetLarg.load() : 0.0;
        p.NFilePredette = d_.Imp ? d_.Imp->NFilePredette.load() : 30;
        p.PrecPtDistMin = PrecPtDistMin().load();
        // Segmento has to be known before the next line, which derives the extension of the passes
        // from it.
        p.Segmento = VKModalitaDXFAttiva(w.get());
        p.DimFileProlunga = DimFileProlunga(p.Segmento, false);
        p.EstLav = g.StatoGPS.EstLav;
        p.NordLav = g.StatoGPS.NordLav;
        esito = VKModPtABRicalcolaFile(*w, anteprima, p, d_.Vista ? &d_.Vista->VKElGr : nullptr);
    }
    // The outcome is kept in a local so that the message is shown after the job has been released.
    if (esito == EsitoOffsetAB::NessunaPassata && d_.Vista)
        d_.Vista->FlashMsg("Err", 0, 5);
}

// Sends a changed offset to the calculation of the job's mode. Modes 2 and 12 are left alone; a
// mode not named here, 4 and 7 included, ends in ricalcolaAB.
void Comandi::ricalcolaOffset(int modo, bool anteprima)
{
    if (modoCurvo(modo))
        return;
    if (modo == 3)
        altri().VKModDrittoContCreaFile(anteprima);
    else if (modoPali(modo))
        altri().VKModPiantaPaliRicalcolaFile(anteprima);
    else
        ricalcolaAB(anteprima);
}

// Code 204 means different things by mode. Modes 4 and 7 switch a state and open no bar; in the
// others a visible bar is closed, and a hidden one is opened with a starting offset and a preview.
void Comandi::barraOffset(int modo)
{
    if (modoCurvo(modo))
        return;
    if (modo == 4) {
        altri().VKModFreeContCommutaGuida();
        return;
    }
    if (modo == 7) {
        auto w = d_.Lavoro->Scrivi();
        // Changing the sign makes the press a toggle: 1 becomes -1 and the next press gives 1
        // again. A value of 0 stays 0.
        if (w)
            w->DXFStrade = -w->DXFStrade;
        return;
    }
    if (barraOffsetVisibile()) {
        VKTogliBarraOffset(*d_.Vista);
        return;
    }
    if (d_.Vista)
        VKAbilitaBarraOffset(*d_.Vista);
    if (modoPali(modo)) {
        // The pile modes start from offset 0. It is stored before the recalculation is asked for,
        // so that the preview can start from it and not from the value of an earlier use.
        if (d_.Imp)
            d_.Imp->OffSetLarg.store(0.0);
        altri().VKModPiantaPaliRicalcolaFile(true);
        return;
    }
    if (modo == 3) {
        altri().VKModDrittoContApriOffset();
        return;
    }
    const GnssSnapshot g = snapshot();
    bool aperta = false;
    {
        auto w = d_.Lavoro->Scrivi();
        if (!w)
            return;
        // The straight modes start from the full width: with LargMax 3.0 the first preview is laid
        // with offset 3.0. It must be stored before ricalcolaAB, which reads OffSetLarg from the
        // settings.
        if (d_.Imp)
            d_.Imp->OffSetLarg.store(w->Campitor.LargMax);
        aperta = ApriOffsetAB(*w, g.StatoGPS.EstLav, g.StatoGPS.NordLav, VKTrovaDirCorrente(g, d_.PosizioneAttrezzo));
    }
    // Runs outside the block above because ricalcolaAB takes the exclusive hold itself.
    if (aperta)
        ricalcolaAB(true);
}

// Closes the job through the owner of its mode. A hooked pass is ended before the job is, since
// the pass belongs to a job that must still be there; both calls are made with no hold on the job.
void Comandi::fineLavoro(int modo)
{
    if (d_.Vista) {
        VKTogliBarraOffset(*d_.Vista);
        VKTogliBarraSottostante(*d_.Vista);
    }
    int agganciato = 0, dxfTracc = 0;
    {
        auto l = d_.Lavoro->Leggi();
        if (!l)
            return;
        agganciato = l->Agganciato;
        dxfTracc = l->DXFTracciamento;
    }
    const bool agganciata = agganciato == 100;
    switch (modo) {
    case 2:
        if (agganciata)
            altri().VKModCurvABTerminaFila();
        altri().VKModCurvABTerminaLavoro();
        break;
    case 3:
        if (agganciata)
            altri().VKModDrittoContTerminaFila();
        altri().VKModDrittoContTerminaLavoro();
        break;
    case 4:
        if (agganciata)
            altri().VKModFreeContTerminaFila();
        altri().VKModFreeContTerminaLavoro();
        break;
    case 6:
    case 8:
        // Here a hooked state is not enough: the pass is ended only if the pile service also says
        // that its passes are active.
        if (altri().VKPiantaPaliPassateAttive() && agganciata)
            altri().VKModPiantaPaliTerminaFila();
        altri().VKModPiantaPaliTerminaLavoro();
        break;
    case 7:
        if (dxfTracc == 2) {
            if (agganciata)
                altri().VKModAutocadTerminaFila();
            altri().VKModAutocadTerminaLavoro();
        } else {
            // The first press only switches the tracing state; the job goes
            // on.
            auto w = d_.Lavoro->Scrivi();
            if (w)
                w->DXFTracciamento = 2;
            return;
        }
        break;
    default:
        if (d_.Rettilineo) {
            if (agganciata)
                d_.Rettilineo->VKModPtABTerminaFila();
            d_.Rettilineo->VKModPtABTerminaLavoro();
        }
        break;
    }
    // Reached by the paths that asked for the end of the job; the return in mode 7 skips it, so
    // the sections are not forced closed while that job continues.
    sezioni().ForzaChiusuraSezioni(true);
}

void Comandi::buttons(std::int32_t codice, const CicloCalcoli& ciclo)
{
    // The mode is read once and is the mode before the action. Cases that create or close a job
    // must not take it for the state afterwards.
    const int modo = modoLavoro();
    ModoAB* ab = d_.Rettilineo;
    JobLock* lock = d_.Lavoro ? &d_.Lavoro->Lock() : nullptr;
    switch (codice) {
    case 11:
        if (ab)
            ab->VKModPtABIniziaAB(false);
        return;
    case 12:
        if (ab && lock) {
            // The braces set how long pausaDisegno lives: it is in place before the completion
            // starts and is gone when the call has returned. The same pattern serves codes 22 and
            // 31 to 72 below.
            DrawPause pausaDisegno(*lock);
            ab->VKModPtABCompletaAB(false);
        }
        return;
    case 13:
    case 63:
    case 73:
        if (d_.Programma)
            d_.Programma->FinestraSceltaAngolo.store(true);
        return;
    case 21:
        altri().VKModCurvABIniziaAB();
        return;
    case 22:
        if (lock) {
            DrawPause pausaDisegno(*lock);
            altri().VKModCurvABCompletaAB();
        }
        return;
    case 31:
    case 32:
    case 33:
    case 41:
    case 42:
    case 43:
    case 62:
    case 72:
        if (lock) {
            DrawPause pausaDisegno(*lock);
            // The inner default stands for 72. A code added to the outer labels without a case of
            // its own here would run VKModAutocadCompletaAB.
            switch (codice) {
            case 31: altri().VKModDrittoContInitFase0(); break;
            case 32: altri().VKModDrittoContChiudiCont(); break;
            case 33: altri().VKModDrittoContAddNewCont(); break;
            case 41: altri().VKModFreeContInitFase0(); break;
            case 42: altri().VKModFreeContChiudiCont(); break;
            case 43: altri().VKModFreeContAddNewCont(); break;
            case 62: altri().VKModPiantaPaliCompletaAB(); break;
            default: altri().VKModAutocadCompletaAB(); break;
            }
        }
        return;
    case 34: altri().VKModDrittoCont_AskPoint(1); return;
    case 35: altri().VKModDrittoCont_AskPoint(2); return;
    case 36: altri().VKModDrittoContCalcolaPt(); return;
    case 37: altri().VKModDrittoFineSelezione(); return;
    case 38: altri().VKModDrittoContPuntoABDaPosizione(true); return;
    case 39: altri().VKModDrittoContPuntoABDaPosizione(false); return;
    case 40:
        if (ab)
            ab->RegistraPuntoOra(snapshot(), ciclo.Adesso);
        return;
    case 61: altri().VKModPiantaPaliIniziaAB(); return;
    case 64:
    case 65:
    case 66:
    // 64 to 67 become points 1 to 4; 63 is not part of this run and belongs to the angle window.
    case 67: altri().VKModPiantaPaliPuntoTestata(codice - 63); return;
    case 71: altri().VKModAutocadIniziaAB(); return;

    case 100:
        pannelliInteri();
        pagine().MostraNewJobVF(false);
        return;
    case 101:
        if (d_.Programma)
            d_.Programma->FinestraCampitor.store(true);
        return;
    case 102:
        pannelliInteri();
        pagine().MostraJobManFV();
        return;
    case 103:
        if (d_.Barra)
            CloseApp_Ask(*d_.Barra);
        return;
    case 120:
        pagine().ChiudiNewJobVF();
        pagine().MostraDxfManFV();
        return;
    case 121:
        pagine().ChiudiNewJobVF();
        pannelliMappa();
        return;
    case 122:
        // If the job is not created the page stays open and the map panels are not brought back,
        // so the operator is still where the data were entered.
        if (lavori().VKCreaNuovoLavoro(true)) {
            pagine().ChiudiNewJobVF();
            pannelliMappa();
            lavori().VKControlloConnessioneAssente();
        }
        return;
    case 140:
        pagine().ChiudiSettaggiGenVF();
        pannelliMappa();
        return;
    case 141: pagine().GS_ChangeLan(); return;
    case 142: pagine().RicostruisciSettaggi(); return;
    case 150:
        pagine().ChiudiGPSInfoVF();
        pannelliMappa();
        return;
    case 160:
        pagine().ChiudiJobManFV();
        pannelliMappa();
        return;
    case 161: lavori().JMDelete_Ask(); return;
    case 162: lavori().JMBackup_Vkw(); return;
    case 163: lavori().JMReopen_Ask(); return;
    case 164: lavori().JMDelete_Yes(); return;
    case 165: lavori().JMDelete_No(); return;
    case 166: lavori().JMReopen_Yes(); return;
    case 167: lavori().JMReopen_No(); return;
    case 168: lavori().JMServer_Dxf(); return;
    case 169: {
        // The folder window opens on the window thread; the answer is taken
        // up in a later cycle.
        if (cartellaDxf_.valid())
            return;
        suona(kAvviso);
        if (d_.Vista && d_.Barra)
            ClearGrafBtn(*d_.Vista, *d_.Barra);
        CodaFinestre& coda = d_.Finestre ? *d_.Finestre : codaFinestre();
        // The request captures the service pointer and not this object, so the window thread
        // touches no member of Comandi. The service must live until the request has been served.
        ServiziLavori* l = &lavori();
        cartellaDxf_ = coda.Richiedi<std::optional<std::filesystem::path>>([l] { return l->FinestraCartellaDxf(); });
        return;
    }
    case 170: lavori().JMServer_Vkw(); return;
    case 171: lavori().JMDelete_Older(); return;
    case 180:
        pagine().ChiudiDxfManFV();
        pannelliMappa();
        return;
    case 181: {
        // The selection is read before the page that holds it is closed.
        const std::string file = pagine().DxfManSelezionato();
        pagine().ChiudiDxfManFV();
        const int edizione = d_.Programma ? d_.Programma->VKModalita : 0;
        // The edition of the program decides, not the mode of a job. Editions 4 and 7 store the
        // file as the drawn one and leave the new-job page open; the others store it as the
        // imported one and create the job at once, closing the page on success. In both branches
        // the name is stored before the page opens.
        if (edizione == 4 || edizione == 7) {
            if (d_.Programma)
                d_.Programma->FileDXFDisegnato.set(file);
            pagine().MostraNewJobVF(true);
        } else {
            if (d_.Programma)
                d_.Programma->FileDXFImportato.set(file);
            pagine().MostraNewJobVF(true);
            if (lavori().VKCreaNuovoLavoro(true)) {
                pagine().ChiudiNewJobVF();
                pannelliMappa();
            }
        }
        return;
    }

    case 201: pausa(); return;
    case 202: agganciaOSgancia(); return;
    case 203:
        if (d_.Barra)
            CloseWork_Ask(*d_.Barra);
        return;
    case 204: barraOffset(modo); return;
    case 205:
        // Tested before the flag is touched, so a curved job keeps its OffSetBlock unchanged. The
        // inner block then ends the exclusive hold before ricalcolaOffset, which may take it
        // again.
        if (modoCurvo(modo))
            return;
        {
            auto w = d_.Lavoro->Scrivi();
            if (w)
                w->OffSetBlock = !w->OffSetBlock;
        }
        ricalcolaOffset(modo, true);
        return;
    case kCodiceRegolaMeno:
    case kCodiceRegolaPiu: {
        if (modoCurvo(modo) || !d_.Vista || !d_.Imp)
            return;
        // The step depends on how the button times compare with the cycle's time. A step of 0
        // means no change in this cycle, and the costly recalculation is skipped. With an offset
        // of 2.50 and a step of 0.01, plus gives 2.51 and minus 2.49.
        const double passo = DiffByTime(d_.Vista->ButtonTimeStart, d_.Vista->ButtonTimeElab, ciclo.Adesso);
        if (passo == 0.0)
            return;
        d_.Imp->OffSetLarg.store(d_.Imp->OffSetLarg.load() + (codice == kCodiceRegolaPiu ? passo : -passo));
        ricalcolaOffset(modo, true);
        return;
    }
    case 208:
        if (modoCurvo(modo))
            return;
        // The final recalculation comes before the save request, so the passes saved are the
        // confirmed ones. Code 209 in contrast just closes the bar, with neither recalculation nor
        // save.
        ricalcolaOffset(modo, false);
        if (d_.Vista)
            VKTogliBarraOffset(*d_.Vista);
        if (d_.Salva)
            d_.Salva(RichiestaSalvataggio{true});
        return;
    case 209:
        if (d_.Vista)
            VKTogliBarraOffset(*d_.Vista);
        return;
    case 214:
        // Codes 214, 218 and 219 repeat the scheme of 204, 208 and 209 for the Pandrel
        // calculation: open with a preview or close, confirm, and close without confirming.
        if (barraOffsetVisibile()) {
            VKTogliBarraOffset(*d_.Vista);
        } else {
            if (d_.Vista)
                VKAbilitaBarraOffset(*d_.Vista);
            altri().PandrelRicalcolaFile(true);
        }
        return;
    case 218:
        altri().PandrelRicalcolaFile(false);
        if (d_.Vista)
            VKTogliBarraOffset(*d_.Vista);
        return;
    case 219:
        if (d_.Vista)
            VKTogliBarraOffset(*d_.Vista);
        return;
    case 400:
        if (d_.Programma)
            d_.Programma->AppStatus.store(2);
        return;
    case 401:
    case 403:
        if (d_.Vista && d_.Barra)
            ClearGrafBtn(*d_.Vista, *d_.Barra);
        return;
    case 402: fineLavoro(modo); return;
    case 1000:
        // The hold stays in scena_ beyond this call, until 1001 or the end of the object. A
        // repeated 1000 keeps the existing hold and takes no second one; 1001 without a hold has
        // no effect.
        if (!scena_ && lock)
            scena_.emplace(*lock);
        return;
    case 1001:
        scena_.reset();
        return;
    default:
        return;
    }
}

void Comandi::btnsGraf(std::int32_t codice, const CicloCalcoli&)
{
    // The range is handled ahead of the switch. A section that is forced closed swallows the press
    // silently, without even the click.
    if (codice >= kCodiceSezionePrima && codice <= kCodiceSezioneUltima) {
        const int n = codice - 2100;
        if (sezioni().SezioneChiusaForzata(n))
            return;
        click();
        sezioni().ApriChiudiSezione(n, -1);
        return;
    }
    TViewPorta* v = d_.Vista;
    switch (codice) {
    case 1101:
        if (v)
            Graf_ZoomPiu(*v);
        return;
    case 1102:
        if (v)
            Graf_ZoomMeno(*v);
        return;
    case 1103: {
        if (!v)
            return;
        std::optional<TFaseLavoro> fase;
        // The variable l lives only within this if, so the job is free again when the zoom
        // changes. Without a job the phase stays empty.
        if (d_.Lavoro)
            if (auto l = d_.Lavoro->Leggi())
                fase = TFaseLavoro{l->Modalita, l->Fase, l->SubFase, l->InPausa};
        v->Zoom_CambiaTipo(v->Zoom_Type.load() == ZT_Job ? ZT_Tractor : ZT_Job, fase);
        return;
    }
    case 1104:
        pannelliInteri();
        pagine().MostraSettaggiGenVF();
        return;
    case 1105:
        if (v) {
            // Flips between 0 and 1, and the same value goes to the settings so that view and
            // settings agree before the colours are applied.
            const int nuovo = 1 - v->CombineColor.load();
            v->CombineColor.store(nuovo);
            if (d_.Imp)
                d_.Imp->CombineColor.store(nuovo);
        }
        if (d_.ApplicaColori)
            d_.ApplicaColori();
        else if (d_.Imp)
            VKImpostaColori(*d_.Imp);
        return;
    case 1106:
        if (d_.Programma)
            d_.Programma->Draw_LineCircle.store(!d_.Programma->Draw_LineCircle.load());
        return;
    case 1107:
        if (d_.Imp)
            d_.Imp->Draw_DirGraf.store(!d_.Imp->Draw_DirGraf.load());
        return;
    case 1108: {
        if (!d_.Programma)
            return;
        const GnssSnapshot g = snapshot();
        // Needs no test of d_.Lavoro because 1108 is on the list of CodiceRichiedeLavoro.
        auto l = d_.Lavoro->Leggi();
        if (!l)
            return;
        // The stored offset is the angle of line AB minus the current direction: 1.2 and 0.5 give
        // 0.7. It is computed once at the press and does not follow later turns; 1109 puts it back
        // to 0.
        const double ab = TrovaAngolo(l->ModPtA.Est, l->ModPtA.Nord, l->ModPtB.Est, l->ModPtB.Nord);
        d_.Programma->Draw_DirOffset.store(ab - VKTrovaDirCorrente(g, d_.PosizioneAttrezzo));
        return;
    }
    case 1109:
        if (d_.Programma)
            d_.Programma->Draw_DirOffset.store(0.0);
        return;
    case 1110:
        // The block is inverted first so that the preview that follows is laid with the new state.
        altri().VKModPiantaPaliInvertiBloccoOffset();
        altri().VKModPiantaPaliRicalcolaFile(true);
        return;
    case 1111: dispositivi().WebcamAttiva(); return;
    case 2601: {
        click();
        const int modo = modoLavoro();
        // Without a job the button works the general section, provided the test state allows it;
        // with a job it hooks or unhooks, and only in the working phase.
        if (sezioni().DosTestGeneral() && modo < 0) {
            sezioni().InvertiSezioneGenerale();
            return;
        }
        if (modo < 0)
            return;
        int fase = -1;
        {
            auto l = d_.Lavoro->Leggi();
            if (l)
                fase = l->Fase;
        }
        const PassoModalita* p = d_.Modi ? d_.Modi->Trova(modo) : nullptr;
        // The working phase comes from the mode's own step; a mode that is not registered counts
        // as working in phase 2.
        const int lavorazione = p ? p->FaseLavorazione() : 2;
        if (fase == lavorazione)
            agganciaOSgancia();
        return;
    }
    case 2602:
    case 2603:
        if (sezioni().DosTestProporz()) {
            click();
            // 2602 becomes 1 and 2603 becomes 2. The click is heard only when the command is
            // really carried out.
            sezioni().ApriSezioneProporzionale(codice - 2601);
        }
        return;
    case 2604:
        click();
        if (d_.Programma) {
            if (sezioni().ModUgelli())
                d_.Programma->FinestraGestUgelli.store(true);
            else
                d_.Programma->FinestraGestDosaggio.store(true);
        }
        return;
    case 4101:
        click();
        dispositivi().EscavatoreInvertiPianta();
        return;
    case 4102:
        click();
        dispositivi().EscavatoreCalibraBasePiombo(snapshot().StatoGPS.QuotaLav);
        return;
    case 4103: dispositivi().EscavatoreSpostaBasePiombo(-0.01); return;
    case 4104: dispositivi().EscavatoreSpostaBasePiombo(0.01); return;
    case 5101: {
        if (!d_.Programma)
            return;
        // Without a job the large writing can always be switched; an open job must be in its
        // working phase.
        bool ammesso = true;
        if (d_.Lavoro) {
            auto l = d_.Lavoro->Leggi();
            if (l) {
                const PassoModalita* p = d_.Modi ? d_.Modi->Trova(l->Modalita) : nullptr;
                ammesso = l->Fase == (p ? p->FaseLavorazione() : 2);
            }
        }
        if (ammesso)
            d_.Programma->ScritteGrandi_ABPPali.store(!d_.Programma->ScritteGrandi_ABPPali.load());
        return;
    }
    case 5201:
    case 5202:
    case 5203:
    case 5204:
        click();
        dispositivi().PiantaPaliInvertiAutomatico(codice - 5200);
        return;
    case 6101:
        click();
        dispositivi().Industria40AzzeraFlussometro();
        return;
    case 6111: {
        click();
        const int automatico = dispositivi().AutosterzoCommuta();
        // Only the answer 1 leads to a hook, and only if the job is not already at 100. The flag
        // is read in its own block so that no hold is left when AggancioManuale runs.
        if (automatico == 1 && d_.Lavoro) {
            int agganciato = 0;
            {
                auto l = d_.Lavoro->Leggi();
                if (!l)
                    return;
                agganciato = l->Agganciato;
            }
            if (agganciato != 100 && d_.AggancioManuale)
                d_.AggancioManuale();
        }
        return;
    }
    case 6112:
        click();
        if (d_.Programma)
            d_.Programma->FinestraGuidaAuto.store(true);
        return;
    case 6131:
        click();
        dispositivi().CaterpillarCommuta();
        return;
    case 6132:
    case 6133:
        click();
        // The second code of the pair passes true: 6133 here, and 6153 in the same way for the
        // other test below.
        dispositivi().CaterpillarTest(codice == 6133);
        return;
    case 6141:
        click();
        dispositivi().SeminatriceCommuta();
        return;
    case 6151:
        click();
        dispositivi().Industria40AutoCommuta();
        return;
    case 6152:
    case 6153:
        click();
        dispositivi().Industria40AutoTest(codice == 6153);
        return;
    default:
        return;
    }
}

void Comandi::btnsInfo(std::int32_t codice)
{
    switch (codice) {
    case 3101:
        if (!d_.Vista)
            return;
        // The button goes to the GPS page from the map and back again; on another page it does
        // nothing.
        if (d_.Vista->FormVirtual.load() == kPaginaMappa) {
            pannelliInteri();
            pagine().MostraGPSInfoVF();
        } else if (d_.Vista->FormVirtual.load() == kPaginaGPS) {
            pagine().ChiudiGPSInfoVF();
            VKAbilitaBarraSottostante(*d_.Vista, d_.DispositiviAttivi ? d_.DispositiviAttivi() : TDispositiviAttivi{});
        }
        return;
    case 3102:
        suona(kAvviso);
        if (d_.Gnss)
            d_.Gnss->Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.ContaKM = 0.0; });
        return;
    case 3103:
        click();
        // Goes round three values: 0, 1, 2 and then 0 again.
        if (d_.Vista)
            d_.Vista->AreaInfoData.store(static_cast<std::uint8_t>((d_.Vista->AreaInfoData.load() + 1) % 3));
        return;
    case 3104:
        lavori().ImpostaVelocitaDemo(ProssimaVelocitaDemo(lavori().VelocitaDemo()));
        return;
    case 6121: dispositivi().FinestraPuntiSuKili(); return;
    default:
        return;
    }
}

} // namespace velkor
