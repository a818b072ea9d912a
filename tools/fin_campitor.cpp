#include "tools/fin_campitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "tools/implement_catalogue.h"
#include "tools/modelli_gps.h"
#include "tools/tool_file.h"

namespace velkor {

namespace {

std::string senzaSpaziCampitor(std::string_view s)
{
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos)
        return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

std::string chiaveCampitor(std::string_view s) { return Upper(senzaSpaziCampitor(s)); }

bool etichettaGPSCampitor(const std::string& voce) { return EtichettaDaVoce(voce).find("GPS") != std::string::npos; }

constexpr std::string_view kCategorieTrattore[] = {kCatIndustria40, kCatGuidaAuto};
constexpr std::string_view kCategorieAttrezzo[] = {kCatPiantaPali,  kCatDispositivi1, kCatDispositivi2,
                                                   kCatDispositiviPP, kCatIndustria40, kCatInclinometro,
                                                   kCatSezioni};

// A pick-list name is offered in this edition (NomeInLista): not in the
// catalogue; or a catalogue entry without devices whose letters are none or
// hold the edition; or one with a device offered in the edition.
bool nomeInEdizione(const std::string& nome, const std::vector<RAttrezzaturaUsata>& catalogo, char lettera)
{
    const std::string l(1, lettera);
    auto haLettera = [&l](const std::vector<std::string>& lettere) {
        return lettere.empty() || std::find(lettere.begin(), lettere.end(), l) != lettere.end();
    };
    const std::string chiave = Upper(nome);
    for (const RAttrezzaturaUsata& a : catalogo) {
        if (Upper(a.Nome) != chiave)
            continue;
        if (a.ListaDispositiviUsati.empty())
            return haLettera(a.Lettere);
        return std::any_of(a.ListaDispositiviUsati.begin(), a.ListaDispositiviUsati.end(),
                           [&](const RDispositivoUsato& d) { return haLettera(d.Lettere); });
    }
    return true;
}

bool inListaCampitor(const std::string& nome, const std::vector<std::string>& lista)
{
    const std::string k = chiaveCampitor(nome);
    return std::any_of(lista.begin(), lista.end(), [&k](const std::string& v) { return chiaveCampitor(v) == k; });
}

std::string formattaCampitor(double v, int decimali)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimali, v);
    return buf;
}

double* campoDi(TDatiAttrezzo& t, CampoCampitor c)
{
    switch (c) {
    case CampoCampitor::GPSDistAsseSterzo: return &t.GPSDistAsseSterzo;
    case CampoCampitor::GPSDistPtLavoro: return &t.GPSDistPtLavoro;
    case CampoCampitor::GPSAlignAdjAzim: return &t.GPSAlignAdjAzim;
    case CampoCampitor::GPSAlignAdjSlope: return &t.GPSAlignAdjSlope;
    case CampoCampitor::GPSAltezzaAnt: return &t.GPSAltezzaAnt;
    case CampoCampitor::GPSDistLaterale: return &t.GPSDistLaterale;
    case CampoCampitor::GPSDistAvanti: return &t.GPSDistAvanti;
    case CampoCampitor::GPS2AltezzaAnt: return &t.GPS2AltezzaAnt;
    case CampoCampitor::GPS2DistLaterale: return &t.GPS2DistLaterale;
    case CampoCampitor::GPS2DistAvanti: return &t.GPS2DistAvanti;
    case CampoCampitor::GPS2DislOffset: return &t.GPS2DislOffset;
    case CampoCampitor::AltezzaPunta: return &t.EscavatoreSet.AltezzaPunta;
    case CampoCampitor::LunghezzaPunta: return &t.EscavatoreSet.LunghezzaPunta;
    case CampoCampitor::DistPunta1: return &t.EscavatoreSet.DistPunta1;
    case CampoCampitor::DistPunta2: return &t.EscavatoreSet.DistPunta2;
    case CampoCampitor::DistPianta1: return &t.EscavatoreSet.DistPianta1;
    case CampoCampitor::DistPianta2: return &t.EscavatoreSet.DistPianta2;
    case CampoCampitor::GPS3AlignAdjAzim: return &t.GPS3AlignAdjAzim;
    case CampoCampitor::GPS3AlignAdjSlope: return &t.GPS3AlignAdjSlope;
    }
    return nullptr;
}

} // namespace

void Trad_LoadFinCampitor(Traduzioni& t)
{
    static constexpr std::pair<const char*, const char*> kTesti[] = {
        {"StrTractor", "Tractor"},
        {"StrTool", "Tool"},
        {"StrEscavator", "Escavator"},
        {"StrSelect", "Select"},
        {"StrDevice", "Device"},
        {"StrElSelDimProg", "Element: %s; Size: %s m; From: %s m; To: %s m"},
        {"StrFrequency", "Frequency"},
        {"StrApplyCrossCorrection", "Apply cross correction"},
        {"StrApplyLongitudinalCorrection", "Apply longitudinal correction"},
        {"StrDiffLevel", "Difference level"},
        {"StrAdjustGPSHeading?", "Adjust GPS heading?"},
        {"StrAdjustGPSPitch?", "Adjust GPS pitch?"},
        {"StrHeadingAdjustment", "Heading adjustment"},
        {"StrPitchAdjustment", "Pitch adjustment"},
        {"StrCannotAdjust:LowPrecision", "Cannot adjust: Low precision"},
        {"StrLowPrecision!Proceed?", "Low precision! Proceed?"},
        {"StrTurn180AndProceed", "Turn 180° the machine and proceed"},
        {"StrAdjustTerminated!", "Adjust terminated!"},
        {"StrSetting", "Setting"},
        {"StrNoSelected", "No selected"},
        {"StrAddNewSetting", "Add new setting?"},
        {"StrDeleteCurrentSetting", "Delete current setting?"},
        {"StrCreaModificaSezioni", "Sections manager"},
        {"StrPort", "Port"},
        {"StrUmiditySensor", "Umidity sensor"},
        {"StrAutoGuide", "Automatic pilot"},
        {"StrSecond", "Secondo"},
        {"StrShufOffLeadSpeed", "Shut off the auto lead when the speed over"},
        {"StrNoDataDetected", "No Device data detected"},
        {"StrSections", "Sections"},
    };
    for (const auto& [codice, testo] : kTesti)
        t.Trad_AddVoice(codice, testo);
}

const std::array<std::int32_t, 5> TFinCampitor::kFrequenze = {1, 2, 5, 10, 20};

EditorCampo EditorDi(CampoCampitor c)
{
    using C = CampoCampitor;
    EditorCampo m{-100, 100, {0.01, 0.1, 1}, 2, true, true, false};
    switch (c) {
    case C::GPSDistAsseSterzo:
    case C::GPSAltezzaAnt:
    case C::GPS2AltezzaAnt:
        m.Min = 0;
        m.Segno = false;
        break;
    case C::GPSAlignAdjAzim:
    case C::GPS3AlignAdjAzim:
        m = {-180, 180, {0.1, 1, 10}, 1, true, true, true};
        break;
    case C::GPSAlignAdjSlope:
    case C::GPS3AlignAdjSlope:
        m = {-90, 90, {0.1, 1, 10}, 1, true, true, true};
        break;
    case C::AltezzaPunta:
    case C::LunghezzaPunta:
        m = {0, 10, {0.001, 0.01, 0.1}, 3, true, false, false};
        break;
    case C::DistPunta1:
    case C::DistPunta2:
    case C::DistPianta1:
    case C::DistPianta2:
        m = {-10, 10, {0.001, 0.01, 0.1}, 3, true, true, false};
        break;
    default:
        break;
    }
    return m;
}

DisposizioneCornice DisponiCornice(int W, int w, const std::string& ok, const std::string& cancel)
{
    DisposizioneCornice d;
    d.OkVisibile = !ok.empty();
    d.CancelVisibile = !cancel.empty();
    if (d.OkVisibile && d.CancelVisibile) {
        d.OkLeft = W - w - 8;
        d.CancelLeft = 8;
    } else {
        d.OkLeft = d.CancelLeft = (W - w) / 2;
    }
    return d;
}

double QuartoDiGiro(double valore)
{
    int k = static_cast<int>(std::trunc(valore / 100.0 + 2.0)) - 1;
    if (k > 2)
        k -= 4;
    return 100.0 * k;
}

OffsetAntenna OffsetDaBaseline(double azimGon, double d)
{
    const double a = azimGon * std::numbers::pi / 200.0;
    return {std::sin(a) * d / 2.0, std::cos(a) * d / 2.0};
}

std::string TestoSezioni(double LargMax, std::int32_t Sections)
{
    std::string t = formattaCampitor(LargMax, 2) + " m.";
    if (Sections > 1)
        t += " (" + std::to_string(Sections) + ")";
    return t;
}

std::string PortaDaVoce(const std::string& voce) { return senzaSpaziCampitor(voce.substr(0, voce.find(':'))); }

std::string EtichettaDaVoce(const std::string& voce)
{
    const auto p = voce.find(':');
    if (p == std::string::npos)
        return {};
    const std::string resto = voce.substr(p + 1);
    return senzaSpaziCampitor(resto.substr(0, resto.find(':')));
}

std::int32_t TipoBluetooth(const std::string& etichetta)
{
    const std::string e = Upper(etichetta);
    if (e.find("BLUETOOTH (BLE)") != std::string::npos)
        return 2;
    if (e.find("BLUETOOTH (BTH)") != std::string::npos)
        return 1;
    return 0;
}

int IndicePorta(const std::vector<std::string>& lista, const std::string& porta)
{
    const std::string k = Upper(senzaSpaziCampitor(porta));
    for (std::size_t i = 0; i < lista.size(); ++i)
        if (Upper(PortaDaVoce(lista[i])) == k)
            return static_cast<int>(i);
    return -1;
}

int RegolaPortaRicevitore1(const std::vector<std::string>& l, int N, bool noForce)
{
    int forzata = -1;
    if (N == -1 || !etichettaGPSCampitor(l[N]))
        for (std::size_t i = 0; i < l.size(); ++i)
            if (etichettaGPSCampitor(l[i])) {
                forzata = static_cast<int>(i);
                break;
            }
    if (noForce)
        forzata = -1;
    if ((N == -1 && !l.empty()) || forzata >= 0) {
        if (forzata >= 0)
            return forzata;
        return l.size() >= 2 && Upper(PortaDaVoce(l[0])) == "COM1" ? 1 : 0;
    }
    return N;
}

// ---------------------------------------------------------------------------

TFinCampitor::TFinCampitor(DipendenzeFinCampitor d) : d_(std::move(d)) {}

std::shared_ptr<const TDatiAttrezzo> TFinCampitor::Corrente() const
{
    return d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
}

void TFinCampitor::modifica(const std::function<void(TDatiAttrezzo&)>& f)
{
    if (d_.Attrezzo)
        d_.Attrezzo->ModificaCorrente(f);
}

ContestoEdizione TFinCampitor::edizione() const { return d_.Edizione ? d_.Edizione() : ContestoEdizione{}; }

void TFinCampitor::aggAntenna(int canale)
{
    if (d_.AggAntennaGPS)
        d_.AggAntennaGPS(canale);
}

void TFinCampitor::aggThreads(bool ferma, bool avvia)
{
    const bool doppio = d_.DoppioGPSAttivo && d_.DoppioGPSAttivo();
    const bool triplo = d_.TriploGPSAttivo && d_.TriploGPSAttivo();
    if (d_.RiavviaDispositivi)
        d_.RiavviaDispositivi(ferma, avvia);
    if (doppio != (d_.DoppioGPSAttivo && d_.DoppioGPSAttivo()))
        aggAntenna(2);
    if (triplo != (d_.TriploGPSAttivo && d_.TriploGPSAttivo()))
        aggAntenna(3);
}

void TFinCampitor::aggMachOrTool()
{
    const bool doppio = d_.DoppioGPSAttivo && d_.DoppioGPSAttivo();
    const bool triplo = d_.TriploGPSAttivo && d_.TriploGPSAttivo();
    if (d_.AbilitazioneEscavatore)
        d_.AbilitazioneEscavatore();
    if (doppio != (d_.DoppioGPSAttivo && d_.DoppioGPSAttivo()))
        aggAntenna(2);
    if (triplo != (d_.TriploGPSAttivo && d_.TriploGPSAttivo()))
        aggAntenna(3);
}

void TFinCampitor::Mostra()
{
    attiva_ = PaginaCampitor::Trattore;
    posDeviceTool_ = 0;
    corniceVisibile_ = false;
    CaricaTutto();
    allApertura_ = Corrente();
    indiceApertura_ = IndiceCorrente();
    Aggiorna();
}

void TFinCampitor::CaricaTutto()
{
    caricaAntenneGPS();
    caricaPorteGPS();
    caricaFrequenzeGPS();
    caricaMacchine();
    caricaAttrezzature();
    caricaDispositivi();
}

void TFinCampitor::Aggiorna()
{
    stato_ = d_.Stato ? d_.Stato() : StatoCampitor{};
    if (!PaginaVisibile(attiva_))
        for (int i = 0; i < kPagineCampitor; ++i)
            if (PaginaVisibile(static_cast<PaginaCampitor>(i))) {
                attiva_ = static_cast<PaginaCampitor>(i);
                break;
            }
}

// ---- pages

bool TFinCampitor::PaginaVisibile(PaginaCampitor p) const
{
    const StatoCampitor& s = stato_;
    switch (p) {
    case PaginaCampitor::Trattore: return edizione().Modalita != 8;
    case PaginaCampitor::Attrezzo:
    case PaginaCampitor::GPSPorta: return true;
    case PaginaCampitor::GPSMasterSlave: return s.PrecisaDir;
    case PaginaCampitor::GPSSettaggioMaster1: return !s.EscavatoreAbilitato || !s.PosizioneAttrezzo;
    case PaginaCampitor::GPSSettaggioMaster2:
        return s.DoppioAttivo && (!s.EscavatoreAbilitato || s.PosizioneAttrezzo);
    case PaginaCampitor::EscavatoreSettaggio: return s.EscavatoreAbilitato;
    case PaginaCampitor::GPSMaster1Master3: return s.TriploAttivo;
    }
    return false;
}

void TFinCampitor::GiraPagina(int verso)
{
    int n = static_cast<int>(attiva_);
    for (int giri = 0; giri < kPagineCampitor; ++giri) {
        n += verso < 0 ? -1 : 1;
        if (n < 0)
            n = kPagineCampitor - 1;
        if (n >= kPagineCampitor)
            n = 0;
        if (PaginaVisibile(static_cast<PaginaCampitor>(n)))
            break;
    }
    attiva_ = static_cast<PaginaCampitor>(n);
    Aggiorna();
}

std::string TFinCampitor::TestoNumeroPagina() const
{
    int k = 0, n = 0;
    for (int i = 0; i < kPagineCampitor; ++i)
        if (PaginaVisibile(static_cast<PaginaCampitor>(i))) {
            ++n;
            if (i <= static_cast<int>(attiva_))
                ++k;
        }
    return std::to_string(k) + " / " + std::to_string(n);
}

std::string TFinCampitor::TitoloPagina(PaginaCampitor p) const
{
    switch (p) {
    case PaginaCampitor::Trattore: return Trad_Fai("StrTractor");
    case PaginaCampitor::Attrezzo: return Trad_Fai("StrTool");
    case PaginaCampitor::GPSPorta: return "GPS - " + Trad_Fai("StrPort");
    case PaginaCampitor::GPSMasterSlave: return "GPS - Master/Slave";
    case PaginaCampitor::GPSSettaggioMaster1:
        return "GPS - " + Trad_Fai("StrSetting") + (stato_.DoppioAttivo || stato_.TriploAttivo ? " Master 1" : "");
    case PaginaCampitor::GPSSettaggioMaster2: return "GPS - " + Trad_Fai("StrSetting") + " Master 2";
    case PaginaCampitor::EscavatoreSettaggio: return Trad_Fai("StrEscavator") + " - " + Trad_Fai("StrSetting");
    case PaginaCampitor::GPSMaster1Master3: return "GPS - Master 1/Master 3";
    }
    return {};
}

// ---- configurations

std::string TFinCampitor::TestoContatore() const
{
    const auto s = d_.Attrezzo ? d_.Attrezzo->Stato() : nullptr;
    if (!s)
        return "0 / 0";
    return std::to_string(s->ListaIndexAttrezzoCorrente + 1) + " / " + std::to_string(s->ListaAttrezzi.size());
}

int TFinCampitor::IndiceCorrente() const
{
    return d_.Attrezzo ? d_.Attrezzo->Stato()->ListaIndexAttrezzoCorrente : 0;
}

bool TFinCampitor::ContatoreAbilitato() const { return d_.Attrezzo && d_.Attrezzo->Count() > 1; }

std::vector<std::string> TFinCampitor::VociConfigurazioni() const
{
    std::vector<std::string> v;
    if (!d_.Attrezzo)
        return v;
    const auto s = d_.Attrezzo->Stato();
    auto nome = [](const std::string& n) { return n.empty() ? Trad_Fai("StrNoSelected") : n; };
    for (std::size_t i = 0; i < s->ListaAttrezzi.size(); ++i) {
        const TDatiAttrezzo& t = *s->ListaAttrezzi[i];
        v.push_back(Trad_Fai("StrSetting") + " " + std::to_string(i + 1) + "\r\n" + Trad_Fai("StrTractor") + ": " +
                    nome(t.Macchina) + "\r\n" + Trad_Fai("StrTool") + ": " + nome(t.Attrezzatura));
    }
    return v;
}

void TFinCampitor::ConfigurazioneScelta(int indice)
{
    if (!d_.Attrezzo)
        return;
    const auto s = d_.Attrezzo->Stato();
    if (indice == s->ListaIndexAttrezzoCorrente || indice < 0 || indice >= static_cast<int>(s->ListaAttrezzi.size()))
        return;
    RicaricaSettaggi(indice);
    CaricaTutto();
    Aggiorna();
}

void TFinCampitor::Aggiungi()
{
    const auto corrente = Corrente();
    if (!corrente)
        return;
    auto nuova = std::make_unique<TDatiAttrezzo>();
    nuova->CopiaDa(*corrente);
    // The slots come with their settings, or a copied autosteer would run
    // on defaults.
    nuova->CopiaDispositiviDa(*corrente);
    const int indice = d_.Attrezzo->Aggiungi(std::move(nuova));
    RicaricaSettaggi(indice);
    CaricaTutto();
    Aggiorna();
}

std::optional<DomandaElimina> TFinCampitor::DomandaEliminazione() const
{
    const auto t = Corrente();
    if (!t || d_.Attrezzo->Count() <= 1)
        return std::nullopt;
    std::vector<std::string> righe{Trad_Fai("StrDeleteCurrentSetting")};
    auto blocco = [&righe](const std::string& titolo, const std::string& nome, const auto& slot) {
        std::vector<std::string> b;
        if (!nome.empty())
            b.push_back(titolo + ": " + nome);
        for (std::size_t k = 0; k < slot.size(); ++k)
            if (!slot[k].empty())
                b.push_back(Trad_Fai("StrDevice") + " " + std::to_string(k + 1) + ": " + NomeDispositivoVisibile(slot[k]));
        if (!b.empty()) {
            righe.emplace_back();
            righe.insert(righe.end(), b.begin(), b.end());
        }
    };
    blocco(Trad_Fai("StrTractor"), t->Macchina, t->DevMacchina);
    blocco(Trad_Fai("StrTool"), t->Attrezzatura, t->DevAttrezzatura);
    DomandaElimina d;
    for (std::size_t i = 0; i < righe.size(); ++i)
        d.Testo += (i ? "\r\n" : "") + righe[i];
    d.Righe = static_cast<int>(righe.size());
    d.Altezza = d.Righe * 48 + 84;
    d.Centrato = d.Righe <= 1;
    return d;
}

void TFinCampitor::Elimina()
{
    if (!d_.Attrezzo || d_.Attrezzo->Count() <= 1)
        return;
    const int vecchio = d_.Attrezzo->Stato()->ListaIndexAttrezzoCorrente;
    if (!d_.Attrezzo->Elimina(vecchio))
        return;
    RicaricaSettaggi(std::max(vecchio - 1, 0));
    CaricaTutto();
    Aggiorna();
}

void TFinCampitor::RicaricaSettaggi(int indice)
{
    if (!d_.Attrezzo)
        return;
    ToolFileSaveList(d_.DirDrv, *d_.Attrezzo);
    aggThreads(true, false);
    d_.Attrezzo->ImpostaCorrente(indice);
    if (d_.ScriviLastTool)
        d_.ScriviLastTool(indice);
    aggAntenna(0);
    aggMachOrTool();
    aggThreads(false, true);
}

bool TFinCampitor::Conferma()
{
    if (!d_.Attrezzo)
        return false;
    const auto t = Corrente();
    const bool cambiato = !allApertura_ || !t || IndiceCorrente() != indiceApertura_ || !(*t == *allApertura_);
    if (t && cambiato && d_.CopiaNelLavoro)
        d_.CopiaNelLavoro(*t);
    return ToolFileSaveList(d_.DirDrv, *d_.Attrezzo);
}

// ---- receivers

void TFinCampitor::caricaAntenneGPS()
{
    const ContestoEdizione e = edizione();
    modelli_ = CaricaModelliGPS(d_.DirDrv, {d_.FileGPSType, e.Modalita, d_.SimulScheda});
    const auto t = Corrente();
    if (!t)
        return;
    modello_ = IndiceModelloGPS(modelli_, t->GPSModelView);
    if (modello_ < 0 && !modelli_.empty()) {
        const std::string primo = modelli_.front();
        modifica([&primo](TDatiAttrezzo& a) { a.GPSModelView = primo; });
        aggAntenna(0);
        modello_ = 0;
    }
}

void TFinCampitor::ModelloCambiato(int riga)
{
    if (riga < 0 || riga >= static_cast<int>(modelli_.size()))
        return;
    modello_ = riga;
    const std::string m = modelli_[riga];
    modifica([&m](TDatiAttrezzo& a) { a.GPSModelView = m; });
    aggAntenna(0);
    Aggiorna();
}

void TFinCampitor::salvaPorte(const std::array<std::string, 3>& porte)
{
    std::array<std::int32_t, 3> bt{0, 0, 0};
    for (int r = 0; r < 3; ++r) {
        const auto& lista = porte_[r];
        for (std::size_t i = r == 0 ? 0 : 1; i < lista.size(); ++i)
            if (PortaDaVoce(lista[i]) == porte[r]) {
                bt[r] = TipoBluetooth(EtichettaDaVoce(lista[i]));
                break;
            }
    }
    modifica([&](TDatiAttrezzo& a) {
        a.GPSPort_1 = porte[0];
        a.GPSPort_2 = porte[1];
        a.GPSPort_3 = porte[2];
        a.GPSBluetooth_1 = bt[0];
        a.GPSBluetooth_2 = bt[1];
        a.GPSBluetooth_3 = bt[2];
    });
    aggAntenna(0);
}

void TFinCampitor::caricaPorteGPS()
{
    const auto t = Corrente();
    if (!t)
        return;
    const std::vector<std::string> sistema = d_.ListaSeriali ? d_.ListaSeriali() : std::vector<std::string>{};
    porte_[0] = sistema;
    if (porte_[0].empty())
        porte_[0].push_back(t->GPSPort_1);
    porte_[1] = {""};
    porte_[1].insert(porte_[1].end(), sistema.begin(), sistema.end());
    porte_[2] = porte_[1];
    if (d_.SimSecondAnt)
        porte_[1].insert(porte_[1].begin() + 1, "COM2 -> Simulator");
    if (d_.SimTerzAnt)
        porte_[2].insert(porte_[2].begin() + 1, "COM3 -> Simulator");

    std::array<std::string, 3> porta{t->GPSPort_1, t->GPSPort_2, t->GPSPort_3};
    std::array<int, 3> N{IndicePorta(porte_[0], porta[0]), IndicePorta(porte_[1], porta[1]),
                         IndicePorta(porte_[2], porta[2])};
    bool cambiato = false;

    // Receiver 1: a GNSS-labelled port wins over a missing or unlabelled one.
    if (const int n1 = RegolaPortaRicevitore1(porte_[0], N[0], d_.NoForcePorts); n1 != N[0]) {
        N[0] = n1;
        porta[0] = PortaDaVoce(porte_[0][n1]);
        cambiato = true;
    }
    // Receivers 2 and 3: the first free GNSS-labelled port, or none.
    for (int r = 1; r < 3; ++r) {
        const auto& l = porte_[r];
        int forzata = -1;
        if (N[r] == -1 || (N[r] > 0 && !etichettaGPSCampitor(l[N[r]])))
            for (std::size_t i = 1; i < l.size(); ++i) {
                const std::string p = PortaDaVoce(l[i]);
                if (etichettaGPSCampitor(l[i]) && p != porta[0] && (r < 2 || p != porta[1])) {
                    forzata = static_cast<int>(i);
                    break;
                }
            }
        if (d_.NoForcePorts)
            forzata = -1;
        if ((N[r] == -1 && !l.empty()) || forzata >= 0) {
            N[r] = forzata >= 0 ? forzata : 0;
            porta[r] = PortaDaVoce(l[N[r]]);
            cambiato = true;
        }
    }
    // Two receivers never share a port.
    if (!porta[1].empty() && Upper(porta[1]) == Upper(porta[0])) {
        N[1] = 0;
        porta[1].clear();
        cambiato = true;
    }
    if (Upper(porta[2]) == Upper(porta[0]) || (!porta[2].empty() && Upper(porta[2]) == Upper(porta[1]))) {
        if (N[2] != 0 || !porta[2].empty()) {
            N[2] = 0;
            porta[2].clear();
            cambiato = true;
        }
    }
    portaScelta_ = N;
    if (cambiato)
        salvaPorte(porta);
}

void TFinCampitor::PortaCambiata(int ricevitore, int riga)
{
    if (ricevitore < 1 || ricevitore > 3 || riga < 0 || riga >= static_cast<int>(porte_[ricevitore - 1].size()))
        return;
    portaScelta_[ricevitore - 1] = riga;
    std::array<std::string, 3> porta;
    for (int r = 0; r < 3; ++r)
        porta[r] = portaScelta_[r] >= 0 && portaScelta_[r] < static_cast<int>(porte_[r].size())
                       ? PortaDaVoce(porte_[r][portaScelta_[r]])
                       : std::string();
    if (!porta[1].empty() && Upper(porta[1]) == Upper(porta[0])) {
        portaScelta_[1] = 0;
        porta[1].clear();
    }
    if (!porta[2].empty() && (Upper(porta[2]) == Upper(porta[0]) || Upper(porta[2]) == Upper(porta[1]))) {
        portaScelta_[2] = 0;
        porta[2].clear();
    }
    salvaPorte(porta);
    Aggiorna();
}

bool TFinCampitor::Porta2Visibile() const { return d_.DoppioGPSAttivo && d_.DoppioGPSAttivo(); }
bool TFinCampitor::Porta3Visibile() const { return d_.TriploGPSAttivo && d_.TriploGPSAttivo(); }

void TFinCampitor::caricaFrequenzeGPS()
{
    const auto t = Corrente();
    if (!t)
        return;
    const auto it = std::find(kFrequenze.begin(), kFrequenze.end(), t->GPSFrequency);
    if (it == kFrequenze.end()) {
        modifica([](TDatiAttrezzo& a) { a.GPSFrequency = 1; });
        aggAntenna(0);
        frequenza_ = 0;
    } else {
        frequenza_ = static_cast<int>(it - kFrequenze.begin());
    }
}

void TFinCampitor::FrequenzaCambiata(int riga)
{
    if (riga < 0 || riga >= static_cast<int>(kFrequenze.size()))
        return;
    frequenza_ = riga;
    const std::int32_t f = kFrequenze[riga];
    modifica([f](TDatiAttrezzo& a) { a.GPSFrequency = f; });
    aggAntenna(0);
    Aggiorna();
}

void TFinCampitor::PosizioneGPSClick()
{
    if (!d_.AbilitaGPSPos)
        return;
    modifica([](TDatiAttrezzo& a) { a.GPSForceTool = !a.GPSForceTool; });
    Aggiorna();
}

// ---- tractor and implement

void TFinCampitor::caricaMacchine()
{
    lstToolName_ = {""};
    if (edizione().Modalita != 8 && d_.Macchine)
        for (const std::string& n : d_.Macchine())
            if (nomeInEdizione(n, ListaMacchineUsate(), edizione().Lettera))
                lstToolName_.push_back(n);
    const auto t = Corrente();
    if (t && !inListaCampitor(t->Macchina, lstToolName_)) {
        modifica([](TDatiAttrezzo& a) { a.Macchina.clear(); });
        aggMachOrTool();
    }
}

void TFinCampitor::caricaAttrezzature()
{
    lstToolType_ = {""};
    if (d_.Attrezzature)
        for (const std::string& n : d_.Attrezzature())
            if (nomeInEdizione(n, ListaAttrezzatureUsate(), edizione().Lettera))
                lstToolType_.push_back(n);
    const auto t = Corrente();
    if (t && !inListaCampitor(t->Attrezzatura, lstToolType_)) {
        modifica([](TDatiAttrezzo& a) { a.Attrezzatura.clear(); });
        aggMachOrTool();
    }
}

void TFinCampitor::caricaDispositivi()
{
    const auto t = Corrente();
    for (auto& l : lstDeviceTractor_)
        l = {""};
    for (auto& l : lstDeviceTool_)
        l = {""};
    if (!t)
        return;
    const ContestoEdizione ctx = edizione();
    // One category fills one slot: a slot is offered a category's names
    // unless another slot already holds one of them.
    auto riempi = [](auto& liste, auto slot, const std::vector<std::string>& nomi) {
        for (std::size_t s = 0; s < liste.size(); ++s) {
            auto copia = slot;
            const bool altrove = std::any_of(nomi.begin(), nomi.end(), [&](const std::string& n) {
                return ConfrontoDispositivi(n, copia, static_cast<int>(s));
            });
            if (!altrove)
                liste[s].insert(liste[s].end(), nomi.begin(), nomi.end());
        }
    };
    for (std::string_view c : kCategorieTrattore)
        riempi(lstDeviceTractor_, t->DevMacchina, OttieniDispMacchine(ctx, {c}));
    for (std::string_view c : kCategorieAttrezzo)
        riempi(lstDeviceTool_, t->DevAttrezzatura, OttieniDispAttrezzature(ctx, t->Attrezzatura, {c}));
    // A stored device no longer offered is cleared, and the threads follow.
    for (int s = 0; s < 2; ++s)
        if (!t->DevMacchina[s].empty() && !NomeDispositivoInLista(t->DevMacchina[s], lstDeviceTractor_[s])) {
            modifica([s](TDatiAttrezzo& a) { a.DevMacchina[s].clear(); });
            aggThreads(true, true);
        }
    for (int s = 0; s < 4; ++s)
        if (!t->DevAttrezzatura[s].empty() && !NomeDispositivoInLista(t->DevAttrezzatura[s], lstDeviceTool_[s])) {
            modifica([s](TDatiAttrezzo& a) { a.DevAttrezzatura[s].clear(); });
            aggThreads(true, true);
        }
}

void TFinCampitor::AggiornamentoDispositivi()
{
    caricaDispositivi();
    Aggiorna();
}

const std::vector<std::string>& TFinCampitor::ListaSlot(bool trattore, int slot) const
{
    return trattore ? lstDeviceTractor_.at(slot) : lstDeviceTool_.at(slot);
}

void TFinCampitor::MacchinaScelta(const std::optional<std::string>& nome)
{
    if (nome)
        modifica([&nome](TDatiAttrezzo& a) { a.Macchina = *nome; });
    aggMachOrTool();
    aggThreads(true, true);
    AggiornamentoDispositivi();
}

void TFinCampitor::AttrezzaturaScelta(const std::optional<std::string>& nome)
{
    if (nome)
        modifica([&nome](TDatiAttrezzo& a) { a.Attrezzatura = *nome; });
    aggMachOrTool();
    aggThreads(true, true);
    AggiornamentoDispositivi();
}

int TFinCampitor::SlotDelBox(bool trattore, int box) const
{
    const int slot = box + (trattore ? 0 : posDeviceTool_) - 1;
    return slot >= 0 && slot < (trattore ? 2 : 4) ? slot : -1;
}

void TFinCampitor::DispositivoScelto(bool trattore, int box, const std::optional<std::string>& nome)
{
    const int slot = SlotDelBox(trattore, box);
    if (slot < 0)
        return;
    if (nome)
        modifica([&](TDatiAttrezzo& a) { (trattore ? a.DevMacchina[slot] : a.DevAttrezzatura[slot]) = *nome; });
    aggThreads(true, true);
    AggiornamentoDispositivi();
}

std::vector<std::string> TFinCampitor::VociSlot(bool trattore, int box) const
{
    std::vector<std::string> v;
    const int slot = SlotDelBox(trattore, box);
    if (slot < 0)
        return v;
    for (const std::string& n : ListaSlot(trattore, slot))
        v.push_back(n + "$" +
                    std::to_string(trattore ? ColoreMacchina(n, edizione()) : ColoreAttrezzatura(n)));
    return v;
}

void TFinCampitor::Scorri(bool trattore, int verso)
{
    if (trattore)
        return;
    posDeviceTool_ = std::clamp(posDeviceTool_ + (verso < 0 ? -1 : 1), 0, 2);
    Aggiorna();
}

std::int32_t TFinCampitor::ColoreMacchina(const std::string& nome, const ContestoEdizione& ctx)
{
    std::int32_t c = kColoreInfoBk;
    if (senzaSpaziCampitor(nome).empty())
        return c;
    if (NomeDispositivoInLista(nome, OttieniDispMacchine(ctx, {kCatIndustria40})))
        c = 0xAAE1FF;
    if (NomeDispositivoInLista(nome, OttieniDispMacchine(ctx, {kCatGuidaAuto})))
        c = 0x55C3FF;
    return c;
}

std::int32_t TFinCampitor::ColoreAttrezzatura(const std::string& nome) const
{
    std::int32_t c = kColoreInfoBk;
    const auto t = Corrente();
    if (!t || senzaSpaziCampitor(nome).empty())
        return c;
    const ContestoEdizione ctx = edizione();
    for (std::string_view cat : kCategorieAttrezzo)
        if (NomeDispositivoInLista(nome, OttieniDispAttrezzature(ctx, t->Attrezzatura, {cat})))
            c = cat == kCatInclinometro ? 0x7FD2FF : cat == kCatSezioni ? 0x40BBFF : 0xBFE9FF;
    return c;
}

std::vector<FinestraDispositivo> TFinCampitor::FinestreDelBox(bool trattore, int box) const
{
    std::vector<FinestraDispositivo> f;
    const int slot = SlotDelBox(trattore, box);
    const auto t = Corrente();
    if (slot < 0 || !t)
        return f;
    const ContestoEdizione ctx = edizione();
    if (trattore) {
        const std::string& dev = t->DevMacchina[slot];
        if (NomeDispositivoInLista(dev, OttieniDispMacchine(ctx, {kCatIndustria40})))
            f.push_back(FinestraDispositivo::Industria40Trattore);
        if (NomeDispositivoInLista(dev, OttieniDispMacchine(ctx, {kCatGuidaAuto})))
            f.push_back(FinestraDispositivo::GuidaAuto);
        return f;
    }
    const std::string& dev = t->DevAttrezzatura[slot];
    using F = FinestraDispositivo;
    const bool dosa = d_.ModDosaggio && d_.ModDosaggio();
    const bool ugelli = d_.ModUgelli && d_.ModUgelli();
    const std::pair<std::string_view, F> tabella[] = {
        {kCatPiantaPali, F::PiantaPali},
        {kCatDispositivi1, F::Dispositivi1},
        {kCatDispositivi2, F::Dispositivi2},
        {kCatDispositiviPP, F::DispositiviPP},
        {kCatIndustria40, F::Industria40Attrezzo},
        {kCatInclinometro, F::Inclinometro},
        {kCatSezioni, !dosa ? F::GestSezioni : ugelli ? F::GestUgelli : F::GestDosaggio},
    };
    for (const auto& [cat, finestra] : tabella)
        if (NomeDispositivoInLista(dev, OttieniDispAttrezzature(ctx, t->Attrezzatura, {cat})))
            f.push_back(finestra);
    return f;
}

bool TFinCampitor::RigaDistanzaLavoroVisibile() const
{
    return !(stato_.DoppioAttivo && stato_.DoppioPreciso) && !stato_.EscavatoreAbilitato;
}

bool TFinCampitor::RigaSezioniVisibile() const
{
    const ContestoEdizione e = edizione();
    if (e.Modalita == 6 || e.Modalita == 8)
        return e.PiantaPaliPassate >= 1;
    return !(d_.ModUgelli && d_.ModUgelli());
}

// ---- geometry

double TFinCampitor::Valore(CampoCampitor c) const
{
    const auto t = Corrente();
    if (!t)
        return 0.0;
    TDatiAttrezzo copia = *t;
    const double v = *campoDi(copia, c);
    return EditorDi(c).Gradi ? GradiDaGon(v) : v;
}

void TFinCampitor::ImpostaValore(CampoCampitor c, double mostrato)
{
    const EditorCampo e = EditorDi(c);
    const double v = std::clamp(mostrato, e.Min, e.Max);
    const double memorizzato = e.Gradi ? GonDaGradi(v) : v;
    modifica([c, memorizzato](TDatiAttrezzo& a) { *campoDi(a, c) = memorizzato; });
    Aggiorna();
}

void TFinCampitor::QuartoDiGiroAzim(bool terza)
{
    modifica([terza](TDatiAttrezzo& a) {
        double& v = terza ? a.GPS3AlignAdjAzim : a.GPSAlignAdjAzim;
        v = QuartoDiGiro(v);
    });
    Aggiorna();
}

void TFinCampitor::InvertiCorrezione(bool terza)
{
    modifica([terza](TDatiAttrezzo& a) {
        bool& v = terza ? a.GPS3ApplyCorr : a.GPSApplyCorr;
        v = !v;
    });
    Aggiorna();
}

void TFinCampitor::CalcolaDaLetture(CampoCampitor c)
{
    const LettureCampitor l = d_.Letture ? d_.Letture() : LettureCampitor{};
    switch (c) {
    case CampoCampitor::GPSAlignAdjSlope: CalcolaSlope(l.InclinNov, l.AttivoNov, l.InclinU, l.AttivoU); break;
    case CampoCampitor::GPSDistLaterale:
    case CampoCampitor::GPSDistAvanti: CalcolaOffsetLaterale(l.Baseline); break;
    case CampoCampitor::GPS2DislOffset: CalcolaDislivello(l.DislIniz); break;
    case CampoCampitor::GPS3AlignAdjAzim: CalcolaAnt3Azim(); break;
    case CampoCampitor::GPS3AlignAdjSlope: CalcolaAnt3Slope(l.InclIniz); break;
    default: break;
    }
}

void TFinCampitor::CalcolaSlope(double inclinNov, bool attivoNov, double inclinU, bool attivoU)
{
    modifica([&](TDatiAttrezzo& a) {
        if (attivoNov)
            a.GPSAlignAdjSlope -= inclinNov;
        if (attivoU)
            a.GPSAlignAdjSlope -= inclinU;
    });
    Aggiorna();
}

void TFinCampitor::CalcolaOffsetLaterale(double d)
{
    modifica([d](TDatiAttrezzo& a) {
        const OffsetAntenna o = OffsetDaBaseline(a.GPSAlignAdjAzim, d);
        a.GPSDistLaterale = o.Laterale;
        a.GPSDistAvanti = o.Avanti;
    });
    Aggiorna();
}

void TFinCampitor::CalcolaDislivello(double dislIniz)
{
    modifica([dislIniz](TDatiAttrezzo& a) { a.GPS2DislOffset = dislIniz; });
    Aggiorna();
}

void TFinCampitor::CalcolaAnt3Azim()
{
    modifica([](TDatiAttrezzo& a) { a.GPS3AlignAdjAzim = QuartoDiGiro(a.GPSAlignAdjAzim); });
    Aggiorna();
}

void TFinCampitor::CalcolaAnt3Slope(double inclIniz)
{
    modifica([inclIniz](TDatiAttrezzo& a) { a.GPS3AlignAdjSlope = inclIniz; });
    Aggiorna();
}

// ---- alignment frame

void TFinCampitor::MostraCornice(const std::string& testo, const std::string& ok, const std::string& cancel)
{
    corniceTesto_ = testo;
    codiceOk_ = ok;
    codiceCancel_ = cancel;
    corniceVisibile_ = true;
}

std::string TFinCampitor::CorniceOk()
{
    corniceVisibile_ = false;
    std::string c = std::move(codiceOk_);
    codiceOk_.clear();
    static constexpr std::string_view kCodici[] = {"HEADING_INIZIA", "HEADING_FINE", "HEADING_ANNULLA",
                                                   "PITCH_INIZIA",   "PITCH_META",   "PITCH_CONTINUA",
                                                   "PITCH_FINE",     "PITCH_ANNULLA"};
    const bool noto = std::find(std::begin(kCodici), std::end(kCodici), c) != std::end(kCodici);
    Aggiorna();
    return noto ? c : std::string();
}

std::string TFinCampitor::CorniceCancel()
{
    corniceVisibile_ = false;
    std::string c = std::move(codiceCancel_);
    codiceCancel_.clear();
    return c == "HEADING_ANNULLA" || c == "PITCH_ANNULLA" ? c : std::string();
}

} // namespace velkor
