/*
 * Turns the set of device managers into group operations: start, stop, wait for the end, and ask
 * whether a group runs. The groups are rebuilt from the caller's ServiziDispositivi on each call,
 * so nothing is kept here in between. On top of the running tests sit the rules for hooking, where
 * the box's wish becomes a code in LastPressed, and for strip colours, where the first matching
 * device decides. On exit, a group's signalling call comes before its waiting call, so that the
 * devices wind down side by side.
 */
#include "core/gruppi_dispositivi.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <cstddef>

#include "core/lavoro.h"
#include "core/rampe_colore.h"

namespace velkor {
namespace {

using Slot = DispositivoGen*;

// Borrowed pointers: the managers stay owned by d, and an empty slot shows up as null. This order
// is the start and stop order, and serialiNominati repeats it for the exit, so a new serial device
// has to enter both lists and one of the two display groups below.
std::array<Slot, 9> dispositiviSeriali(const ServiziDispositivi& d)
{
    return {d.DspCaterpillarGen.get(),    d.DspControlloPiomboGen.get(),
            d.DspControlloSemiGen.get(),  d.DspDistanziometroGen.get(),
            d.DspMappeDiResaMietitrebbiaGen.get(), d.DspMappeDiResaSensoreUmiditaGen.get(),
            d.DspPandrelGen.get(),        d.DspScannerMietitrebbiaGen.get(),
            d.DspVendemmiatriceGen.get()};
}

std::array<Slot, 7> industria40Attrezzo(const ServiziDispositivi& d)
{
    return {d.IndBoxAttrezzo40Gen.get(), d.IndFresaGen.get(),          d.IndPiantatriceGen.get(),
            d.IndRaccogliFruttaGen.get(), d.IndRotopressaGen.get(),   d.IndSchedaPistoneGen.get(),
            d.IndVendemmiatriceGen.get()};
}

std::array<Slot, 8> industria40Tutti(const ServiziDispositivi& d)
{
    const auto a = industria40Attrezzo(d);
    return {a[0], a[1], a[2], a[3], a[4], a[5], a[6], d.IndBoxTrattore40Gen.get()};
}

// The slots of a group with the names the exit logs them by.
struct SlotNominato {
    const char* Nome;
    Slot Dispositivo;
};

std::array<SlotNominato, 9> serialiNominati(const ServiziDispositivi& d)
{
    return {{{"DspCaterpillarGen", d.DspCaterpillarGen.get()},
             {"DspControlloPiomboGen", d.DspControlloPiomboGen.get()},
             {"DspControlloSemiGen", d.DspControlloSemiGen.get()},
             {"DspDistanziometroGen", d.DspDistanziometroGen.get()},
             {"DspMappeDiResaMietitrebbiaGen", d.DspMappeDiResaMietitrebbiaGen.get()},
             {"DspMappeDiResaSensoreUmiditaGen", d.DspMappeDiResaSensoreUmiditaGen.get()},
             {"DspPandrelGen", d.DspPandrelGen.get()},
             {"DspScannerMietitrebbiaGen", d.DspScannerMietitrebbiaGen.get()},
             {"DspVendemmiatriceGen", d.DspVendemmiatriceGen.get()}}};
}

std::array<SlotNominato, 8> industria40Nominati(const ServiziDispositivi& d)
{
    return {{{"IndBoxAttrezzo40Gen", d.IndBoxAttrezzo40Gen.get()},
             {"IndFresaGen", d.IndFresaGen.get()},
             {"IndPiantatriceGen", d.IndPiantatriceGen.get()},
             {"IndRaccogliFruttaGen", d.IndRaccogliFruttaGen.get()},
             {"IndRotopressaGen", d.IndRotopressaGen.get()},
             {"IndSchedaPistoneGen", d.IndSchedaPistoneGen.get()},
             {"IndVendemmiatriceGen", d.IndVendemmiatriceGen.get()},
             {"IndBoxTrattore40Gen", d.IndBoxTrattore40Gen.get()}}};
}

template <std::size_t N>
void segnalaTutti(const std::array<SlotNominato, N>& slots)
{
    for (const SlotNominato& s : slots)
        if (s.Dispositivo != nullptr)
            s.Dispositivo->SegnalaArresto();
}

// Every slot gets the same point in time, not a fresh timeout, so a slow device uses up the
// waiting time of those after it. With a deadline five seconds away and a first device that takes
// four, the second has one second left. A null slot counts as ended.
template <std::size_t N>
std::vector<std::string> attendiTutti(const std::array<SlotNominato, N>& slots,
                                      std::chrono::steady_clock::time_point scadenza)
{
    std::vector<std::string> nonFermi;
    for (const SlotNominato& s : slots)
        if (s.Dispositivo != nullptr && !s.Dispositivo->AttendiArresto(scadenza))
            nonFermi.emplace_back(s.Nome);
    return nonFermi;
}

template <std::size_t N>
bool unoAttivo(const std::array<Slot, N>& slots)
{
    // Empty slots are passed on as they are: ThreadAttivo has to answer false for null, which the
    // callers that dereference after it rely on as well.
    for (Slot s : slots)
        if (ThreadAttivo(s))
            return true;
    return false;
}

std::size_t numeroPressostati(const ServiziDispositivi& d)
{
    return d.Industria40Gen ? d.Industria40Gen->Pressostati().size() : 0;
}

constexpr Colore kBianco = 0xFFFFFF;

// Colours are 24-bit values, so both directions drop the bits above: -1 comes in as 0xFFFFFF.
std::int32_t comeIntero(Colore c) { return static_cast<std::int32_t>(c & 0xFFFFFF); }
Colore comeColore(std::int32_t c) { return static_cast<Colore>(c) & 0xFFFFFF; }

// The mean pressure of the switches from the second on, scaled to 0..100
// by each one's board range; nothing when no switch can be scaled.
std::optional<std::int64_t> pressioneMedia(const TIndustria40Gen& ind)
{
    const std::vector<Pressostato> lista = ind.Pressostati();
    std::int64_t somma = 0;
    std::int64_t quanti = 0;
    // Index 0 is the first switch, which takes no part in the mean; with a single switch the loop
    // does not run and the result is empty.
    for (std::size_t i = 1; i < lista.size(); ++i) {
        const std::optional<TIndustria40Dev> scheda = ind.Scheda(lista[i].Tag);
        if (!scheda)
            continue;
        const std::int32_t m = scheda->ModComunicaz;
        // ModComunicaz picks the range limits, so an index outside MinPressostato leaves the
        // switch out.
        if (m < 0 || m >= static_cast<std::int32_t>(scheda->MinPressostato.size()))
            continue;
        const std::int64_t lo = scheda->MinPressostato[static_cast<std::size_t>(m)];
        const std::int64_t hi = scheda->MaxPressostato[static_cast<std::size_t>(m)];
        // An empty range cannot be scaled: the switch is left out, the point
        // is still recorded.
        if (hi == lo)
            continue;
        // With a range of 400 to 2000 a reading of 1200 gives 800 * 100 / 1600 = 50. Multiplying
        // before dividing keeps the integer result from collapsing to 0. A reversed range works
        // too: 2000 to 400 with a reading of 800 gives -120000 / -1600 = 75.
        somma += (static_cast<std::int64_t>(lista[i].Valore) - lo) * 100 / (hi - lo);
        ++quanti;
    }
    if (quanti == 0)
        return std::nullopt;
    // Readings far outside a narrow range scale beyond 32 bits; the ramp
    // clamps to 0..100 anyway.
    return std::clamp<std::int64_t>(somma / quanti, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

} // namespace

void DispositiviAttivaTutto(const ServiziDispositivi& d)
{
    for (Slot s : dispositiviSeriali(d))
        if (s != nullptr)
            s->AttivaThread();
}

void DispositiviDisattTutto(const ServiziDispositivi& d)
{
    for (Slot s : dispositiviSeriali(d))
        if (s != nullptr)
            s->DisattThread();
}

bool Dispositivi1Attivo(const ServiziDispositivi& d)
{
    return unoAttivo(std::array<Slot, 7>{d.DspCaterpillarGen.get(), d.DspControlloSemiGen.get(),
                                         d.DspDistanziometroGen.get(), d.DspMappeDiResaMietitrebbiaGen.get(),
                                         d.DspPandrelGen.get(), d.DspScannerMietitrebbiaGen.get(),
                                         d.DspVendemmiatriceGen.get()});
}

bool Dispositivi2Attivo(const ServiziDispositivi& d)
{
    return unoAttivo(std::array<Slot, 2>{d.DspControlloPiomboGen.get(), d.DspMappeDiResaSensoreUmiditaGen.get()});
}

bool Industria40ToolAttivo(const ServiziDispositivi& d) { return unoAttivo(industria40Attrezzo(d)); }

bool Industria40TractorAttivo(const ServiziDispositivi& d) { return ThreadAttivo(d.IndBoxTrattore40Gen); }

bool Industria40Attivo(const ServiziDispositivi& d) { return Industria40ToolAttivo(d) || Industria40TractorAttivo(d); }

void Industria40AttivaTutto(const ServiziDispositivi& d)
{
    // One running thread is enough to make the call do nothing, so the managers are not
    // initialised again under a running device; devices that stand still are not started either.
    if (Industria40Attivo(d))
        return;
    if (d.Industria40Gen)
        d.Industria40Gen->Inizializza();
    if (d.Industria40AutoGen)
        d.Industria40AutoGen->Inizializza();
    for (Slot s : industria40Tutti(d))
        if (s != nullptr)
            s->AttivaThread();
}

void Industria40DisattTutto(const ServiziDispositivi& d)
{
    if (!Industria40Attivo(d))
        return;
    for (Slot s : industria40Tutti(d))
        if (s != nullptr)
            s->DisattThread();
}

void DispositiviSegnalaArresto(const ServiziDispositivi& d) { segnalaTutti(serialiNominati(d)); }

std::vector<std::string> DispositiviAttendiArresto(const ServiziDispositivi& d,
                                                   std::chrono::steady_clock::time_point scadenza)
{
    return attendiTutti(serialiNominati(d), scadenza);
}

void Industria40SegnalaArresto(const ServiziDispositivi& d) { segnalaTutti(industria40Nominati(d)); }

std::vector<std::string> Industria40AttendiArresto(const ServiziDispositivi& d,
                                                   std::chrono::steady_clock::time_point scadenza)
{
    return attendiTutti(industria40Nominati(d), scadenza);
}

std::int32_t FaseDiLavoro(std::int32_t modalita)
{
    switch (modalita) {
    case 3:
        return 3;
    case 4:
        return 1;
    default:
        return 2;
    }
}

bool FaseLavorazione(const TWork* Work)
{
    // The null test comes first, so callers may pass a missing job and, after a true answer, use
    // Work without testing it again.
    return Work != nullptr && Work->Fase == FaseDiLavoro(Work->Modalita);
}

int AggancioStatus(bool wasHooked, std::int32_t Agganciato)
{
    // Here only exactly 0 counts as unhooked and only a value above 0 as hooked; a negative
    // Agganciato reports no change from either state.
    if (wasHooked && Agganciato == 0)
        return -1;
    if (!wasHooked && Agganciato > 0)
        return 1;
    return 0;
}

bool PulsanteAggancio(const ServiziDispositivi& d, std::int32_t PulsAggancio)
{
    // Without a running box the setting is not looked at, and AbilitaAggancioDaBox, which negates
    // this answer, then stays false.
    if (!Industria40Attivo(d))
        return true;
    switch (PulsAggancio) {
    case 1:
        return true;
    case 0:
        return false;
    default:
        return numeroPressostati(d) <= 1;
    }
}

bool AbilitaAggancioDaBox(const ServiziDispositivi& d, const TWork* Work, std::int32_t PulsAggancio,
                          int piantaPaliPassate)
{
    if (!FaseLavorazione(Work))
        return false;
    if ((Work->Modalita == 6 || Work->Modalita == 8) && piantaPaliPassate <= 0)
        return false;
    return !PulsanteAggancio(d, PulsAggancio);
}

bool DesiderioAggancioBox(const ServiziDispositivi& d)
{
    if (!Industria40Attivo(d))
        return false;
    bool desiderio = true;
    if (ThreadAttivo(d.IndFresaGen))
        desiderio = d.IndFresaGen->AggancioAttivo();
    // Tested after the tiller, so a running planter wins when both run.
    if (ThreadAttivo(d.IndPiantatriceGen))
        desiderio = false;
    return desiderio;
}

bool GestioneAggancioBox(const ServiziDispositivi& d, std::int32_t Agganciato, std::atomic<std::int32_t>& LastPressed,
                         const std::function<void(int)>& suona)
{
    // Example: a wish of true against Agganciato 0 writes 202 and returns true; if the next call
    // still finds the difference and the 202, it returns false without a click. As 202 is a
    // toggle, it is written only while wish and state differ.
    if (DesiderioAggancioBox(d) == (Agganciato > 0))
        return false;
    // The toggle already waits for the next cycle: a second one would undo it.
    if (LastPressed.load() == kCodicePulsanteAggancio)
        return false;
    if (suona)
        suona(kSuonoClick);
    LastPressed.store(kCodicePulsanteAggancio);
    return true;
}

bool AbilitaColorePassate(const ServiziDispositivi& d)
{
    if (ThreadAttivo(d.DspControlloSemiGen) || ThreadAttivo(d.DspMappeDiResaMietitrebbiaGen) ||
        ThreadAttivo(d.DspScannerMietitrebbiaGen))
        return true;
    if (Industria40Attivo(d))
        return numeroPressostati(d) > 1 || ThreadAttivo(d.IndRaccogliFruttaGen);
    return false;
}

int SchemaAllarmeSemi(int StrColor) { return StrColor >= 5 ? StrColor - 4 : StrColor + 4; }

void GestioneColorePassate(const ServiziDispositivi& d, int StrColor, const ImpostaSchemaColore& imposta,
                           std::int32_t& running, std::int32_t& finished)
{
    // The seed monitor settles the matter alone: even without a setter the function returns here
    // and no later case is tried.
    if (ThreadAttivo(d.DspControlloSemiGen)) {
        const int schema = d.DspControlloSemiGen->AllarmeAttivo() ? SchemaAllarmeSemi(StrColor) : StrColor;
        if (imposta)
            imposta(schema, running, finished);
        return;
    }
    if (ThreadAttivo(d.DspScannerMietitrebbiaGen)) {
        TDspScannerMietitrebbiaGen& s = *d.DspScannerMietitrebbiaGen;
        // The area is read before AreaAzzera restarts the count, so each point is coloured by what
        // was counted since the previous one. The colours passed in are the far ends of the ramps,
        // so the caller has to supply the plain scheme colours each time; feeding the results back
        // in would fade them further.
        const double area = s.AreaTotale();
        const double lo = s.AreaMin();
        const double hi = s.AreaMax();
        running = comeIntero(ValoreToColore1(kBianco, comeColore(running), area, lo, hi));
        finished = comeIntero(ValoreToColore1(kBianco, comeColore(finished), area, lo, hi));
        s.AreaAzzera();
        return;
    }
    if (Industria40Attivo(d)) {
        if (ThreadAttivo(d.IndRaccogliFruttaGen)) {
            d.IndRaccogliFruttaGen->GestioneColorePassate(running, finished);
            return;
        }
        if (!d.Industria40Gen)
            return;
        // pressioneMedia has already limited the mean to 32 bits, so the cast loses nothing; with
        // no usable switch both colours stay as they came in.
        if (const auto media = pressioneMedia(*d.Industria40Gen)) {
            const std::int32_t c = d.Industria40Gen->ValoreToVerde(0, 100, static_cast<std::int32_t>(*media));
            running = c;
            finished = c;
        }
    }
}

} // namespace velkor
