// The Industry 4.0 implement profiles with logic of their own: the tractor
// box, the pile driver's piston board, the rotary tiller, the planter, the
// fruit-picking platform, the balers and the grape harvesters.
//
// Each profile follows the implement box's pattern: at its start it tells
// the board layer which ports to use and which sensors each board carries,
// then its worker reads the boards through the layer and runs the
// profile's own steps on the fresh readings. A cycle whose board did not
// answer is abandoned: the profile keeps its state and its outputs go
// neutral.
//
// The marks the profiles leave on the map (plants, plant lines, weighed
// bins, bales, grape unloadings) are map objects in the view port's store
// (CElemVK), added one short change at a time under the store's own lock.
// Each profile keeps an index of its own marks (counts and a grid for the
// "nothing within 0.1 m" test) and brings it up to date from the objects
// added since its last look, so a cycle never walks the whole list.
//
// Threads: AttivaThread / DisattThread on the window thread or the start-up
// sequence; the worker is the only writer of a profile's state. Readers
// (bar, information cells, map, telemetry, piston automatic, hook rule)
// take copies under the profile's lock or atomics.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/attrezzo.h"
#include "core/dev_industria40.h"
#include "core/elementi_mappa.h"
#include "core/servizi_dispositivi.h"
#include "devices/industria40.h"
#include "devices/lavoratore_profilo40.h"

namespace velkor {

class TIndustria40Auto;

// ---------------------------------------------------------------------------
// What the profiles read of the program.

// The work point, as the last fix gives it.
struct PosizioneProfilo {
    double Est = 0.0, Nord = 0.0;
    double Dir = 0.0;      // direction of travel, mathematical angle (rad)
    double DirezGon = 0.0; // the receiver's heading as stored (gon)
    double Speed = 0.0;    // km/h
};

// The open job, as the profiles need it.
struct LavoroProfilo {
    bool Aperto = false;
    bool InPausa = false;
    bool FaseLavorazione = false;
    std::int32_t Agganciato = 0;
    std::string Nome;
};

struct DipendenzeProfilo40 {
    TIndustria40* Ind = nullptr;
    // The device name stands in one of the current tool's implement (or,
    // for the tractor box, tractor) slots among its Industry 4.0 devices.
    std::function<bool(std::string_view nome)> Montato;
    // The current tool's configuration (nullptr without one).
    std::function<std::shared_ptr<const TDatiAttrezzo>()> Attrezzo;
    // Milliseconds since local midnight.
    std::function<std::uint32_t()> OraDelGiorno;
    std::function<PosizioneProfilo()> Posizione;
    std::function<LavoroProfilo()> Lavoro;
    // The map's object store; nullptr when there is none.
    CElemVK* Oggetti = nullptr;
    // The worker's pause between two cycles.
    std::chrono::milliseconds Pausa{10};
};

// ---------------------------------------------------------------------------
// The index of a profile's marks on the map.

class IndiceMarchi {
public:
    // The group an object belongs to (its kind or side), nullopt when it is
    // not one of the profile's marks.
    using Gruppo = std::function<std::optional<std::string>(const ROgg&)>;
    explicit IndiceMarchi(Gruppo g) : gruppo_(std::move(g)) {}

    // Brings the index up to date with the list: the objects added since the
    // last look are indexed; a list that was emptied, reloaded or lost an
    // object before the last one looked at is indexed again from the start.
    void Allinea(const std::vector<ROgg>& l);
    // After the profile itself appended l.back().
    void Aggiunto(const std::vector<ROgg>& l) { Allinea(l); }
    int Conta(const std::string& gruppo) const;
    // A mark of the group lies less than `raggio` from the point.
    bool Vicino(const std::string& gruppo, double x, double y, double raggio = 0.1) const;
    // Objects looked at by the last full indexing and since (for tests).
    std::size_t Esaminati() const { return esaminati_; }

private:
    void aggiungi(const std::string& g, double x, double y);
    static std::int64_t cella(double v);

    Gruppo gruppo_;
    struct Dati {
        int Conta = 0;
        std::unordered_map<std::uint64_t, std::vector<std::pair<double, double>>> Griglia;
    };
    std::map<std::string, Dati> gruppi_;
    std::size_t visti_ = 0;     // objects of the list looked at
    std::optional<ROgg> ultimo_; // the last object looked at
    std::size_t esaminati_ = 0;
};

// Reads one board through the layer (the read gate, then the status handed
// to the layer): nullopt when the gate is closed, false when the board did
// not answer.
std::optional<bool> RiceviValoriProfilo(TIndustria40& ind, std::string_view porta, std::stop_token st);

// The raw value of the `n`th sensor (from 1) of the list when it exists and
// sits on board 1; nullopt otherwise. The sensor itself for its OK.
const SensoreIndustria40* SensoreScheda1(const TIndustria40& ind, const std::vector<SensoreIndustria40>& l,
                                         std::size_t n);

// A number with `decimali` decimals and "." whatever the locale.
std::string NumeroFisso(double v, int decimali);

// ---------------------------------------------------------------------------
// Tractor box (IndBoxTrattore40Gen): models 298 / 280 / 278 on the tractor
// slots 3 and 4; it only publishes its sensors.

class TIndBoxTrattore40 final : public DispositivoGen {
public:
    explicit TIndBoxTrattore40(DipendenzeProfilo40 d);
    ~TIndBoxTrattore40() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }

    // The ports the last start used (slot 3, slot 4).
    std::pair<std::string, std::string> Porte() const;

private:
    void settaggioScheda(std::string_view porta, bool m298, bool m280, bool m278) const;
    DipendenzeProfilo40 d_;
    mutable std::mutex m_;
    std::string p3_, p4_;
    LavoratoreProfilo40 lav_;
};

// ---------------------------------------------------------------------------
// Piston board (IndSchedaPistoneGen): the first two counters of board 1
// that the board does not reset itself tell the pile driver's piston
// stroke to come back and to stop.

// The two flags from the counters as the layer has them; nullopt when no
// counter of board 1 can feed them.
std::optional<LetturaPistone> FlagsDaContatori(const TIndustria40& ind, const ListeSensori& l);

class TIndSchedaPistone final : public DispositivoGen, public SchedaPistoneIndustria40 {
public:
    explicit TIndSchedaPistone(DipendenzeProfilo40 d);
    ~TIndSchedaPistone() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }

    // nullopt while the board keeps no piston flags ("SCHEDA PISTONE 1":
    // its counters are reset on the board), so the pile driver reads its
    // own sensor then.
    std::optional<LetturaPistone> FlagsPistone() const override;

private:
    DipendenzeProfilo40 d_;
    mutable std::mutex m_;
    std::optional<LetturaPistone> flag_;
    LavoratoreProfilo40 lav_;
};

// ---------------------------------------------------------------------------
// Rotary tiller (IndFresaGen): working while its rotor counter changed
// within SecAttesa; the hook rule follows it.

struct AggancioFresa {
    std::int64_t Valore = 0;
    std::uint32_t Timer = 0;
    bool Attivo = false;
};
// One step: `a` the counter's value (0 without a counter), `azzeratoDaScheda`
// the board resets the counter at every read (then any count above 0 is
// rotor activity: a steady rotor reports the same count every time).
void GestioneAggancioFresa(AggancioFresa& r, std::int64_t a, bool azzeratoDaScheda, std::uint32_t millisecondi,
                           double secAttesa);

class TIndFresa final : public TIndFresaGen {
public:
    explicit TIndFresa(DipendenzeProfilo40 d);
    ~TIndFresa() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }
    bool AggancioAttivo() const override;
    AggancioFresa Aggancio() const;

private:
    DipendenzeProfilo40 d_;
    mutable std::mutex m_;
    AggancioFresa aggancio_;
    LavoratoreProfilo40 lav_;
};

// ---------------------------------------------------------------------------
// Planter (IndPiantatriceGen): four pressure switches across the bar; a
// plant point where a unit's switch turns on, a line while any is on, the
// plant file beside the job at the stop, row following on the same box.

inline constexpr std::string_view kGraficaPiantatrice = "PIANTATRICE_WARNING";

struct PiantaPiantatrice {
    std::int32_t Posizione = 1;
    std::int32_t Totale = 0;
    std::string Nota = "Piante";
    std::string Val, LastVal;
    bool OK = false;
    std::int32_t Colore = kColoreGrigio;
};

// Lateral offset (m, right positive) of switch k (from 1) of n over the
// bar's width; a single switch lies at the work point.
double OffsetPressostato(int k, int n, double larghezzaBarra);

// The plant file's text from the map objects (CR LF, "%.3f").
std::string TestoFilePiante(const std::vector<ROgg>& oggetti, std::string_view grafica);
// The plant file of the job: <cartella><nome>_PIANTATRICE.TXT; nullopt when
// the name is not a plain file name (a separator, "..", a control
// character) or the path would leave the folder.
std::optional<std::filesystem::path> PercorsoFilePiante(const std::filesystem::path& cartella,
                                                        std::string_view nomeLavoro, std::string_view grafica);

class TIndPiantatrice final : public DispositivoGen {
public:
    struct Extra {
        TIndustria40Auto* Auto = nullptr;
        // The jobs folder.
        std::function<std::filesystem::path()> DirLavori;
        // Why the plant file was not written.
        std::function<void(const std::string&)> Annota;
    };
    TIndPiantatrice(DipendenzeProfilo40 d, Extra e);
    ~TIndPiantatrice() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }

    PiantaPiantatrice Pianta() const;
    // The plant count (telemetry "piante").
    std::int32_t PianteTotale() const { return Pianta().Totale; }
    std::uint32_t WarningTimer() const;

    // The cycle's steps, public for tests (the worker calls them).
    void GestionePianta();
    void GestioneWarning();
    bool SalvaWarning();

private:
    std::string porta() const;
    DipendenzeProfilo40 d_;
    Extra e_;
    mutable std::mutex m_;
    PiantaPiantatrice pianta_;
    std::uint32_t warningTimer_ = 0;
    std::string porta1_;
    IndiceMarchi indice_;
    LavoratoreProfilo40 lav_;
};

// ---------------------------------------------------------------------------
// Fruit-picking platform (IndRaccogliFruttaGen).

inline constexpr std::string_view kGraficaRaccogliFrutta = "RACCOGLIFRUTTA_WARNING";

struct VelocitaRaccogliFrutta {
    std::int32_t Posizione = 1;
    double Speed = 0.0;
    std::string Nota = "Km/h";
    bool OK = false;
    std::int32_t Colore = kColoreGrigio;
};

struct CarrelloRaccogliFrutta {
    std::int32_t Posizione = 2;
    std::int32_t Fase = 0; // 0 empty, 1 loaded, 2 lowering, 3 lifting
    std::int32_t LastFase = 0;
    std::int32_t Fondello = 0, Stelo = 0;
    std::int32_t Tara = 0, Lordo = 0, Netto = 0;
    std::array<std::int32_t, 10> Peso{}; // newest first, 0 no sample
    double Kili = 0.0;
    std::array<std::string, 2> Testo;
    std::int32_t Colore = kColoreGrigio;
};

// The weighing pace and the bin's state machine: one step with the two
// readings (already 0 when missing or below the minimum) at that time of
// day. `timer`/`attesa` are the pace's state.
void GestioneCarrelloPasso(CarrelloRaccogliFrutta& c, std::uint32_t& timer, std::uint32_t& attesa,
                           std::uint32_t millisecondi, std::int32_t fondello, std::int32_t stelo,
                           const TIndRaccogliFruttaDev& dev);

// The cart as the information cells show it (T, L, N, P/K).
struct CelleRaccogliFrutta {
    bool Visibili = false; // the bin is empty or loaded
    std::int32_t Fase = 0;
    std::int32_t Tara = 0, Lordo = 0, Netto = 0;
    double PuntiSuKili = 0.0;
    double Kili = 0.0;
};

class TIndRaccogliFrutta final : public TIndRaccogliFruttaGen {
public:
    struct Extra {
        // The least distance between recorded points (the speed's OK).
        std::function<double()> PrecPtDistMin;
    };
    TIndRaccogliFrutta(DipendenzeProfilo40 d, Extra e);
    ~TIndRaccogliFrutta() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }
    void GestioneColorePassate(std::int32_t& running, std::int32_t& finished) override;

    VelocitaRaccogliFrutta Velocita() const;
    CarrelloRaccogliFrutta Carrello() const;
    CelleRaccogliFrutta Celle() const;
    // The net weight of the last bin (telemetry "kili").
    double Kili() const { return Carrello().Kili; }

    // Code 6121: the editor of the points per kilo is asked for; the window
    // timer takes the request (true once) while the profile runs.
    void RichiediFinestraPuntiSuKili() { finestraPuntiSuKili_.store(true); }
    bool PrendiRichiestaPuntiSuKili();

    // The cycle's steps, public for tests.
    void GestioneVelocita();
    void GestioneCarrello();
    void GestioneWarning();

private:
    DipendenzeProfilo40 d_;
    Extra e_;
    mutable std::mutex m_;
    VelocitaRaccogliFrutta velocita_;
    CarrelloRaccogliFrutta carrello_;
    std::uint32_t timer_ = 0, attesa_ = 1000;
    std::atomic<bool> finestraPuntiSuKili_{false};
    LavoratoreProfilo40 lav_;
};

// ---------------------------------------------------------------------------
// Balers (IndRotopressaGen): 17 models; a bale point where the bale sensor
// comes on, the sensor ignored for a set time after each change.

inline constexpr std::string_view kGraficaRotopressa = "ROTOPRESSA_WARNING";

enum class ModelloRotopressa : std::uint8_t {
    ModKrone1, ModKrone2, ModKrone3, ModKrone4, ModMascar, ModMaschio1, ModMaschio4, ModMaschio6, ModMaschio7,
    ModMaschio050170, ModMaschio050200, ModMaschio050204, ModMaschio050216, ModKuhn1, ModNewHolland, ModVicon1,
    ModBrusante,
};
inline constexpr std::size_t kModelliRotopressa = 17;
const std::array<std::pair<ModelloRotopressa, const char*>, kModelliRotopressa>& CatalogoRotopressa();

struct BallaRotopressa {
    std::int32_t Posizione = 1;
    std::int32_t Totale = 0;
    std::string Nota = "Balle";
    bool OK = false, PrendeOK = false, PerdeOK = false;
    std::int32_t Colore = kColoreGrigio;
};
struct ContSecRotopressa {
    std::int32_t Posizione = 2;
    std::string Conteggio;
    std::string Nota;
    bool OK = false;
    std::int32_t Colore = kColoreGrigio;
};

// The remaining whole seconds of a wait (0: over).
std::int32_t SecondiAttesa(double attesa, std::uint32_t millisecondi, std::uint32_t timer);

class TIndRotopressa final : public DispositivoGen {
public:
    using Flag = std::array<bool, kModelliRotopressa>;
    explicit TIndRotopressa(DipendenzeProfilo40 d);
    ~TIndRotopressa() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }

    BallaRotopressa Balla() const;
    ContSecRotopressa ContSec() const;
    // The bale count (telemetry "balle").
    std::int32_t BalleTotale() const { return Balla().Totale; }

    // Start steps, public for tests.
    void SettaggioModalita(const Flag& f) const;
    void SettaggioScheda(const Flag& f, std::string_view porta) const;
    std::string SettaggioImmagine(const Flag& f) const;
    // The cycle's steps at that time of day.
    void Passo(std::uint32_t millisecondi);

private:
    DipendenzeProfilo40 d_;
    mutable std::mutex m_;
    BallaRotopressa balla_;
    ContSecRotopressa contSec_;
    std::uint32_t warningTimer_ = 0;
    double warningAttesa_ = 0.0;
    IndiceMarchi indice_;
    LavoratoreProfilo40 lav_;
};

// ---------------------------------------------------------------------------
// Grape harvesters (IndVendemmiatriceGen): per side, an inclinometer held in
// its range for a set time leaves a point 1 m to that side, carrying the
// side and the bin laser's largest volume.

inline constexpr std::string_view kGraficaVendemmiatrice = "VENDEMMIATRICE_WARNING";

struct PallinoVendemmiatrice {
    std::int32_t Posizione = 1;
    std::int32_t Totale = 0;
    std::uint32_t Timer = 0;
    std::string Nota;
    bool OK = false, Controllo = false, Conferma = false;
    std::int32_t Colore = kColoreGrigio;
};
// One side's step: `b` the sensor's state, `attesa` its wait in seconds.
void GestionePallinoPasso(PallinoVendemmiatrice& p, bool b, double attesa, std::uint32_t millisecondi);

class TIndVendemmiatrice final : public DispositivoGen {
public:
    struct Extra {
        // The bin laser's largest volume of a side, taken (set to 0) in one
        // exchange; nullopt while the laser does not run.
        std::function<std::optional<double>(bool destro)> PrendiVolMax;
    };
    TIndVendemmiatrice(DipendenzeProfilo40 d, Extra e);
    ~TIndVendemmiatrice() override;
    bool ThreadAttivo() const override { return lav_.Attivo(); }
    void AttivaThread() override;
    void DisattThread() override;
    void SegnalaArresto() override { lav_.SegnalaArresto(); }
    bool AttendiArresto(std::chrono::steady_clock::time_point s) override { return lav_.AttendiArresto(s); }

    // Side 1 (left) or 2 (right).
    PallinoVendemmiatrice Pallino(int n) const;
    // The cycle's steps at that time of day.
    void Passo(std::uint32_t millisecondi);

private:
    void gestioneWarning(int n, const PosizioneProfilo& pos);
    DipendenzeProfilo40 d_;
    Extra e_;
    mutable std::mutex m_;
    std::array<PallinoVendemmiatrice, 2> pallino_;
    IndiceMarchi indice_;
    LavoratoreProfilo40 lav_;
};

} // namespace velkor
