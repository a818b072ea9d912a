#include "guidance/support/scenario.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "core/gruppi_dispositivi.h"

namespace velkor::test {

namespace {

// The straight step as the computation thread runs it in phase 2, reduced
// to what the hook scenarios need: the hook part, then a track point while
// hooked and moving.
class ModoRettoProva final : public PassoModalita {
public:
    explicit ModoRettoProva(Scenario& s) : s_(s) {}

    void Passo(const CicloCalcoli& c) override
    {
        if (c.Gnss == nullptr)
            return;
        CicloAggancio a = s_.Ciclo().C;
        a.Adesso = c.Adesso;
        a.Registrazione.Adesso = c.Adesso;
        a.Gnss = c.Gnss;
        bool fase2 = false;
        bool box = false;
        {
            auto l = s_.Lavoro.Leggi();
            if (!l)
                return;
            fase2 = l->Fase == 2 && l->SubFase == 1;
            box = AbilitaAggancioDaBox(*s_.Dispositivi, l.get(), s_.PulsAggancio, a.Registrazione.PiantaPaliPassate);
        }
        if (!fase2)
            return;
        s_.Motore->PassoAggancioAB(a, box);
        std::optional<PuntoDaSalvare> punto;
        {
            auto l = s_.Lavoro.Leggi();
            if (l && l->Agganciato > 0 && c.Gnss->StatoGPS.GetMoveStatus() != 0)
                punto = PuntoTraccia(*l, *c.Gnss, std::string(), false);
        }
        if (punto)
            VKSalvaPunto(s_.Lavoro, *punto, a.Registrazione);
    }
    int FaseLavorazione() const override { return 2; }
    void AggancioManuale() override { s_.Motore->VKModPtABAggancioManuale(s_.Ciclo()); }
    void TerminaFila() override { s_.TerminaFilaProva(); }

private:
    Scenario& s_;
};

// The hook button of the command table.
class ComandiProva final : public EsecutoreComandi {
public:
    explicit ComandiProva(Scenario& s) : s_(s) {}
    void Esegui(InsiemeBottoni insieme, std::int32_t codice, const CicloCalcoli&) override
    {
        if (insieme != InsiemeBottoni::Buttons || codice != kCodicePulsanteAggancio)
            return;
        if (s_.Agganciato() == 0)
            s_.Calcoli().AggancioManuale();
        else
            s_.Calcoli().TerminaFila();
    }

private:
    Scenario& s_;
};

std::filesystem::path cartellaTemporanea()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("velkor_scenario_" + std::to_string(rd()) + "_" + std::to_string(i));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec))
            return p;
    }
    throw std::runtime_error("no temporary folder for the scenario");
}

} // namespace

double GonVerso(double e1, double n1, double e2, double n2)
{
    // Azimuth clockwise from north, in gon.
    double a = std::atan2(e2 - e1, n2 - n1) * 200.0 / std::numbers::pi;
    if (a < 0.0)
        a += 400.0;
    return a;
}

Scenario::Scenario()
{
    // Every event sound has an (empty) file, so VKSuona reaches the sink.
    cartella_ = cartellaTemporanea();
    std::filesystem::create_directory(cartella_ / "Sound");
    for (const SuonoEvento& s : tabellaSuoni())
        std::ofstream(cartella_ / "Sound" / std::string(s.file)).put('\0');
    installaSuoni(cartella_, Suoni);

    Registrazione.RicevitoreRTK = true;
    Registrazione.SoluzioneFissa = true;
    Registrazione.IntervalRecord = 0;
    Registrazione.PrecPtDistMin = 0.2;
    Registrazione.PiantaPaliPassate = 1;

    Motore = std::make_unique<MotoreAggancio>(
        MotoreAggancio::Dipendenze{Lavoro, Programma.LastSoundTimeHook, {}, &Vista, {}});
    Posizione(0.0, 0.0, 0.0, kFermo, 0.0);
}

Scenario::~Scenario()
{
    calcoli_.reset();
    installaSuoni({}, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(cartella_, ec);
}

TWork& Scenario::ApriLavoro(std::int32_t modalita, std::int32_t fase)
{
    auto w = std::make_shared<TWork>();
    w->Modalita = modalita;
    w->Fase = fase;
    w->SubFase = 1;
    w->Campitor.TrattStr = "-3.00;3.00";
    Lavoro.Sostituisci(w);
    return *w;
}

void Scenario::AggiungiFila(std::int32_t num, double e1, double n1, double e2, double n2, bool fatta)
{
    ConLavoro([&](TWork& w) {
        TFile f;
        f.Num = num;
        f.PT1.Est = e1;
        f.PT1.Nord = n1;
        f.PT2.Est = e2;
        f.PT2.Nord = n2;
        f.Fatta = fatta ? 1 : 0;
        w.LFile.push_back(f);
        if (fatta)
            ++w.FileFatte;
    });
}

void Scenario::FileParallele(int quante, double passo)
{
    for (int k = 0; k < quante; ++k)
        AggiungiFila(k + 1, k * passo, 0.0, k * passo, 1000.0);
}

void Scenario::ConLavoro(const std::function<void(TWork&)>& f)
{
    auto w = Lavoro.Scrivi();
    if (!w)
        throw std::logic_error("no job open in the scenario");
    f(*w);
}

std::int32_t Scenario::Agganciato()
{
    auto l = Lavoro.Leggi();
    return l ? l->Agganciato : 0;
}

std::int32_t Scenario::FilaCorr()
{
    auto l = Lavoro.Leggi();
    return l ? l->FilaCorr : 0;
}

std::size_t Scenario::Punti()
{
    auto l = Lavoro.Leggi();
    return l ? l->LPunti.size() : 0;
}

std::vector<TPunti> Scenario::PuntiTraccia()
{
    auto l = Lavoro.Leggi();
    if (!l)
        return {};
    return std::vector<TPunti>(l->LPunti.begin(), l->LPunti.end());
}

void Scenario::Posizione(double E, double N, double gon, std::uint8_t moto, double kmh)
{
    Gnss.Scrivi([&](GnssRecords& r) {
        TStatoGPS& s = r.Strumento.StatoGPS;
        s.EstLav = E;
        s.NordLav = N;
        s.QuotaLav = 100.0;
        s.EstGPSCentro = E;
        s.NordGPSCentro = N;
        s.Direz = gon;
        s.DirDaGPS = gon;
        s.Speed = kmh;
        s.SetMoveStatus(moto);
        s.Ora = "120000.00";
        s.Data = "20261217";
        r.Strumento.Precisione.PDOP = 1.2;
        r.Strumento.Precisione.IsFixed = true;
        r.Strumento.Precisione.NavValid = 4;
        r.Strumento.Satelliti.SatUsati = 12;
    });
}

CicloProva Scenario::Ciclo() const
{
    // One snapshot for the cycle, kept alive with the input.
    CicloProva p;
    p.Snap = std::make_shared<const GnssSnapshot>(Gnss.Snapshot());
    CicloAggancio& c = p.C;
    c.Adesso = Orologio.now();
    c.Gnss = p.Snap.get();
    c.Imp = Imp;
    c.Registrazione = Registrazione;
    c.Registrazione.Adesso = c.Adesso;
    c.Registrazione.Vista = nullptr;
    c.Dispositivi = Dispositivi;
    return p;
}

void Scenario::PassoAggancio(bool daBox)
{
    Motore->PassoAggancioAB(Ciclo(), daBox);
}

void Scenario::Guida(double e1, double n1, double e2, double n2, int passi, std::uint32_t dtMs)
{
    const double gon = GonVerso(e1, n1, e2, n2);
    for (int i = 0; i <= passi; ++i) {
        const double t = passi > 0 ? static_cast<double>(i) / passi : 1.0;
        Posizione(e1 + (e2 - e1) * t, n1 + (n2 - n1) * t, gon, kAvanti);
        PassoAggancio();
        if (i < passi)
            Avanza(dtMs);
    }
}

TCalcoli& Scenario::Calcoli()
{
    if (!calcoli_) {
        if (modi_.Trova(1) == nullptr)
            modi_.Registra(1, std::make_shared<ModoRettoProva>(*this));
        comandi_ = std::make_unique<ComandiProva>(*this);
        HooksCalcoli h;
        h.DopoPassoModalita = [this](const CicloCalcoli&) {
            std::int32_t stato = 0;
            bool box = false;
            {
                auto l = Lavoro.Leggi();
                if (!l)
                    return;
                stato = l->Agganciato;
                box = AbilitaAggancioDaBox(*Dispositivi, l.get(), PulsAggancio, Registrazione.PiantaPaliPassate);
            }
            if (box)
                GestioneAggancioBox(*Dispositivi, stato, Vista.Buttons.LastPressed, [](int c) { VKSuona(c); });
            auto w = Lavoro.Scrivi();
            if (w && FaseLavorazione(w.get())) {
                w->StatoAggancio = AggancioStatus(w->LastAggancio, w->Agganciato);
                w->LastAggancio = w->Agganciato > 0;
            }
        };
        calcoli_ = std::make_unique<TCalcoli>(
            TCalcoli::Dipendenze{Orologio, Programma, Vista, Lavoro, Gnss, Comandi ? Comandi : comandi_.get(), &modi_, h});
    }
    return *calcoli_;
}

void Scenario::PassoCalcoli(std::uint32_t dtMs)
{
    Calcoli().Ciclo();
    if (dtMs > 0)
        Avanza(dtMs);
}

void Scenario::TerminaFilaProva()
{
    ConLavoro([](TWork& w) {
        w.Agganciato = 0;
        w.NotaDefaultPuntiSalvati.clear();
        for (TFile& f : w.LFile)
            if (f.Num == w.FilaCorr && f.Fatta == 0) {
                f.Fatta = 1;
                ++w.FileFatte;
            }
    });
}

std::vector<int> Scenario::CodiciSuoni() const
{
    std::vector<int> v;
    for (const auto& p : Suoni->played())
        v.push_back(p.code);
    return v;
}

} // namespace velkor::test
