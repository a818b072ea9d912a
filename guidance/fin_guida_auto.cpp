/*
 * Keeps the state and the rules behind the automatic steering settings: port choice, limits and
 * texts of the values, motor test and calibration. Settings live in the current implement's
 * record, read as a copy through Dev and changed through modifica. Ports, sensor type and baud
 * rates are changed inside riavvia, which stops the steering thread first and starts it again
 * afterwards; the other values are stored without a restart. Tests and calibration work through
 * flags and a command text in the shared gen_ object, whose state is read back for the labels.
 * Mostra fills the port lists from which ScegliPorta then picks.
 */
#include "guidance/fin_guida_auto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "guidance/guida_automatica.h"

namespace velkor {

namespace {

// Where each field lives in the record.
struct AccessoCampo {
    const char* Nome;
    // Exactly one of Reale and Intero is set in each row, and the format must suit it: a floating
    // format for Reale, %d for Intero. The other functions test Reale to choose.
    double TGuidaAutomaticaDev::*Reale;
    std::int32_t TGuidaAutomaticaDev::*Intero;
    const char* Formato; // printf format of the value
    const char* Unita;
};

constexpr AccessoCampo kAccessi[] = {
    {"VicinanzaMin", &TGuidaAutomaticaDev::VicinanzaMin, nullptr, "%.2f", " m."},
    {"VicinanzaMax", &TGuidaAutomaticaDev::VicinanzaMax, nullptr, "%.2f", " m."},
    {"VicinanzaDir", &TGuidaAutomaticaDev::VicinanzaDir, nullptr, "%.1f", " gon"}, // the law takes it in gon
    {"MillisecAttesa", nullptr, &TGuidaAutomaticaDev::MillisecAttesa, "%d", ""},
    {"ComMinimo", nullptr, &TGuidaAutomaticaDev::ComMinimo, "%d", ""},
    {"ComMassimo", nullptr, &TGuidaAutomaticaDev::ComMassimo, "%d", ""},
    {"ComAccelerate", nullptr, &TGuidaAutomaticaDev::ComAccelerate, "%d", "%"},
    {"ComRidSpeedMin", &TGuidaAutomaticaDev::ComRidSpeedMin, nullptr, "%.1f", " km/h"},
    {"ComRidSpeedMax", &TGuidaAutomaticaDev::ComRidSpeedMax, nullptr, "%.1f", " km/h"},
    {"ComRidPercentage", nullptr, &TGuidaAutomaticaDev::ComRidPercentage, "%d", "%"},
    {"LimiteGradi", &TGuidaAutomaticaDev::LimiteGradi, nullptr, "%.1f", "°"},
    {"VolRidSpeedMin", &TGuidaAutomaticaDev::VolRidSpeedMin, nullptr, "%.1f", " km/h"},
    {"VolRidSpeedMax", &TGuidaAutomaticaDev::VolRidSpeedMax, nullptr, "%.1f", " km/h"},
    {"VolRidPercentage", nullptr, &TGuidaAutomaticaDev::VolRidPercentage, "%d", "%"},
};

// Null for an unknown name, which the callers turn into 0, no change or an empty text.
const AccessoCampo* accesso(std::string_view nome)
{
    for (const AccessoCampo& a : kAccessi)
        if (nome == a.Nome)
            return &a;
    return nullptr;
}

struct TestoGuidaAuto {
    std::string_view Codice;
    std::string_view Inglese;
};
// Serves twice: as the defaults registered for translation and as the fallback of TestoGuida.
constexpr TestoGuidaAuto kTestiGuida[] = {
    {"StrPort", "Port"},
    {"StrMotorControl", "Motor control"},
    {"StrAngularSensor", "Angular sensor"},
    {"StrInclinometer", "Inclinometer"},
    {"StrCenterBubble", "Center the bubble"},
    {"StrGeneral", "General"},
    {"StrMotorForce", "Motor force"},
    {"StrWait", "Wait"},
    {"StrForce", "Force"},
    {"StrAcceleration", "Acceleration"},
    {"StrReverse", "Reverse"},
    {"StrReductCommand", "Reduct command"},
    {"StrCalibration", "Calibration"},
    {"StrReductRotation", "Reduct rotation"},
    {"StrAutoGuide", "Automatic pilot"},
};

} // namespace

void GuidaAutoRegistraTesti()
{
    for (const TestoGuidaAuto& t : kTestiGuida)
        Trad_AddVoice(t.Codice, t.Inglese);
}

// Tries the translation, then the English default, then returns the code itself, so a label with a
// missing text still shows something.
std::string TestoGuida(std::string_view codice)
{
    std::string t = Trad_Fai(codice);
    if (!t.empty())
        return t;
    for (const TestoGuidaAuto& x : kTestiGuida)
        if (x.Codice == codice)
            return std::string(x.Inglese);
    return std::string(codice);
}

std::string TitoloPaginaGuida(PaginaGuida p)
{
    switch (p) {
    case PaginaGuida::Porte:
        return TestoGuida("StrPort") + " COM";
    case PaginaGuida::Generali:
        return TestoGuida("StrGeneral");
    case PaginaGuida::ForzaMotore1:
        return TestoGuida("StrMotorForce") + " 1";
    case PaginaGuida::ForzaMotore2:
        return TestoGuida("StrMotorForce") + " 2";
    case PaginaGuida::SensoreAngolare1:
        return TestoGuida("StrAngularSensor") + " 1";
    case PaginaGuida::SensoreAngolare2:
        return TestoGuida("StrAngularSensor") + " 2";
    }
    return {};
}

// Picks a row when the configured port is not in the list: the first, or the second when the first
// is COM1 and another exists. -1 means that there is no row at all.
int RigaPortaSostitutiva(const std::vector<std::string>& righe)
{
    if (righe.empty())
        return -1;
    return righe.size() >= 2 && Upper(NomePortaDaVoce(righe[0])) == "COM1" ? 1 : 0;
}

std::string ComandoTestMotore(const TGuidaAutomaticaDev& dev, bool destra, bool massimo)
{
    // The minus sign appears when exactly one of inversion and right holds. With ComMassimo 1200,
    // right gives "-1200", and "1200" once ComInverti is set.
    return (dev.ComInverti != destra ? "-" : "") + std::to_string(massimo ? dev.ComMassimo : dev.ComMinimo);
}

// Built afresh from the record, because paired values limit each other: with VicinanzaMax at 2.00,
// VicinanzaMin may reach 1.99. The speed pairs may be equal.
std::vector<CampoGuida> CampiGuida(const TGuidaAutomaticaDev& d)
{
    auto r = [](const char* n, double lo, double hi, double s, double m, double b, int dec, bool zero) {
        return CampoGuida{n, true, lo, hi, s, m, b, dec, zero};
    };
    auto i = [](const char* n, double lo, double hi, double s, double m, double b, bool zero) {
        return CampoGuida{n, false, lo, hi, s, m, b, 0, zero};
    };
    return {
        r("VicinanzaMin", 0.0, d.VicinanzaMax - 0.01, 0.01, 0.1, 1, 2, true),
        r("VicinanzaMax", d.VicinanzaMin + 0.01, 100.0, 0.01, 0.1, 1, 2, true),
        r("VicinanzaDir", 0.0, 90.0, 0.1, 1, 10, 1, true),
        i("MillisecAttesa", 0, 1000, 1, 10, 100, false),
        i("ComMinimo", 0, 8000, 1, 10, 100, false),
        i("ComMassimo", 0, 8000, 1, 10, 100, false),
        i("ComAccelerate", 0, 100, 1, 5, 10, false),
        r("ComRidSpeedMin", 0.0, d.ComRidSpeedMax, 0.1, 1, 10, 1, false),
        r("ComRidSpeedMax", d.ComRidSpeedMin, 100.0, 0.1, 1, 10, 1, false),
        i("ComRidPercentage", 0, 100, 1, 5, 10, true),
        r("LimiteGradi", 0.0, 90.0, 0.1, 1, 10, 1, false),
        r("VolRidSpeedMin", 0.0, d.VolRidSpeedMax, 0.1, 1, 10, 1, false),
        r("VolRidSpeedMax", d.VolRidSpeedMin, 100.0, 0.1, 1, 10, 1, false),
        i("VolRidPercentage", 0, 100, 1, 5, 10, true),
    };
}

double ValoreCampo(const TGuidaAutomaticaDev& dev, std::string_view nome)
{
    const AccessoCampo* a = accesso(nome);
    if (!a)
        return 0.0;
    return a->Reale ? dev.*(a->Reale) : static_cast<double>(dev.*(a->Intero));
}

void ImpostaCampo(TGuidaAutomaticaDev& dev, std::string_view nome, double valore)
{
    const AccessoCampo* a = accesso(nome);
    // NaN would pass through the clamp, and its conversion to an integer is undefined.
    if (!a || std::isnan(valore))
        return;
    for (const CampoGuida& c : CampiGuida(dev))
        if (c.Nome == nome)
            valore = std::clamp(valore, c.Min, std::max(c.Min, c.Max));
    if (a->Reale)
        dev.*(a->Reale) = valore;
    else
        dev.*(a->Intero) = static_cast<std::int32_t>(std::nearbyint(valore));
}

std::string TestoCampo(const TGuidaAutomaticaDev& dev, std::string_view nome)
{
    const AccessoCampo* a = accesso(nome);
    if (!a)
        return {};
    char buf[48];
    if (a->Reale)
        std::snprintf(buf, sizeof buf, a->Formato, dev.*(a->Reale));
    else
        std::snprintf(buf, sizeof buf, a->Formato, dev.*(a->Intero));
    // The unit is added after formatting, since a "%" unit inside the format would be read as a
    // conversion.
    return std::string(buf) + a->Unita;
}

TFinGuidaAuto::TFinGuidaAuto(TAttrezzo& attrezzo, TGuidaAutomaticaGen& gen, SorgentePorte porte,
                             std::function<void(ColoreRiavvioGuida)> colore)
    : attrezzo_(attrezzo), gen_(gen), sorgente_(std::move(porte)), colore_(std::move(colore))
{
}

// Returns a copy, or default values when there is no current implement. Changing the copy stores
// nothing; changes go through modifica.
TGuidaAutomaticaDev TFinGuidaAuto::Dev() const
{
    const auto cfg = attrezzo_.Corrente();
    return cfg ? cfg->GuidaAutomaticaDev : TGuidaAutomaticaDev{};
}

void TFinGuidaAuto::modifica(const std::function<void(TGuidaAutomaticaDev&)>& f)
{
    attrezzo_.ModificaCorrente([&f](TDatiAttrezzo& t) { f(t.GuidaAutomaticaDev); });
}

// The order matters: the thread is stopped before the change and started after it, so it starts
// with the new ports and rates. The colour callback, which may be empty, marks the stop, the start
// and the end.
void TFinGuidaAuto::riavvia(const std::function<void()>& cambio)
{
    if (colore_)
        colore_(ColoreRiavvioGuida::Oliva);
    gen_.DisattThread();
    if (cambio)
        cambio();
    if (colore_)
        colore_(ColoreRiavvioGuida::Verde);
    gen_.AttivaThread();
    if (colore_)
        colore_(ColoreRiavvioGuida::Normale);
}

void TFinGuidaAuto::riempiPorte()
{
    const auto cfg = attrezzo_.Corrente();
    std::vector<std::string> gps;
    if (cfg)
        gps = {cfg->GPSPort_1, cfg->GPSPort_2, cfg->GPSPort_3};
    const TGuidaAutomaticaDev d = Dev();
    // The order motor, angular sensor, inclinometer is shared by porte_, indici_ and salvaPorte
    // and must stay the same in each.
    const std::string* configurate[3] = {&d.Porta, &d.PortaSensAng, &d.PortaInclin};
    for (int l = 0; l < 3; ++l)
        indici_[l] = CreaListaSeriali(porte_[l], *configurate[l], false, true, l == 2, gps, sorgente_);
}

void TFinGuidaAuto::salvaPorte()
{
    modifica([this](TGuidaAutomaticaDev& g) {
        std::string* p[3] = {&g.Porta, &g.PortaSensAng, &g.PortaInclin};
        // A list without a chosen row leaves its stored port as it was.
        for (int l = 0; l < 3; ++l)
            if (indici_[l] >= 0)
                *p[l] = NomePortaDaVoce(porte_[l][static_cast<std::size_t>(indici_[l])]);
    });
}

// Reads the lists again and restarts the thread only when a configured port had no row, so opening
// the window with the ports in place does not interrupt the steering.
void TFinGuidaAuto::Mostra()
{
    pagina_ = PaginaGuida::Porte;
    activeTest_ = 0;
    riempiPorte();
    bool cambiate = false;
    for (int l = 0; l < 3; ++l) {
        if (indici_[l] >= 0)
            continue;
        // The inclinometer falls back on its empty row.
        indici_[l] = l == 2 ? (porte_[l].empty() ? -1 : 0) : RigaPortaSostitutiva(porte_[l]);
        cambiate = true;
    }
    if (!cambiate)
        return;
    riavvia([this] { salvaPorte(); });
}

void TFinGuidaAuto::ScegliPorta(int lista, int indice)
{
    // Rejects an index outside the list, which salvaPorte would otherwise use to read the row.
    if (lista < 0 || lista > 2 || indice < 0 || indice >= static_cast<int>(porte_[lista].size()))
        return;
    indici_[lista] = indice;
    riavvia([this] { salvaPorte(); });
}

void TFinGuidaAuto::ImpostaTipoSensore(int tipo)
{
    // Values other than 1 are stored as 0, in line with the two-way choice made in Baud and
    // ImpostaBaud.
    riavvia([&] { modifica([tipo](TGuidaAutomaticaDev& g) { g.TypeSensAng = tipo == 1 ? 1 : 0; }); });
}

std::int32_t TFinGuidaAuto::Baud(int quale) const
{
    const TGuidaAutomaticaDev d = Dev();
    switch (quale) {
    case 0:
        return d.BaudRate;
    case 1:
        // Each sensor type keeps its own rate, so changing the type brings back the rate last set
        // for it.
        return d.BaudRateSensAng[d.TypeSensAng == 1 ? 1 : 0];
    default:
        return d.BaudRateInclin;
    }
}

void TFinGuidaAuto::ImpostaBaud(int quale, std::int32_t baud)
{
    riavvia([&] {
        modifica([quale, baud](TGuidaAutomaticaDev& g) {
            if (quale == 0)
                g.BaudRate = baud;
            else if (quale == 1)
                g.BaudRateSensAng[g.TypeSensAng == 1 ? 1 : 0] = baud;
            else
                g.BaudRateInclin = baud;
        });
    });
}

void TFinGuidaAuto::ImpostaValore(std::string_view nome, double valore)
{
    // The limits are applied inside the modification, against the record being changed and not an
    // earlier copy.
    modifica([nome, valore](TGuidaAutomaticaDev& g) { ImpostaCampo(g, nome, valore); });
}

void TFinGuidaAuto::CommutaInverti(bool sensore)
{
    modifica([sensore](TGuidaAutomaticaDev& g) {
        bool& b = sensore ? g.VolInverti : g.ComInverti;
        b = !b;
    });
}

void TFinGuidaAuto::PaginaSuccessiva()
{
    pagina_ = static_cast<PaginaGuida>((static_cast<int>(pagina_) + 1) % kPagineGuida);
}

void TFinGuidaAuto::PaginaPrecedente()
{
    // Adding kPagineGuida before taking 1 keeps the remainder from going negative on the first
    // page, which wraps to the last.
    pagina_ = static_cast<PaginaGuida>((static_cast<int>(pagina_) + kPagineGuida - 1) % kPagineGuida);
}

void TFinGuidaAuto::TestSingolo(bool destra, bool massimo)
{
    gen_.ImpostaTestComando(ComandoTestMotore(Dev(), destra, massimo));
}

void TFinGuidaAuto::TestTimer(int a)
{
    // The sign of activeTest_ flips with each command sent, so the magnitude is compared. With -2
    // running, 2 stops the test, 1 switches to the other one, and 0 stops whichever runs.
    activeTest_ = a == std::abs(activeTest_) ? 0 : a;
    gen_.Inizializzazione.store(activeTest_ != 0);
    gen_.Finalizzazione.store(activeTest_ == 0);
    gen_.TestContinuo.store(activeTest_ != 0);
}

// Returns the wait stored in the settings, on every path. It sends at most one command per call.
int TFinGuidaAuto::TickInvio()
{
    const TGuidaAutomaticaDev d = Dev();
    if (activeTest_ == 0)
        return d.MillisecAttesa;
    // The continuous test belongs to one page; after a page change the next tick ends it.
    if (pagina_ != PaginaGuida::ForzaMotore1) {
        TestTimer(0);
        return d.MillisecAttesa;
    }
    // A new command is set only once the previous one has been taken, so none is overwritten.
    if (gen_.TestComando().empty()) {
        gen_.ImpostaTestComando((activeTest_ > 0 ? "-" : "") +
                                std::to_string(std::abs(activeTest_) == 1 ? d.ComMinimo : d.ComMassimo));
        // Flipping the sign makes the motor alternate: test 1 with ComMinimo 300 sends "-300",
        // "300", "-300" and so on.
        activeTest_ = -activeTest_;
    }
    return d.MillisecAttesa;
}

std::string TFinGuidaAuto::TestoTest() const
{
    std::string t = gen_.Stato().MsgTest;
    // The dump's frames are CR LF separated; the last three lines.
    std::vector<std::string> righe;
    std::size_t a = 0;
    // The bound includes the size itself: after a final line feed the search starts at the end and
    // yields an empty row, which is dropped. The next start lies beyond the size and ends the
    // loop.
    while (a <= t.size()) {
        std::size_t b = t.find('\n', a);
        if (b == std::string::npos)
            b = t.size();
        std::string r = t.substr(a, b - a);
        if (!r.empty() && r.back() == '\r')
            r.pop_back();
        if (!r.empty())
            righe.push_back(r);
        a = b + 1;
    }
    std::string out;
    for (std::size_t i = righe.size() > 3 ? righe.size() - 3 : 0; i < righe.size(); ++i)
        out += (out.empty() ? "" : "\n") + righe[i];
    return out;
}

void TFinGuidaAuto::IniziaTaratura()
{
    // Taken before the calibration is requested, since TestoTaratura1 shows this reading until the
    // first sample is counted.
    lettura1_ = std::to_string(VolanteDritto(Dev()));
    // ForzTaratura carries the request: 1 starts, 2 confirms, 3 cancels, and 0 means that none is
    // pending.
    gen_.ForzTaratura.store(1);
    pannello_ = true;
}

void TFinGuidaAuto::OkTaratura()
{
    pannello_ = false;
    gen_.ForzTaratura.store(2);
}

void TFinGuidaAuto::AnnullaTaratura()
{
    pannello_ = false;
    gen_.ForzTaratura.store(3);
}

// The panel also disappears when ForzTaratura returns to 0, even if neither of its buttons was
// used.
bool TFinGuidaAuto::PannelloTaratura() const { return pannello_ && gen_.ForzTaratura.load() != 0; }

std::string TFinGuidaAuto::TestoTaratura1() const
{
    const StatoGuida s = gen_.Stato();
    if (s.Calibrazione.Cont == 0)
        return lettura1_;
    // Current position, then the mean so far: 512 and 508 show as "512-508".
    return std::to_string(s.PosVolante) + "-" + std::to_string(s.Calibrazione.Media);
}

std::string TFinGuidaAuto::TestoTaratura2() const
{
    const StatoGuida s = gen_.Stato();
    // Nothing is shown before the first sample; after it come the distance covered and the
    // distance required.
    if (s.Calibrazione.Cont == 0)
        return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f / %.0f m.", s.Calibrazione.Distanza, kDistanzaTaratura);
    return buf;
}

// Withdraws a pending calibration request and ends the continuous test before asking for a new
// initialisation.
void TFinGuidaAuto::OK()
{
    gen_.ForzTaratura.store(0);
    gen_.TestContinuo.store(false);
    gen_.Inizializzazione.store(true);
}

void TFinGuidaAuto::Chiudi()
{
    // Without this check, closing with no test running would still raise Finalizzazione through
    // TestTimer and clear Inizializzazione, which OK sets.
    if (activeTest_ != 0)
        TestTimer(0);
}

} // namespace velkor
