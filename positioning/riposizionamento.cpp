#include "positioning/riposizionamento.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "core/ini_file.h"
#include "core/stringhe.h"
#include "core/strumento.h"
#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

constexpr std::string_view kSezioneRiposizionamento = "Riposizionamento";

bool datoRiposizionamento(double v) { return std::fabs(v) > RiposizionamentoTolleranza; }

int modoValido(int modo)
{
    return (modo == RiposizionamentoLocale || modo == RiposizionamentoBase) ? modo : RiposizionamentoSpento;
}

std::string chiave(std::string_view nome, int modo) { return std::string(nome) + "_" + std::to_string(modo); }

double leggiNumero(const IniFile& ini, std::string_view nome, int modo)
{
    return FVal(ini.readString(kSezioneRiposizionamento, chiave(nome, modo), "0.00"));
}

bool scriviNumero(IniFile& ini, std::string_view nome, int modo, double v)
{
    return ini.writeString(kSezioneRiposizionamento, chiave(nome, modo), platform::formatFixed(v, 3));
}

// True when every character of the text survives the ANSI code page.
bool entraInAnsi(std::string_view utf8)
{
    const std::string bytes = platform::encodeText(utf8, platform::TextEncoding::Ansi);
    return platform::decodeText(bytes).utf8 == utf8;
}

} // namespace

bool DatiRiposizionamento::origineImpostata() const { return datoRiposizionamento(E_Orig) && datoRiposizionamento(N_Orig) && datoRiposizionamento(Q_Orig); }

PuntoPiano applicaRiposizionamento(const DatiRiposizionamento& dati, const PuntoPiano& orig, const TBaseInfo& base)
{
    PuntoPiano p = orig;
    if (base.Attiva) {
        p = {orig.Est - base.Est, orig.Nord - base.Nord, orig.Quota - base.Quota};
        if (dati.Attivo == RiposizionamentoBase) {
            p.Est += dati.E_Calc;
            p.Nord += dati.N_Calc;
            p.Quota += dati.Q_Calc;
        }
    }
    // Mode 1 with a cleared origin would move every position by the whole
    // known coordinates (hundreds of kilometres): it waits until the
    // reference point is saved.
    if (dati.Attivo == RiposizionamentoLocale && dati.origineImpostata())
        p = {orig.Est - dati.E_Orig + dati.E_Calc, orig.Nord - dati.N_Orig + dati.N_Calc,
             orig.Quota - dati.Q_Orig + dati.Q_Calc};
    return p;
}

std::string nomePuntoValido(std::string_view nome)
{
    std::string n = TRIMALL(nome);
    if (n.find_first_of(";\r\n") != std::string::npos)
        return {};
    return n;
}

namespace {

// The list operation both the file reader and AggiungiPunto use.
void aggiungi(std::vector<RPunto>& lista, std::string nome, double est, double nord, double quota)
{
    const auto it = std::find_if(lista.begin(), lista.end(), [&](const RPunto& p) { return p.Nome == nome; });
    if (it != lista.end()) {
        it->Est = est;
        it->Nord = nord;
        it->Quota = quota;
    } else {
        lista.push_back(RPunto{std::move(nome), est, nord, quota});
    }
}

} // namespace

std::vector<RPunto> leggiPunti(std::string_view testo)
{
    std::vector<RPunto> lista;
    std::size_t inizio = 0;
    while (inizio < testo.size()) {
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string_view::npos)
            fine = testo.size();
        std::string_view riga = testo.substr(inizio, fine - inizio);
        inizio = fine + 1;
        if (!riga.empty() && riga.back() == '\r')
            riga.remove_suffix(1);

        const std::vector<std::string_view> campi = SplitFields(riga, ";");
        const auto campo = [&](std::size_t i) { return i < campi.size() ? campi[i] : std::string_view{}; };
        std::string nome = TRIMALL(campo(0));
        if (nome.empty())
            continue;
        aggiungi(lista, std::move(nome), FVal(campo(1)), FVal(campo(2)), FVal(campo(3)));
    }
    return lista;
}

std::string scriviPunti(const std::vector<RPunto>& punti)
{
    std::string testo;
    for (const RPunto& p : punti) {
        testo += p.Nome;
        testo += ';';
        testo += platform::formatFixed(p.Est, 3);
        testo += ';';
        testo += platform::formatFixed(p.Nord, 3);
        testo += ';';
        testo += platform::formatFixed(p.Quota, 3);
        testo += "\r\n";
    }
    return testo;
}

std::string_view nomeFilePunti(int modo)
{
    switch (modo) {
    case RiposizionamentoLocale:
        return "REFPTS.DAT";
    case RiposizionamentoBase:
        return "REFPTSBASE.DAT";
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------

TRiposizionamento::TRiposizionamento(std::filesystem::path fileImpostazioni, std::filesystem::path cartellaDati)
{
    Create(std::move(fileImpostazioni), std::move(cartellaDati));
}

void TRiposizionamento::Create(std::filesystem::path fileImpostazioni, std::filesystem::path cartellaDati)
{
    fileImpostazioni_ = std::move(fileImpostazioni);
    cartellaDati_ = std::move(cartellaDati);
    ListaPunti_.clear();

    IniFile ini;
    if (!fileImpostazioni_.empty() && !ini.load(fileImpostazioni_))
        ini.loadBytes({});
    abilitato_.store(ini.readBool(kSezioneRiposizionamento, "Abilitato", false));
    ImpostaModo(ini.readInt(kSezioneRiposizionamento, "Attivo", RiposizionamentoSpento));
}

std::filesystem::path TRiposizionamento::percorsoPunti(int modo) const
{
    const std::string_view nome = nomeFilePunti(modo);
    if (nome.empty() || cartellaDati_.empty())
        return {};
    if (auto trovato = platform::findFileIgnoringCase(cartellaDati_, nome))
        return *trovato;
    return cartellaDati_ / nome;
}

int TRiposizionamento::Attivo() const { return dati()->Attivo; }

void TRiposizionamento::ImpostaModo(int modo)
{
    modo = modoValido(modo);
    DatiRiposizionamento d = leggiDati(modo);
    d.Attivo = modo;
    pubblica(std::move(d));
}

std::shared_ptr<const DatiRiposizionamento> TRiposizionamento::dati() const
{
    std::shared_ptr<const DatiRiposizionamento> d = dati_.load();
    if (!d) {
        static const auto vuoti = std::make_shared<const DatiRiposizionamento>();
        return vuoti;
    }
    return d;
}

void TRiposizionamento::pubblica(DatiRiposizionamento dati)
{
    dati.Attivo = modoValido(dati.Attivo);
    dati_.store(std::make_shared<const DatiRiposizionamento>(std::move(dati)));
}

PuntoPiano TRiposizionamento::Applica(const PuntoPiano& orig, const TBaseInfo& base) const
{
    return applicaRiposizionamento(*dati(), orig, base);
}

DatiRiposizionamento TRiposizionamento::leggiDati(int modo) const
{
    DatiRiposizionamento d;
    modo = modoValido(modo);
    if (modo == RiposizionamentoSpento)
        return d;
    d.Attivo = modo;

    IniFile ini;
    if (!fileImpostazioni_.empty() && !ini.load(fileImpostazioni_))
        ini.loadBytes({});
    d.Nome = ini.readString(kSezioneRiposizionamento, chiave("Nome", modo), "");
    if (modo == RiposizionamentoLocale) {
        d.E_Orig = leggiNumero(ini, "E_Orig", modo);
        d.N_Orig = leggiNumero(ini, "N_Orig", modo);
        d.Q_Orig = leggiNumero(ini, "Q_Orig", modo);
    }
    d.E_Calc = leggiNumero(ini, "E_Calc", modo);
    d.N_Calc = leggiNumero(ini, "N_Calc", modo);
    d.Q_Calc = leggiNumero(ini, "Q_Calc", modo);
    d.H1_Calc = leggiNumero(ini, "H1_Calc", modo);
    d.H2_Calc = leggiNumero(ini, "H2_Calc", modo);
    return d;
}

void TRiposizionamento::ImportaDati()
{
    const int modo = Attivo();
    if (modo == RiposizionamentoSpento)
        return;
    DatiRiposizionamento d = leggiDati(modo);
    d.Attivo = modo;
    pubblica(std::move(d));
}

bool TRiposizionamento::scriviDati(const DatiRiposizionamento& d) const
{
    const int modo = modoValido(d.Attivo);
    if (modo == RiposizionamentoSpento)
        return true;
    if (fileImpostazioni_.empty())
        return false;
    bool scritto = true;
    const bool salvato = IniFile::update(fileImpostazioni_, [&](IniFile& ini) {
        scritto = ini.writeString(kSezioneRiposizionamento, chiave("Nome", modo), d.Nome) && scritto;
        if (modo == RiposizionamentoLocale) {
            scritto = scriviNumero(ini, "E_Orig", modo, d.E_Orig) && scritto;
            scritto = scriviNumero(ini, "N_Orig", modo, d.N_Orig) && scritto;
            scritto = scriviNumero(ini, "Q_Orig", modo, d.Q_Orig) && scritto;
        }
        scritto = scriviNumero(ini, "E_Calc", modo, d.E_Calc) && scritto;
        scritto = scriviNumero(ini, "N_Calc", modo, d.N_Calc) && scritto;
        scritto = scriviNumero(ini, "Q_Calc", modo, d.Q_Calc) && scritto;
        scritto = scriviNumero(ini, "H1_Calc", modo, d.H1_Calc) && scritto;
        scritto = scriviNumero(ini, "H2_Calc", modo, d.H2_Calc) && scritto;
    });
    return salvato && scritto;
}

bool TRiposizionamento::EsportaDati() const { return scriviDati(*dati()); }

bool TRiposizionamento::ImportaPunti(int modo)
{
    modo = modoValido(modo);
    if (modo == RiposizionamentoSpento)
        return true;
    ListaPunti_.clear();
    codificaPunti_[modo] = platform::TextEncoding::Ansi;

    const std::filesystem::path file = percorsoPunti(modo);
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec))
        return !ec;
    const std::optional<std::string> bytes = platform::readFileBytes(file);
    if (!bytes)
        return false;
    platform::DecodedText testo = platform::decodeText(*bytes);
    codificaPunti_[modo] = testo.encoding;
    ListaPunti_ = leggiPunti(testo.utf8);
    return true;
}

bool TRiposizionamento::EsportaPunti(int modo) const
{
    modo = modoValido(modo);
    const std::filesystem::path file = percorsoPunti(modo);
    if (file.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(cartellaDati_, ec);
    if (ec)
        return false;

    const std::string testo = scriviPunti(ListaPunti_);
    platform::TextEncoding codifica = codificaPunti_[modo];
    if (codifica == platform::TextEncoding::Ansi && !entraInAnsi(testo))
        codifica = platform::TextEncoding::Utf8Bom;
    return platform::writeFileAtomic(file, platform::encodeText(testo, codifica));
}

bool TRiposizionamento::AggiungiPunto(std::string_view nome, double est, double nord, double quota)
{
    std::string n = nomePuntoValido(nome);
    if (n.empty())
        return false;
    aggiungi(ListaPunti_, std::move(n), est, nord, quota);
    return true;
}

bool TRiposizionamento::InserisciPunto(int n, std::string_view nome, double est, double nord, double quota)
{
    if (n < 0)
        return false;
    std::string valido = nomePuntoValido(nome);
    if (valido.empty())
        return false;
    const auto posizione = static_cast<std::size_t>(n);
    if (posizione >= ListaPunti_.size() ||
        std::any_of(ListaPunti_.begin(), ListaPunti_.end(), [&](const RPunto& p) { return p.Nome == valido; })) {
        aggiungi(ListaPunti_, std::move(valido), est, nord, quota);
        return true;
    }
    ListaPunti_.insert(ListaPunti_.begin() + static_cast<std::ptrdiff_t>(posizione),
                       RPunto{std::move(valido), est, nord, quota});
    return true;
}

bool TRiposizionamento::EliminaPunto(std::string_view nome)
{
    const std::string n = TRIMALL(nome);
    if (n.empty())
        return false;
    const auto it = std::find_if(ListaPunti_.begin(), ListaPunti_.end(), [&](const RPunto& p) { return p.Nome == n; });
    if (it == ListaPunti_.end())
        return false;
    ListaPunti_.erase(it);
    return true;
}

const RPunto* TRiposizionamento::trovaPunto(std::string_view nome) const
{
    const std::string n = TRIMALL(nome);
    const auto it = std::find_if(ListaPunti_.begin(), ListaPunti_.end(), [&](const RPunto& p) { return p.Nome == n; });
    return it == ListaPunti_.end() ? nullptr : &*it;
}

TRiposizionamento& Riposizionamento()
{
    static TRiposizionamento riposizionamento;
    return riposizionamento;
}

} // namespace velkor
