/*
 * Runs straight A-B guidance as a phase machine held in the job: phase 0 waits for point A, phase
 * 1 for point B, phase 2 guides along parallel passes and phase 3 is finished. Button actions
 * change the phase, while Passo, called with the data of one cycle, completes deferred actions,
 * switches sections, drives the hooking engine, records points and publishes the cross-track
 * distance. The job is shared and is reached through short Leggi or Scrivi holds, which are mostly
 * released before other services are called. Steps that need a delay wait in a single
 * mutex-protected slot until a later cycle finds them due.
 */
#include "guidance/modo_ab.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <exception>
#include <limits>
#include <string>

#include "core/bottoni.h"
#include "core/elementi_mappa.h"
#include "core/funzioni_grafiche.h"
#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/suoni.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "guidance/crea_sezioni.h"
#include "guidance/direzioni.h"
#include "guidance/funzioni_guida.h"

namespace velkor {

namespace {

constexpr double kNonImpostato = 1e-7;
constexpr double kLatoModoAb = 10.0; // m to each side for the side tests
constexpr int kDurataMsg = 5;  // s

// Both coordinates must be near zero, so a real point lying on one axis still counts as set.
bool nonImpostato(const TPunti& p) { return std::fabs(p.Est) < kNonImpostato && std::fabs(p.Nord) < kNonImpostato; }

// With segmento the ends of the pass limit the measurement, so a position far beyond an end is not
// close; otherwise the pass counts as an endless line. The callers that pick a pass to hook set it
// in DXF mode.
double distanzaFila(const TFile& f, double E, double N, bool segmento)
{
    return segmento ? DistPSegmento(E, N, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord)
                    : DistPRetta(E, N, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
}

// Linear search that returns the list index, or -1 with migliore left at the largest double, so
// callers must test the index before using the distance. The strict comparison lets the earlier
// pass win a tie and skips a NaN distance.
int ricercaVicina(const std::vector<TFile>& passate, double E, double N, bool soloNonFatte, bool segmento,
                  double& migliore)
{
    int ind = -1;
    migliore = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < passate.size(); ++i) {
        const TFile& f = passate[i];
        if (soloNonFatte && f.Fatta == 1)
            continue;
        const double d = distanzaFila(f, E, N, segmento);
        if (d < migliore) {
            migliore = d;
            ind = static_cast<int>(i);
        }
    }
    return ind;
}

// A pass's ends moved sideways by `dist` along `ang`.
TFile spostata(const TDatiAttrezzo& tool, const TFile& da, std::int32_t num, double ang, double dist)
{
    const double dx = dist * std::cos(ang);
    const double dy = dist * std::sin(ang);
    // Rebuilding through CreaFilaAB gives the moved pass its own heading, edges and section data
    // instead of copying those of its neighbour, and marks it as not done.
    return CreaFilaAB(tool, num, 0, da.PT1.Est + dx, da.PT1.Nord + dy, da.PT2.Est + dx, da.PT2.Nord + dy);
}

bool moveNoto(const GnssSnapshot& g) { return g.StatoGPS.GetMoveStatus() != kMoveSconosciuto; }

} // namespace

// ---- the pass list

int VKModPtABTrovaIndiceFila(const std::vector<TFile>& passate, std::int32_t Codice)
{
    for (std::size_t i = 0; i < passate.size(); ++i)
        if (passate[i].Num == Codice)
            return static_cast<int>(i);
    return -1;
}

int VKModPtABTrovaIndiceFila(const TWork& Work, std::int32_t Codice)
{
    return VKModPtABTrovaIndiceFila(Work.LFile, Codice);
}

// Numbers grow away from zero, positive to the right and negative to the left. A list holding -2,
// -1, 1, 2 gives 3 or -3, and a list with just the reference pass gives 1 or -1.
std::int32_t VKModPtABTRovaNuovoNomeFila(const std::vector<TFile>& passate, bool VersoDestra,
                                         bool SoloPassateNonFatte)
{
    std::int32_t estremo = 0;
    for (const TFile& f : passate) {
        if (f.Num == kFilaRiferimento || (SoloPassateNonFatte && f.Fatta == 1))
            continue;
        if (VersoDestra)
            estremo = std::max(estremo, f.Num);
        else
            estremo = std::min(estremo, f.Num);
    }
    return VersoDestra ? estremo + 1 : estremo - 1;
}

// Returns the distance to the nearest pass, or -1.0 with IndFila -1 when none qualifies; a caller
// that compares the result with a threshold must check the index first. P1oP2 names the nearer
// end, and equal distances give 2.
double VKModPtABFilaVicina(const std::vector<TFile>& passate, double E, double N, bool SoloPassateNonFatte,
                           bool segmento, int& IndFila, int& P1oP2)
{
    P1oP2 = 1;
    double migliore = 0.0;
    IndFila = ricercaVicina(passate, E, N, SoloPassateNonFatte, segmento, migliore);
    if (IndFila < 0)
        return -1.0;
    const TFile& f = passate[static_cast<std::size_t>(IndFila)];
    P1oP2 = Distanza2D(E, N, f.PT1.Est, f.PT1.Nord) < Distanza2D(E, N, f.PT2.Est, f.PT2.Nord) ? 1 : 2;
    return migliore;
}

// Like VKModPtABFilaVicina, but reports the side of the pass instead of its nearer end. Lato stays
// 0 when the position is closer than Precisione or when no pass was found.
double VKModPtABFilaVicina2(const std::vector<TFile>& passate, double PosX, double PosY, double Precisione,
                            bool SoloPassateNonFatte, bool segmento, int& IndFila, int& Lato)
{
    Lato = 0;
    double migliore = 0.0;
    IndFila = ricercaVicina(passate, PosX, PosY, SoloPassateNonFatte, segmento, migliore);
    if (IndFila < 0)
        return -1.0;
    if (migliore < Precisione)
        return migliore;
    const TFile& f = passate[static_cast<std::size_t>(IndFila)];
    double px = PosX, py = PosY;
    IntersezPRetta(PosX, PosY, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, px, py);
    const double dir = TrovaAngolo(f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord);
    // The side is found by comparing the distances to two probes set 10 m left and right of the
    // foot point. For a pass running east and a position 3 m north of it, the left probe is 7 m
    // away and the right one 13 m, so Lato becomes -1.
    const double sx = Distanza2D(PosX, PosY, px + kLatoModoAb * std::cos(dir + std::numbers::pi / 2), py + kLatoModoAb * std::sin(dir + std::numbers::pi / 2));
    const double dx = Distanza2D(PosX, PosY, px + kLatoModoAb * std::cos(dir - std::numbers::pi / 2), py + kLatoModoAb * std::sin(dir - std::numbers::pi / 2));
    Lato = dx > sx ? -1 : 1;
    return migliore;
}

TFile CreaFilaAB(const TDatiAttrezzo& tool, std::int32_t Num, std::uint8_t Fatta, double AEst, double ANord,
                 double BEst, double BNord)
{
    TFile f;
    f.Num = Num;
    // The heading is stored in gons, 400 to the circle, so an azimuth of π/2 becomes 100. Both
    // ends get the same value because the pass is straight.
    const double dir = Cal_Azip(AEst, ANord, BEst, BNord) * 200.0 / std::numbers::pi;
    f.PT1.Est = AEst;
    f.PT1.Nord = ANord;
    f.PT1.Dir = dir;
    f.PT2.Est = BEst;
    f.PT2.Nord = BNord;
    f.PT2.Dir = dir;
    // Offsets across the pass are negative to the left and positive to the right: a 6 m tool
    // covers -3 to +3.
    f.DistSx = -tool.LargMax / 2.0;
    f.DistDx = tool.LargMax / 2.0;
    f.Fatta = Fatta;
    // The section data is filled in last, when the ends, heading and edges of the pass are already
    // set.
    if (ToolWithSection(tool))
        ToolInfoSezioni2Fila(tool, f);
    else
        ToolInfoSezione2Fila(tool, f);
    return f;
}

// Works out how far the neighbours of the reference pass must lie when the first pass uses one
// side of the tool. With LargMax 6, no centre section and <LEFT>, the right neighbour lies 3 m
// away and the left one 6 m. A tool without sections keeps full spacing on both sides.
RegolaPrimaPassata CalcolaRegolaPrimaPassata(const TDatiAttrezzo& tool)
{
    RegolaPrimaPassata r;
    r.SpaziaturaSx = tool.LargMax;
    r.SpaziaturaDx = tool.LargMax;
    if (!ToolWithSection(tool))
        return r;
    if (ToolTypeSection(tool) == 1) {
        r.LargSezC = ToolDimSection(tool.LargSezStr, 1);
        // A width that is not finite would spread into the spacing and from there into the
        // coordinates of every new pass on that side.
        if (!std::isfinite(r.LargSezC))
            r.LargSezC = 0.0;
    }
    if (tool.SezPrimaPass.starts_with("<LEFT>")) {
        r.Sinistra = true;
        r.SpaziaturaDx = tool.LargMax / 2.0 + r.LargSezC;
    } else if (tool.SezPrimaPass.starts_with("<RIGHT>")) {
        r.Destra = true;
        r.SpaziaturaSx = tool.LargMax / 2.0 + r.LargSezC;
    }
    return r;
}

// Pulls in the edge on the unused side so that it agrees with the reduced spacing; a rule with
// neither side set leaves the pass as it is.
void ApplicaRegolaPrimaPassata(const RegolaPrimaPassata& r, TFile& fila)
{
    if (r.Sinistra)
        fila.DistDx = r.LargSezC;
    if (r.Destra)
        fila.DistSx = -r.LargSezC;
}

// Tops up the list until n passes lie beyond the outermost done pass on either side, and returns
// how many were added. The list runs from far left to far right. The caller must hold the job for
// writing, and an index taken before the call may point to another pass afterwards.
int VKModPtABCreaFileNuove(TWork& Work, int NFilePredette)
{
    // New passes are copies shifted from an existing one, so an empty list offers nothing to start
    // from.
    if (Work.LFile.empty())
        return 0;
    const int n = std::max(0, NFilePredette);
    const double dirAB = TrovaAngolo(Work.ModPtA.Est, Work.ModPtA.Nord, Work.ModPtB.Est, Work.ModPtB.Nord);
    const RegolaPrimaPassata regola = CalcolaRegolaPrimaPassata(Work.Campitor);
    // A locked offset of more than 1 cm replaces the tool width and the first-pass spacing on both
    // sides; a smaller one is ignored.
    const bool bloccata = Work.OffSetBlock && std::fabs(Work.OffSetDist) > 0.01;
    const auto spaziatura = [&](const TFile& vicina, double primaPassata) {
        if (bloccata)
            return std::fabs(Work.OffSetDist);
        return vicina.Num == kFilaRiferimento ? primaPassata : Work.Campitor.LargMax;
    };
    int aggiunte = 0;

    // Left side: passes go in front of the list.
    int primaFatta = static_cast<int>(Work.LFile.size());
    for (std::size_t i = 0; i < Work.LFile.size(); ++i)
        if (Work.LFile[i].Fatta == 1) {
            primaFatta = static_cast<int>(i);
            break;
        }
    // Built apart from the job's list, because inserting there during the loop would invalidate
    // the pointer to the pass being copied.
    std::vector<TFile> sinistra;
    {
        const TFile* ultima = &Work.LFile.front();
        TFile corrente;
        for (int k = 0; k < n - primaFatta; ++k) {
            const double larg = spaziatura(*ultima, regola.SpaziaturaSx);
            // Numbers come from the list as it will be, the new ones included.
            std::int32_t num = VKModPtABTRovaNuovoNomeFila(Work.LFile, false, false);
            // The job's list does not change during this loop, so the lookup repeats the same
            // number; stepping down from the last new pass keeps the numbers distinct, for example
            // -2 and then -3.
            if (!sinistra.empty())
                num = std::min(num, sinistra.back().Num - 1);
            corrente = spostata(Work.Campitor, *ultima, num, dirAB + std::numbers::pi / 2, larg);
            sinistra.push_back(corrente);
            // Taken again after the push_back, which may have moved the vector's elements.
            ultima = &sinistra.back();
        }
    }
    if (!sinistra.empty()) {
        // The passes were made from the nearest outwards, while the list wants the farthest first.
        std::reverse(sinistra.begin(), sinistra.end());
        aggiunte += static_cast<int>(sinistra.size());
        Work.LFile.insert(Work.LFile.begin(), std::make_move_iterator(sinistra.begin()),
                          std::make_move_iterator(sinistra.end()));
    }

    // Right side: appended.
    int ultimaFatta = -1;
    for (std::size_t i = Work.LFile.size(); i-- > 0;)
        if (Work.LFile[i].Fatta == 1) {
            ultimaFatta = static_cast<int>(i);
            break;
        }
    const int oltre = static_cast<int>(Work.LFile.size()) - 1 - ultimaFatta;
    const int destre = n - oltre;
    if (destre > 0)
        Work.LFile.reserve(Work.LFile.size() + static_cast<std::size_t>(destre));
    for (int k = 0; k < destre; ++k) {
        // This reference is valid until the push_back below, so the new pass is finished first.
        // Here the list itself grows, and the number lookup sees the passes already added.
        const TFile& ultima = Work.LFile.back();
        const double larg = spaziatura(ultima, regola.SpaziaturaDx);
        const std::int32_t num = VKModPtABTRovaNuovoNomeFila(Work.LFile, true, false);
        TFile nuova = spostata(Work.Campitor, ultima, num, dirAB - std::numbers::pi / 2, larg);
        Work.LFile.push_back(std::move(nuova));
        ++aggiunte;
    }
    return aggiunte;
}

// ---- cross-track distance

double DistanzaTrasversaleAB(const TFile& fila, double EstCentro, double NordCentro, double dir, double L,
                             bool retromarcia)
{
    const double sx0 = EstCentro + L * std::cos(dir);
    const double sy0 = NordCentro + L * std::sin(dir);
    double px = sx0, py = sy0;
    IntersezPRetta(sx0, sy0, fila.PT1.Est, fila.PT1.Nord, fila.PT2.Est, fila.PT2.Nord, px, py);
    double d = Distanza2D(sx0, sy0, px, py);
    const double destra = Distanza2D(sx0 + kLatoModoAb * std::cos(dir - std::numbers::pi / 2), sy0 + kLatoModoAb * std::sin(dir - std::numbers::pi / 2), px, py);
    const double sinistra = Distanza2D(sx0 + kLatoModoAb * std::cos(dir + std::numbers::pi / 2), sy0 + kLatoModoAb * std::sin(dir + std::numbers::pi / 2), px, py);
    if (sinistra < destra)
        d = -d;
    if (retromarcia)
        d = -d;
    return d;
}

std::optional<int> SuonoFuoriLinea(double d, platform::Tick adesso, platform::Tick ultimoSuono)
{
    const double a = std::fabs(d);
    // Written as a negated comparison so that a NaN distance stays silent as well. A distance of
    // 0.7 m picks the ordinary sound and 1.2 m the stronger one, provided that more than the alarm
    // interval has passed.
    if (!(a > 0.5) || platform::ticksBetween(ultimoSuono, adesso) <= kIntervalloAllarme)
        return std::nullopt;
    return a > 1.0 ? kSuonoMoltoFuoriLinea : kSuonoFuoriLinea;
}

// Combines three probes across a section. With the middle on worked ground and one edge outside,
// mode 1 answers no, mode -1 answers yes, and the other modes follow the middle alone.
bool SezioneSuLavorato(int SetOverlap, bool medio, bool minimo, bool massimo)
{
    if (SetOverlap == 1)
        return medio && minimo && massimo;
    if (SetOverlap == -1)
        return medio || minimo || massimo;
    return medio;
}

// ---- the mode

ModoAB::ModoAB(ContestoAB c, VarianteAB v) : c_(std::move(c)), v_(v) {}

VarianteAB VarianteCurvAB()
{
    VarianteAB v;
    v.DomandaInizio = "CURVEDAB_AB_START";
    v.DomandaFine = "CURVEDAB_AB_END";
    v.CodiceA = 21;
    v.CodiceB = 22;
    v.LarghezzaBottoni = 50;
    v.BottoneCartella = false;
    v.NotaInizio = kNotaPassStart;
    // With this flag false the start note is recorded even while the movement state is unknown.
    v.NotaInizioSoloInMoto = false;
    return v;
}

std::shared_ptr<ModoAB> RegistraModoAB(RegistroModalita& registro, ContestoAB contesto)
{
    auto modo = std::make_shared<ModoAB>(std::move(contesto));
    registro.Registra(1, modo);
    return modo;
}

void ModoAB::suona(int codice) const
{
    if (c_.Suona)
        c_.Suona(codice);
    else
        VKSuona(codice);
}

std::string ModoAB::trad(std::string_view codice) const
{
    return c_.Traduci ? c_.Traduci(codice) : Trad_Fai(codice);
}

void ModoAB::flash(std::string_view testo) const
{
    if (c_.Vista)
        c_.Vista->FlashMsg(testo, 0, kDurataMsg);
}

void ModoAB::salva(bool copiaSuBuffer) const
{
    if (c_.Salva)
        c_.Salva(RichiestaSalvataggio{copiaSuBuffer});
}

// Takes the devices from the context, or else the global ones, and returns null unless the
// device's thread is active. Callers use null as the sign to build ordinary parallel passes
// themselves.
std::shared_ptr<TDspPandrelGen> ModoAB::pandrel() const
{
    const std::shared_ptr<const ServiziDispositivi> d = c_.Dispositivi ? c_.Dispositivi : serviziDispositivi();
    if (!d || !ThreadAttivo(d->DspPandrelGen))
        return nullptr;
    return d->DspPandrelGen;
}

SezioniPubblicate& ModoAB::sezioniLive() const { return c_.SezioniLive ? *c_.SezioniLive : sezioniLavoro(); }

void ModoAB::sezioniTutteSpente() const
{
    // The section string and the values computed from it change inside one Modifica; setting the
    // string without ToolExtensionCalc would leave the extension data of the previous sections.
    sezioniLive().Modifica([](TSezioni& s) {
        s.SezAttiveStr = ToolLargStrDisattivaAllSez();
        ToolExtensionCalc(s);
    });
}

GnssSnapshot ModoAB::SnapshotAttuale() const { return c_.Gnss ? c_.Gnss->Snapshot() : GnssSnapshot{}; }

platform::Tick ModoAB::Adesso() const { return c_.Orologio ? c_.Orologio->now() : 0; }

// Records a point at once inside the caller's write hold on the job, and takes the widths from the
// live sections as they stand at that moment. Callers therefore choose whether to switch sections
// off before or after it.
void ModoAB::puntoForzato(TWork& w, const GnssSnapshot& g, std::string_view nota, platform::Tick adesso) const
{
    PuntoDaSalvare p = PuntoTraccia(w, g, std::string(nota), true);
    p.LargStr = sezioniLive().Leggi()->TrattStr;
    ContestoRegistrazione ctx;
    if (c_.Registrazione)
        ctx = c_.Registrazione(g, adesso);
    // Set after the callback, which replaces the complete context and with it any time stored
    // earlier.
    ctx.Adesso = adesso;
    try {
        VKSalvaPunto(w, p, ctx);
    } catch (const std::exception&) {
        // A point that cannot be recorded does not stop the guidance.
    }
}

// Records the ordinary point of a cycle. The read hold ends before VKSalvaPunto, which receives
// the shared job itself, unlike puntoForzato, which works on a job that is already held.
void ModoAB::registraPunto(const GnssSnapshot& g, platform::Tick adesso)
{
    if (!c_.Lavoro)
        return;
    PuntoDaSalvare p;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return;
        p = PuntoTraccia(*l, g, "", false);
    }
    p.LargStr = sezioniLive().Leggi()->TrattStr;
    ContestoRegistrazione ctx;
    if (c_.Registrazione)
        ctx = c_.Registrazione(g, adesso);
    ctx.Adesso = adesso;
    try {
        VKSalvaPunto(*c_.Lavoro, p, ctx);
    } catch (const std::exception&) {
        // Swallowed: a failed point must not stop the cycle.
    }
}

// Rebuilds the button bar for the given phase, or for the job's own phase when none is given. In
// phase 0 point B is disabled; in the other phases B is active and A stays visible as already
// taken.
void ModoAB::VKModAB_BtSelezAB(std::optional<int> faseBarra)
{
    if (!c_.Barra || !c_.Lavoro)
        return;
    int fase = 0;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return;
        fase = faseBarra.value_or(l->Fase);
    }
    TVkMainButtons& b = *c_.Barra;
    b.Clear();
    constexpr std::uint32_t lime = 0x00FF00, grigio = 0x808080, verde = 0x008000, nero = 0;
    const std::int32_t larg = v_.LarghezzaBottoni;
    if (fase == 0) {
        b.SetDomanda(v_.DomandaInizio, trad("StrMoveToStartingPointA"));
        b.Add(trad("BtPointA"), -1, larg, v_.CodiceA, kBtnAttivo, lime, nero);
        b.Add(trad("BtPointB"), -1, larg, v_.CodiceB, kBtnDisabilitato, grigio, nero);
        if (v_.BottoneCartella)
            b.Add("IMG_FOLDER", -1, 20, v_.CodiceCartella, kBtnDisabilitato, grigio, nero);
    } else {
        b.SetDomanda(v_.DomandaFine, trad("StrMoveToEndingPointB"));
        b.Add(trad("BtPointA"), -1, larg, v_.CodiceA, kBtnNormale, verde, nero);
        b.Add(trad("BtPointB"), -1, larg, v_.CodiceB, kBtnAttivo, lime, nero);
        if (v_.BottoneCartella)
            b.Add("IMG_FOLDER", -1, 20, v_.CodiceCartella, kBtnAttivo, lime, nero);
    }
}

// Prepares a new or resumed job. Without DXF lines a resumed job keeps its phase and current pass,
// and a new one starts at phase 0. With DXF lines there are no points to take, so the job jumps
// straight to phase 2 in both cases.
void ModoAB::VKModPtABInitFase0(bool LavoroRipreso)
{
    if (!c_.Lavoro)
        return;
    bool dxf = false;
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        dxf = VKModalitaDXFAttiva(w.get());
        if (!dxf) {
            if (!LavoroRipreso) {
                w->Fase = 0;
                w->FilaCorr = kFilaRiferimento;
                w->IsWorking = true;
            }
        } else {
            w->IsWorking = true;
            w->Fase = 2;
            w->SubFase = 0;
            w->Agganciato = 0;
            w->FilaCorr = kFilaRiferimento;
            w->FilaUltimaFinita = kFilaRiferimento;
            // Applied before the DXF lines are loaded, so it acts on the pass that was already
            // first in the list.
            if (!w->LFile.empty())
                ApplicaRegolaPrimaPassata(CalcolaRegolaPrimaPassata(w->Campitor), w->LFile.front());
            if (c_.CaricaLineeDXF)
                c_.CaricaLineeDXF(*w);
            w->FileFatte += 1;
        }
    }
    if (c_.Vista)
        c_.Vista->Zoom_Type.store(dxf ? ZT_Tractor : ZT_Job);
    if (!dxf) {
        VKModAB_BtSelezAB();
        return;
    }
    sezioniTutteSpente();
    // Passing true skips the creation of point B and the reference pass and leaves the closing
    // steps: clearing the bar, the start tick, the plot seeder and the save.
    VKModPtABCompletaAB(true);
}

// First half of taking point A: records the start note, switches on the first-pass sections and
// sets phase 1. A second press while a wait is pending is ignored.
void ModoAB::VKModPtABIniziaAB(bool LavoroRipreso)
{
    if (!c_.Lavoro || inAttesa())
        return;
    const GnssSnapshot g = SnapshotAttuale();
    const platform::Tick adesso = Adesso();
    const TStatoGPS& s = g.StatoGPS;
    // Both working coordinates near zero are treated as having no valid position, and the job is
    // left untouched.
    if (std::fabs(s.EstLav) < kNonImpostato && std::fabs(s.NordLav) < kNonImpostato) {
        suona(200);
        flash(trad("StrInvalidGPSData!"));
        return;
    }
    suona(402);
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        w->IsWorking = true;
        w->Fase = 1;
        if (!v_.NotaInizioSoloInMoto || moveNoto(g))
            puntoForzato(*w, g, v_.NotaInizio, adesso);
        const std::string primaPass = w->Campitor.SezPrimaPass;
        sezioniLive().Modifica([&](TSezioni& t) {
            t.SezAttiveStr = primaPass;
            ToolExtensionCalc(t);
        });
    }
    // The rest follows once the wait has passed, in the cycle's step.
    attendi(Attesa{Differito::PuntoA, adesso + kAttesaPuntoA, LavoroRipreso});
}

// Second half of taking point A, run once the wait is over. For a resumed job it just redraws the
// buttons, so the stored point A is not overwritten.
void ModoAB::completaPuntoA(bool ripreso, platform::Tick adesso)
{
    if (!ripreso && c_.Lavoro) {
        // A new snapshot is read here, so A is the position after the wait and not the one at the
        // button press.
        const GnssSnapshot g = SnapshotAttuale();
        const TStatoGPS& s = g.StatoGPS;
        double dirGon = s.Direz;
        double larg = 0.0;
        {
            auto w = c_.Lavoro->Scrivi();
            if (!w)
                return;
            w->ModPtA = TPunti{};
            w->ModPtA.Est = s.EstLav;
            w->ModPtA.Nord = s.NordLav;
            w->ModPtA.Quota = s.QuotaLav;
            if (moveNoto(g))
                puntoForzato(*w, g, kNotaPointA, adesso);
            // Counting as fully hooked during phase 1 is what lets PassoComune record the drive
            // from A to B and update the perimeter.
            w->Agganciato = 100;
            larg = w->Campitor.LargMax;
        }
        if (c_.Vista) {
            c_.Vista->VKElGr.AddObj(tipo_ogg::Start, s.EstLav, s.NordLav, s.QuotaLav, dirGon, larg, 0, 0,
                                    tipo_ogg::ColStartIn, tipo_ogg::ColStartOut, "");
            c_.Vista->VKElGr.AddObj(tipo_ogg::PtTextR, s.EstLav, s.NordLav, s.QuotaLav, dirGon, 30, 1, 0,
                                    tipo_ogg::ColRosso, tipo_ogg::ColRosso, "A");
        }
    }
    VKModAB_BtSelezAB();
}

// Takes point B, creates the reference pass and starts phase 2. It returns false, leaving the job
// unchanged, when A is still pending, when B would lie too close to A or when the variant wants
// more recorded points.
bool ModoAB::VKModPtABCompletaAB(bool LavoroRipreso)
{
    if (!c_.Lavoro)
        return false;
    // Point A is not taken yet: B cannot be measured from it.
    if (attesaDi(Differito::PuntoA))
        return false;
    const GnssSnapshot g = SnapshotAttuale();
    const platform::Tick adesso = Adesso();
    const TStatoGPS& s = g.StatoGPS;
    bool bNonImpostato = false;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return false;
        bNonImpostato = nonImpostato(l->ModPtB);
        // A point B that is already set is kept, and the distance and point-count checks are
        // skipped for it.
        if (bNonImpostato) {
            if (Distanza2D(s.EstLav, s.NordLav, l->ModPtA.Est, l->ModPtA.Nord) < kDistanzaMinimaAB) {
                flash(trad("StrPtATooClosetoPtB"));
                return false;
            }
            if (v_.PuntiMinimiB && l->LPunti.size() < 3) {
                flash(trad("StrRecordMorePoints"));
                return false;
            }
        }
    }
    suona(403);
    if (!LavoroRipreso) {
        TPunti a, b;
        // This view is read after the write hold has ended, so PassateDopoB must return text that
        // outlives its own call.
        std::string_view esitoPassate;
        {
            auto w = c_.Lavoro->Scrivi();
            if (!w)
                return false;
            w->IsWorking = true;
            w->Fase = 2;
            w->SubFase = 0;
            w->Agganciato = 0;
            w->FilaCorr = kFilaRiferimento;
            w->FilaUltimaFinita = kFilaRiferimento;
            if (bNonImpostato) {
                w->ModPtB = TPunti{};
                w->ModPtB.Est = s.EstLav;
                w->ModPtB.Nord = s.NordLav;
                w->ModPtB.Quota = s.QuotaLav;
            }
            a = w->ModPtA;
            b = w->ModPtB;
            // The reference pass is created as already done, which makes it the anchor for the
            // count of open passes. With three predicted passes and an otherwise empty list, the
            // result is -3 to -1 on the left and 1 to 3 on the right.
            TFile rif = CreaFilaAB(w->Campitor, kFilaRiferimento, 1, a.Est, a.Nord, b.Est, b.Nord);
            rif.First = a;
            rif.Last = b;
            // Full-width edges are set first; the first-pass rule further down then narrows one of
            // them, and the reverse order would undo it.
            rif.DistSx = -w->Campitor.LargMax / 2.0;
            rif.DistDx = w->Campitor.LargMax / 2.0;
            w->LFile.push_back(std::move(rif));
            puntoForzato(*w, g, kNotaPointB, adesso);
            // Must run before new passes are created, since those on the left go in front and
            // front() would then be a different pass.
            ApplicaRegolaPrimaPassata(CalcolaRegolaPrimaPassata(w->Campitor), w->LFile.front());
            // A variant can supply its own passes. Otherwise parallel ones are laid, unless an
            // active plot seeder or the DXF lines provide them.
            if (v_.PassateDopoB)
                esitoPassate = v_.PassateDopoB(*w);
            else if (!pandrel() && !VKModalitaDXFAttiva(w.get()) && c_.Imp)
                VKModPtABCreaFileNuove(*w, c_.Imp->NFilePredette.load());
            w->FileFatte += 1;
            w->Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
            ToolExtensionCalc(w->Campitor);
            puntoForzato(*w, g, kNotaPassEnd, adesso);
        }
        sezioniTutteSpente();
        if (c_.Vista) {
            c_.Vista->Zoom_Type.store(ZT_Tractor);
            if (esitoPassate.empty())
                flash(trad("StrGoToNewPass"));
            else
                flash(esitoPassate);
            const double spess = c_.Programma ? c_.Programma->VKSpessLinePass.load() : 1.0;
            c_.Vista->VKElGr.AddObj(tipo_ogg::PtTextR, b.Est, b.Nord, b.Quota, s.Direz, 30, 1, 0, tipo_ogg::ColRosso,
                                    tipo_ogg::ColRosso, "B");
            c_.Vista->VKElGr.AddObj(tipo_ogg::Start, b.Est, b.Nord, b.Quota, s.Direz,
                                    c_.Lavoro->Leggi()->Campitor.LargMax, 0, 0, tipo_ogg::ColStartIn,
                                    tipo_ogg::ColStartOut, "");
            c_.Vista->VKElGr.AddObjLine(tipo_ogg::PassProj, a.Est, a.Nord, a.Quota, b.Est, b.Nord, b.Quota, spess, 0,
                                        tipo_ogg::ColRosso, 200);
        }
    }
    if (c_.Barra)
        c_.Barra->Clear();
    {
        auto w = c_.Lavoro->Scrivi();
        if (w)
            w->TickStart = adesso;
    }
    // The trial-plot seeder lays its grid and the passes of its plots.
    if (const auto p = pandrel()) {
        if (!LavoroRipreso) {
            {
                auto w = c_.Lavoro->Scrivi();
                // Points recorded between A and B are dropped before a new plot project is made; a
                // resumed job keeps its points and just lays its passes again.
                if (w)
                    w->LPunti.Svuota();
            }
            p->NuovoProgetto();
        } else {
            p->CreaFile();
        }
        p->DisegnaProgetto();
    }
    salva(false);
    return true;
}

// Closes the current pass inside the caller's write hold; fine decides where the pass ended. The
// counter, the section switch-off and the release from the pass happen even if the current number
// is no longer in the list.
void ModoAB::ChiudiFilaCorrente(TWork& w, const GnssSnapshot& g, platform::Tick adesso, const PuntoFineFila& fine)
{
    // The end note is recorded twice: here with the live sections as they were while working, and
    // again below after they have been switched off.
    puntoForzato(w, g, kNotaPassEnd, adesso);
    if (c_.Vista)
        VKTogliBarraLed(*c_.Vista);
    w.FileFatte += 1;
    // A pass left during a hooking attempt, where Agganciato is 1 to 99, does not become the last
    // finished one.
    if (w.Agganciato == 100)
        w.FilaUltimaFinita = w.FilaCorr;
    const int i = VKModPtABTrovaIndiceFila(w, w.FilaCorr);
    if (i >= 0) {
        TFile& f = w.LFile[static_cast<std::size_t>(i)];
        f.Fatta = 1;
        // An empty result leaves the stored end of the pass as it was.
        if (const std::optional<TPunti> p = fine(w, f)) {
            f.Last.Est = p->Est;
            f.Last.Nord = p->Nord;
        }
    }
    w.Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
    ToolExtensionCalc(w.Campitor);
    sezioniTutteSpente();
    puntoForzato(w, g, kNotaPassEnd, adesso);
    w.Agganciato = 0;
    // A pass ended during an attempt must not leave the attempt's note on
    // the points recorded after it.
    w.NotaDefaultPuntiSalvati.clear();
}

void ModoAB::VKModPtABTerminaFila()
{
    if (!c_.Lavoro)
        return;
    const GnssSnapshot g = SnapshotAttuale();
    const platform::Tick adesso = Adesso();
    suona(403);
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        ChiudiFilaCorrente(*w, g, adesso, [&g](const TWork&, const TFile& f) -> std::optional<TPunti> {
            TPunti p;
            p.Est = g.StatoGPS.EstLav;
            p.Nord = g.StatoGPS.NordLav;
            // The end is projected onto the A-B line, so Last lies on the pass even if the vehicle
            // stood beside it.
            IntersezPRetta(p.Est, p.Nord, f.PT1.Est, f.PT1.Nord, f.PT2.Est, f.PT2.Nord, p.Est, p.Nord);
            return p;
        });
        // Runs after the pass was marked done, because the count depends on it. Closing pass 1 in
        // a list from -3 to 3 with three predicted passes leaves two open on the right, so pass 4
        // is added.
        if (!pandrel() && !VKModalitaDXFAttiva(w.get()) && c_.Imp)
            VKModPtABCreaFileNuove(*w, c_.Imp->NFilePredette.load());
    }
    if (const auto p = pandrel())
        p->ImpostaAutomatico(-1);
    if (c_.Imp && c_.Vista && c_.Imp->InfoBarLed.load() && c_.Imp->ZoomChange.load()) {
        c_.Vista->Zoom_Tractor_Larg.store(c_.Imp->ZoomDimNorm.load());
        c_.Vista->Zoom_Job_Larg.store(c_.Imp->ZoomDimNorm.load());
    }
    flash(trad("StrGoToNewPass"));
    salva(true);
}

// Stops the work at once by switching sections off and setting phase 3; the message, the save and
// the final sound follow in completaFineLavoro after the wait.
void ModoAB::VKModPtABTerminaLavoro()
{
    if (!c_.Lavoro)
        return;
    sezioniTutteSpente();
    {
        auto w = c_.Lavoro->Scrivi();
        if (!w)
            return;
        w->Campitor.SezAttiveStr = ToolLargStrDisattivaAllSez();
        ToolExtensionCalc(w->Campitor);
        w->Fase = 3;
        w->IsWorking = false;
    }
    if (c_.Vista)
        c_.Vista->Zoom_Type.store(ZT_Job);
    // The slot holds a single wait, so this one replaces a point A that is still pending.
    attendi(Attesa{Differito::FineLavoro, Adesso() + kAttesaFineLavoro, false});
}

void ModoAB::completaFineLavoro()
{
    if (c_.Vista) {
        VKTogliBarraLed(*c_.Vista);
        flash(trad("StrJOBFINISHED"));
        c_.Vista->TipoCoord.store(0);
    }
    if (c_.Barra)
        c_.Barra->Clear();
    salva(true);
    suona(301);
}

// Publishes the distance from the current pass for the light bar and returns true if it is usable.
// On failure after the job was read it publishes NaN, so that no old distance remains.
bool ModoAB::VKModABGestDist(const GnssSnapshot& g, platform::Tick adesso)
{
    if (!c_.Lavoro || !c_.Programma)
        return false;
    const double L = c_.DistAsseSterzo ? c_.DistAsseSterzo() : 0.0;
    const double dir = VKTrovaDirCorrente(g, c_.PosizioneAttrezzo);
    double d = 0.0;
    int agganciato = 0;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return false;
        const int i = VKModPtABTrovaIndiceFila(*l, l->FilaCorr);
        if (i < 0) {
            // No pass to guide on: the light bar must not keep showing the
            // last distance as if it were current.
            c_.Programma->DistBarLed.store(std::numeric_limits<double>::quiet_NaN());
            if (c_.Vista) {
                if (c_.Vista->Disposizione().Led)
                    VKTogliBarraLed(*c_.Vista);
                c_.Vista->FlashMsg("ERROR", 0, kDurataMsg);
            }
            return false;
        }
        d = DistanzaTrasversaleAB(l->LFile[static_cast<std::size_t>(i)], g.StatoGPS.EstGPSCentro,
                                  g.StatoGPS.NordGPSCentro, dir, L, g.StatoGPS.GetMoveStatus() == kMoveIndietro);
        agganciato = l->Agganciato;
    }
    if (!std::isfinite(d)) {
        c_.Programma->DistBarLed.store(std::numeric_limits<double>::quiet_NaN());
        return false;
    }
    const bool barra = c_.Vista && c_.Vista->Disposizione().Led;
    // The off-line alarm needs a fully hooked pass and a visible light bar. Its time is stored so
    // that the next sound has to wait for the interval.
    if (agganciato == 100 && barra) {
        if (const auto s = SuonoFuoriLinea(d, adesso, c_.Programma->LastSoundTimeHook.load())) {
            suona(*s);
            c_.Programma->LastSoundTimeHook.store(adesso);
        }
    }
    c_.Programma->DistBarLed.store(d);
    return true;
}

// Decides for each section of the current pass whether it should be on, by testing the ground
// under it. The read hold lasts through the complete function because fila and w point into the
// job.
void ModoAB::VKModPtAb_IsSectionsActive(const GnssSnapshot& g)
{
    if (!c_.Lavoro)
        return;
    auto l = c_.Lavoro->Leggi();
    if (!l)
        return;
    const int i = VKModPtABTrovaIndiceFila(*l, l->FilaCorr);
    if (i < 0)
        return;
    const TFile& fila = l->LFile[static_cast<std::size_t>(i)];
    std::shared_ptr<const TSezioni> ora = sezioniLive().Leggi();
    if (!ToolWithSection(*ora)) {
        const std::string tutte = ToolLargStrAttivaAllSez(ora->SezioniMax, ToolTypeSection(*ora) == 1);
        // A tool without sections is simply kept fully on while a current pass exists, and is
        // written just when the string differs.
        if (ora->SezAttiveStr != tutte)
            sezioniLive().Modifica([&](TSezioni& t) {
                t.SezAttiveStr = tutte;
                ToolExtensionCalc(t);
            });
        return;
    }
    const bool dispari = ToolTypeSection(*ora) == 1;
    const double dir = VKTrovaDirCorrente(g, c_.PosizioneAttrezzo);
    // Unit vector to the right of travel: heading east it is (0, -1), so an offset of +2 lies 2 m
    // south and a negative one lies north.
    const double rx = std::cos(dir - std::numbers::pi / 2), ry = std::sin(dir - std::numbers::pi / 2);
    const double We = g.StatoGPS.EstLav, Wn = g.StatoGPS.NordLav;
    const int setOverlap = c_.Imp ? c_.Imp->SetOverlap.load() : 0;
    const bool passOverlap = c_.Imp && c_.Imp->PassOverlap.load();
    const bool daScheda = c_.Sezioni && c_.Sezioni->SezioniDaScheda();
    double velocita = g.StatoGPS.Speed;
    // The sign tells the coverage test that the tool is moving backwards, whichever sign the
    // receiver's speed had.
    if (g.StatoGPS.GetMoveStatus() == kMoveIndietro)
        velocita = -std::fabs(velocita);
    const TWork* w = l.get();
    std::string attive = ora->SezAttiveStr;
    for (std::size_t k = 0; k < fila.LInfoSez.size(); ++k) {
        const TPassataSez& sez = fila.LInfoSez[k];
        const auto lavorato = [&](double dist) {
            return VKSezioneDentroPassata(indice_, w, We + dist * rx, Wn + dist * ry, velocita);
        };
        const bool medio = lavorato(sez.DstAssMed);
        bool on = medio;
        // The two edge probes are evaluated just for the modes that use them; otherwise the middle
        // alone decides.
        if (setOverlap == 1 || setOverlap == -1)
            on = SezioneSuLavorato(setOverlap, medio, lavorato(sez.DstAssMin), lavorato(sez.DstAssMax));
        const int n = static_cast<int>(k) + 1;
        const bool chiusa = daScheda && !c_.Sezioni->SezioneAperta(n);
        // Despite its name, on means that the ground is already worked. The section then goes off
        // unless overlap is allowed, and a section the board reports as closed goes off
        // regardless.
        const bool spegni = (on && !passOverlap) || chiusa;
        attive = spegni ? ToolLargDisattivaSez(attive, sez.CodSez, dispari) : ToolLargAttivaSez(attive, sez.CodSez, dispari);
        // The board is told to hold the section closed on worked ground and also while no pass is
        // hooked. It counts sections from 1, whereas the section string is addressed by CodSez.
        if (c_.Sezioni)
            c_.Sezioni->ForzaChiusuraSezione(n, (on && !passOverlap) || l->Agganciato == 0);
    }
    // Changes are gathered in a local string and published once, so readers do not see a
    // half-updated set of sections.
    if (attive != ora->SezAttiveStr)
        sezioniLive().Modifica([&](TSezioni& t) {
            t.SezAttiveStr = attive;
            ToolExtensionCalc(t);
        });
}

void ModoAB::VerificaSezioni() { VKModPtAb_IsSectionsActive(SnapshotAttuale()); }

void ModoAB::AggancioManuale()
{
    if (c_.Aggancio)
        c_.Aggancio->AggancioManuale(SnapshotAttuale(), Adesso());
}

void ModoAB::TerminaFila() { VKModPtABTerminaFila(); }

bool ModoAB::inAttesa() const
{
    std::lock_guard<std::mutex> g(attesaM_);
    return attesa_.has_value();
}

bool ModoAB::AttesaPuntoA() const { return attesaDi(Differito::PuntoA); }

void ModoAB::EseguiAttese(platform::Tick adesso)
{
    // The wait has already left its slot and the mutex is free when the action runs, so the action
    // may query or set waits without blocking itself.
    if (const std::optional<Attesa> scaduta = prendiAttesaScaduta(adesso)) {
        if (scaduta->cosa == Differito::PuntoA)
            completaPuntoA(scaduta->ripreso, adesso);
        else
            completaFineLavoro();
    }
}

bool ModoAB::attesaDi(Differito cosa) const
{
    std::lock_guard<std::mutex> g(attesaM_);
    return attesa_ && attesa_->cosa == cosa;
}

// Overwrites whatever was waiting, since there is one slot and no queue.
void ModoAB::attendi(const Attesa& a)
{
    std::lock_guard<std::mutex> g(attesaM_);
    attesa_ = a;
}

std::optional<ModoAB::Attesa> ModoAB::prendiAttesaScaduta(platform::Tick adesso)
{
    std::lock_guard<std::mutex> g(attesaM_);
    // The tick difference is unsigned, so a deadline still ahead shows up as a huge value. With a
    // deadline of 1000, tick 990 gives 0xFFFFFFF6 and is not due, while tick 1000 gives 0 and is.
    // This also holds when the counter wraps.
    if (!attesa_ || platform::ticksBetween(attesa_->scadenza, adesso) >= 0x80000000u)
        return std::nullopt;
    std::optional<Attesa> a = attesa_;
    attesa_.reset();
    return a;
}

// The part of a cycle that does not depend on how passes are searched or distances measured: cerca
// supplies the nearest pass and perimetro enables the measurement from point A. The result stays
// invalid when the job or the position data is absent.
EsitoPasso ModoAB::PassoComune(const CicloCalcoli& ciclo, const CercaFilaModo& cerca, bool perimetro)
{
    EsitoPasso esito;
    if (!c_.Lavoro || !ciclo.Gnss)
        return esito;
    const GnssSnapshot& g = *ciclo.Gnss;
    const platform::Tick adesso = ciclo.Adesso;
    // Runs before the job is read, so a point A completed in this cycle already counts in the
    // state used below.
    EseguiAttese(adesso);

    int fase = 0, subFase = 0, agganciato = 0;
    double distA = 0.0, perimetroOra = 0.0;
    {
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return esito;
        fase = l->Fase;
        subFase = l->SubFase;
        agganciato = l->Agganciato;
        distA = perimetro ? Distanza2D(l->ModPtA.Est, l->ModPtA.Nord, g.StatoGPS.EstLav, g.StatoGPS.NordLav) : 0.0;
        perimetroOra = l->Perimetro;
    }
    const std::uint8_t moto = g.StatoGPS.GetMoveStatus();
    const bool inMoto = moto != kMoveSconosciuto;

    if (fase == 0 || fase == 1) {
        const bool mappa = !c_.Vista || c_.Vista->FormVirtual.load() == kPaginaMappa;
        // Brings the buttons back if the bar was cleared while a point is still to be taken, but
        // not during a wait, when a press would be ignored. Without a view the map page is
        // assumed.
        if (mappa && c_.Barra && !c_.Barra->Visible() && !inAttesa())
            VKModAB_BtSelezAB();
    }
    // The perimeter is written only when it changed enough to be seen, so
    // the drive from A to B does not pause the drawing every cycle.
    if (fase == 1 && inMoto && agganciato == 100 && std::fabs(distA - perimetroOra) >= 0.01) {
        auto w = c_.Lavoro->Scrivi();
        if (w)
            w->Perimetro = distA;
    }
    if (fase == 2) {
        // The first cycle of phase 2 prepares the display and moves to subphase 1; guiding begins
        // in the next cycle, because the local copy still holds 0.
        if (subFase == 0) {
            if (c_.Vista) {
                c_.Vista->CounterMsg("", 0);
                c_.Vista->TipoCoord.store(1);
            }
            auto w = c_.Lavoro->Scrivi();
            if (w)
                w->SubFase = 1;
        } else if (subFase == 1 && (!v_.PassateGuidate || v_.PassateGuidate())) {
            VKModPtAb_IsSectionsActive(g);
            const bool guida = moto == kMoveAvanti || moto == kMoveIndietro;
            const bool autoHook = c_.Imp && c_.Imp->AutoHook.load();
            const bool box = c_.AggancioDaBox && c_.AggancioDaBox();
            if (agganciato == 0 && guida && autoHook && !box && v_.AggancioAutomatico) {
                // Unless hooking is set to accept every pass, the search leaves out those already
                // done.
                const bool sempre = c_.Imp && c_.Imp->AgganciaSempre.load();
                FilaVicinaTrovata f;
                {
                    auto l = c_.Lavoro->Leggi();
                    // The search result is copied out and the hold released before the engine is
                    // called, since the engine adapter takes its own hold on the job.
                    if (l)
                        f = cerca(*l, g, !sempre);
                }
                const double soglia = (c_.Derivati ? *c_.Derivati : valoriDerivati()).PrecDistAggancio.load();
                // Trovata is tested first because a failed search reports a distance of -1.0,
                // which would pass the threshold.
                if (f.Trovata() && f.Distanza < soglia && c_.Aggancio && c_.Aggancio->DirezioneOK(f.IndFila, g))
                    c_.Aggancio->Aggancia(f.IndFila, f.P1oP2, true, true, g, adesso);
            } else if (agganciato >= 1 && agganciato <= 99 && autoHook) {
                if (c_.Aggancio)
                    c_.Aggancio->TentativoContinua(g, adesso);
            } else if (agganciato == 100) {
                if (c_.Aggancio)
                    c_.Aggancio->GestioneAggancio(g, adesso);
            }
        }
    }
    {
        // Read again because the steps above may have hooked or released a pass, and both the
        // result and the point recording need the new state.
        auto l = c_.Lavoro->Leggi();
        if (!l)
            return esito;
        esito.Valido = true;
        esito.Agganciato = l->Agganciato;
        esito.Passate = l->LFile.size();
    }
    // Points are recorded during attempts as well as when fully hooked, and also between A and B.
    // An unknown movement state records nothing.
    if (esito.Agganciato > 0 && inMoto)
        registraPunto(g, adesso);
    return esito;
}

void ModoAB::Passo(const CicloCalcoli& ciclo)
{
    const EsitoPasso e = PassoComune(
        ciclo,
        [](const TWork& w, const GnssSnapshot& g, bool soloNonFatte) {
            FilaVicinaTrovata f;
            int ind = -1, p1op2 = 1;
            f.Distanza = VKModPtABFilaVicina(w.LFile, g.StatoGPS.EstLav, g.StatoGPS.NordLav, soloNonFatte,
                                             VKModalitaDXFAttiva(&w), ind, p1op2);
            f.IndFila = ind;
            f.P1oP2 = p1op2;
            return f;
        },
        true);
    // During phase 1 Agganciato is already 100 without there being a reference pass; the test on
    // the number of passes keeps a new job out of the distance step.
    if (e.Valido && e.Agganciato == 100 && e.Passate > 0) {
        // The light bar is opened after a valid distance has been published, so it does not appear
        // with an old value.
        if (VKModABGestDist(*ciclo.Gnss, ciclo.Adesso) && c_.Vista && !c_.Vista->Disposizione().Led && c_.Imp)
            VKAbilitaBarraLed(*c_.Vista, c_.Imp->InfoBarLed.load(), false);
    }
}

namespace {

// Lets the mode drive the hooking engine through its small interface by building the engine's
// cycle data for each call. It keeps references to the engine and the job, so both must outlive
// it.
class AggancioDaMotore final : public MotoreAggancioAB {
public:
    AggancioDaMotore(MotoreAggancio& m, LavoroCorrente& lavoro, std::function<CicloAggancio(platform::Tick)> ciclo)
        : m_(m), lavoro_(lavoro), ciclo_(std::move(ciclo))
    {
    }
    bool DirezioneOK(int IndFila, const GnssSnapshot& gnss) override
    {
        // The direction test has no current time to pass on, so its cycle carries tick 0.
        const CicloAggancio c = ciclo(gnss, 0);
        // The engine reads the job under the caller's hold.
        auto l = lavoro_.Leggi();
        return l && m_.VKModPtABDirezioneOK(c, *l, IndFila);
    }
    void Aggancia(int IndFila, int P1oP2, bool Tentativo, bool Automatico, const GnssSnapshot& gnss,
                  platform::Tick adesso) override
    {
        // The engine reports a point through these two, which this interface does not pass on.
        double x = 0.0, y = 0.0;
        m_.VKAgganciaAB(ciclo(gnss, adesso), IndFila, P1oP2, Tentativo, x, y, Automatico);
    }
    void TentativoContinua(const GnssSnapshot& gnss, platform::Tick adesso) override
    {
        m_.VKModPTABAgganciaTentativoContinua(ciclo(gnss, adesso));
    }
    void GestioneAggancio(const GnssSnapshot& gnss, platform::Tick adesso) override
    {
        m_.VKModPtABGestioneAggancio(ciclo(gnss, adesso));
    }
    void AggancioManuale(const GnssSnapshot& gnss, platform::Tick adesso) override
    {
        m_.VKModPtABAggancioManuale(ciclo(gnss, adesso));
    }

private:
    CicloAggancio ciclo(const GnssSnapshot& gnss, platform::Tick adesso) const
    {
        // The callback fills the cycle, then the time and position of this call replace whatever
        // it set. Gnss points at the caller's snapshot, so the cycle must not be kept beyond the
        // call.
        CicloAggancio c = ciclo_ ? ciclo_(adesso) : CicloAggancio{};
        c.Adesso = adesso;
        c.Gnss = &gnss;
        return c;
    }

    MotoreAggancio& m_;
    LavoroCorrente& lavoro_;
    std::function<CicloAggancio(platform::Tick)> ciclo_;
};

} // namespace

std::unique_ptr<MotoreAggancioAB> AggancioABDa(MotoreAggancio& motore, LavoroCorrente& lavoro,
                                               std::function<CicloAggancio(platform::Tick)> ciclo)
{
    return std::make_unique<AggancioDaMotore>(motore, lavoro, std::move(ciclo));
}

// Gives the engine the way back into the mode: finding the nearest pass, by the same search as
// Passo, and ending the current one. The mode is captured by reference, so it must live as long as
// the engine may call these operations.
void CollegaMotoreAggancio(MotoreAggancio& motore, ModoAB& modo)
{
    OperazioniModoAB op;
    op.FilaVicina = [](const TWork& w, double E, double N, bool soloNonFatte) {
        FilaVicinaTrovata t;
        int ind = -1, p1op2 = 1;
        t.Distanza = VKModPtABFilaVicina(w.LFile, E, N, soloNonFatte, VKModalitaDXFAttiva(&w), ind, p1op2);
        t.IndFila = ind;
        t.P1oP2 = p1op2;
        return t;
    };
    op.TerminaFila = [&modo] { modo.VKModPtABTerminaFila(); };
    motore.ImpostaOperazioniModo(std::move(op));
}

} // namespace velkor
