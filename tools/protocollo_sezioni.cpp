#include "tools/protocollo_sezioni.h"

#include <charconv>
#include <cmath>

#include "core/stringhe.h"

namespace velkor {

namespace {

// Transport, dosing, checksum and speed of each kind, in kind order.
constexpr std::array<ProprietaTipoSezioni, kTipiSezioni> kProprieta = {{
    {true, true, false, false},   // Sprayer 1
    {true, true, false, false},   // Sprayer 2
    {false, true, false, false},  // Sprayer 3
    {false, true, false, false},  // Sprayer 4
    {true, false, false, false},  // sections box Ethernet
    {true, false, false, false},  // points marker
    {true, false, false, false},  // 8 input box
    {false, false, true, true},   // GeoSystem 260
    {false, false, true, true},   // Agromehanika
    {false, false, true, false},  // Hydra
}};

template <class F>
bool qualcuno(const TipiSezioni& t, F f)
{
    for (int i = 0; i < kTipiSezioni; ++i)
        if (t.Presente[static_cast<std::size_t>(i)] && f(static_cast<TipoSezioni>(i)))
            return true;
    return false;
}

} // namespace

const ProprietaTipoSezioni& Proprieta(TipoSezioni t) { return kProprieta[static_cast<std::size_t>(t)]; }

bool TipiSezioni::ModDosaggio() const
{
    return qualcuno(*this, [](TipoSezioni t) { return Proprieta(t).Dosaggio; });
}
bool TipiSezioni::ModSpeed() const
{
    return qualcuno(*this, [](TipoSezioni t) { return Proprieta(t).Velocita; });
}
bool TipiSezioni::ModCheckSum() const
{
    return qualcuno(*this, [](TipoSezioni t) { return Proprieta(t).CheckSum; });
}
bool TipiSezioni::ModEthernet() const
{
    return qualcuno(*this, [](TipoSezioni t) { return Proprieta(t).Lan; });
}
bool TipiSezioni::ModSerial() const
{
    return qualcuno(*this, [](TipoSezioni t) { return !Proprieta(t).Lan; });
}
bool TipiSezioni::Attivo() const
{
    return qualcuno(*this, [](TipoSezioni) { return true; });
}

std::string RichiestaStato(TipoSezioni t)
{
    return Proprieta(t).Lan ? lan_sezioni::RichiestaStato(t) : seriale_sezioni::RichiestaStato(t);
}

std::string RichiestaDosaggio(TipoSezioni t)
{
    return Proprieta(t).Lan ? lan_sezioni::RichiestaDosaggio(t) : seriale_sezioni::RichiestaDosaggio(t);
}

std::vector<ComandoSezioni> ComandiVariazioni(TipoSezioni t, const std::vector<VariazioneSezione>& variazioni,
                                              const StatoBox& stato, const TGestioneSezioniDev& dev,
                                              int tipiPerNodo)
{
    if (!Proprieta(t).Dosaggio)
        return {};
    if (Proprieta(t).Lan)
        return lan_sezioni::ComandiVariazioni(t, variazioni, dev);
    return seriale_sezioni::ComandiVariazioni(t, variazioni, stato, dev, tipiPerNodo);
}

std::vector<ComandoSezioni> ComandiSezioni(TipoSezioni t, const std::vector<bool>& sezioni)
{
    if (Proprieta(t).Dosaggio)
        return {};
    return Proprieta(t).Lan ? lan_sezioni::ComandiSezioni(t, sezioni) : seriale_sezioni::ComandiSezioni(t, sezioni);
}

std::string ComandoVelocita(TipoSezioni t, int valore)
{
    return Proprieta(t).Lan ? std::string() : seriale_sezioni::ComandoVelocita(t, valore);
}

StatoLetto LeggiStato(TipoSezioni t, std::string_view risposta, int n, const TGestioneSezioniDev& dev)
{
    if (n < 0)
        n = 0;
    return Proprieta(t).Lan ? lan_sezioni::LeggiStato(t, risposta, n, dev)
                            : seriale_sezioni::LeggiStato(t, risposta, n);
}

DosaggioLetto LeggiDosaggio(TipoSezioni t, std::string_view risposta)
{
    return Proprieta(t).Lan ? lan_sezioni::LeggiDosaggio(t, risposta) : seriale_sezioni::LeggiDosaggio(t, risposta);
}

namespace {

// The answering sentence as it came (checksum included, "$" left out); none
// when the request does not begin with "$" or no sentence answers it.
std::optional<std::string_view> fraseRisposta(std::string_view risposta, std::string_view richiesta)
{
    if (richiesta.empty() || richiesta.front() != '$')
        return std::nullopt;
    const std::string_view cercata = richiesta.substr(1);
    std::size_t inizio = 0;
    while (inizio <= risposta.size()) {
        std::size_t fine = risposta.find('$', inizio);
        if (fine == std::string_view::npos)
            fine = risposta.size();
        const std::string_view intero = risposta.substr(inizio, fine - inizio);
        const std::string_view pezzo = intero.substr(0, intero.find('*'));
        // The first two fields joined by ",".
        const auto c1 = pezzo.find(',');
        const std::string_view due =
            c1 == std::string_view::npos ? pezzo : pezzo.substr(0, pezzo.find(',', c1 + 1));
        if (due == cercata)
            return intero;
        if (fine == risposta.size())
            break;
        inizio = fine + 1;
    }
    return std::nullopt;
}

int cifraHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string SelezionaFrase(std::string_view risposta, std::string_view richiesta)
{
    if (const auto f = fraseRisposta(risposta, richiesta))
        return std::string(f->substr(0, f->find('*')));
    return std::string(risposta);
}

bool ChecksumFraseValido(std::string_view risposta, std::string_view richiesta)
{
    const auto f = fraseRisposta(risposta, richiesta);
    if (!f)
        return true;
    const auto stella = f->find('*');
    if (stella == std::string_view::npos)
        return true;
    unsigned atteso = 0;
    for (char c : f->substr(0, stella))
        atteso ^= static_cast<unsigned char>(c);
    unsigned letto = 0;
    int cifre = 0;
    for (std::size_t i = stella + 1; i < f->size() && cifre < 2; ++i, ++cifre) {
        const int d = cifraHex((*f)[i]);
        if (d < 0)
            break;
        letto = letto * 16 + static_cast<unsigned>(d);
    }
    return cifre > 0 && letto == atteso;
}

StatoRispostaSezioni RispostaSezioniCompleta(std::string_view risposta, std::string_view richiesta)
{
    using enum StatoRispostaSezioni;
    const bool righe = !risposta.empty() && (risposta.back() == '\r' || risposta.back() == '\n');
    if (!richiesta.empty() && richiesta.front() == '$') {
        if (const auto f = fraseRisposta(risposta, richiesta))
            return f->find_first_of("\r\n") != std::string_view::npos ? Intera : Incompleta;
        // A box that answers without sentences.
        return righe && risposta.find('$') == std::string_view::npos ? Righe : Incompleta;
    }
    return righe ? Righe : Incompleta;
}

std::string ElementoXml(std::string_view testo, std::string_view nome)
{
    const std::string apri = "<" + std::string(nome) + ">";
    const std::string chiudi = "</" + std::string(nome) + ">";
    const auto a = testo.find(apri);
    if (a == std::string_view::npos)
        return {};
    const auto da = a + apri.size();
    const auto c = testo.find(chiudi, da);
    if (c == std::string_view::npos)
        return {};
    return std::string(testo.substr(da, c - da));
}

std::optional<std::string> RigaChiave(std::string_view testo, std::string_view chiave)
{
    if (chiave.empty())
        return std::nullopt;
    const auto k = testo.find(chiave);
    if (k == std::string_view::npos)
        return std::nullopt;
    std::string_view riga = testo.substr(k);
    if (const auto cr = riga.find('\r'); cr != std::string_view::npos)
        riga = riga.substr(0, cr);
    const auto uguale = riga.find('=');
    if (uguale == std::string_view::npos)
        return std::string();
    return TRIMALL(riga.substr(uguale + 1));
}

std::string Campo(std::string_view testo, int k)
{
    if (k < 1)
        return {};
    std::size_t inizio = 0;
    for (int i = 1; i < k; ++i) {
        const auto v = testo.find(',', inizio);
        if (v == std::string_view::npos)
            return {};
        inizio = v + 1;
    }
    const auto fine = testo.find(',', inizio);
    return std::string(testo.substr(inizio, fine == std::string_view::npos ? std::string_view::npos : fine - inizio));
}

std::int32_t InteroDa(std::string_view testo)
{
    const std::string t = TRIMALL(testo);
    std::int32_t v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size())
        return 0;
    return v;
}

double RealeDa(std::string_view testo)
{
    const std::string t = TRIMALL(testo);
    double v = 0.0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
        return 0.0;
    return v;
}

std::int32_t InteroArrotondato(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v); // the default rounding: halves to even
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}

} // namespace velkor
