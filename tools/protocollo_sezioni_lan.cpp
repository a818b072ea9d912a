// The LAN controller kinds: every message is an HTTP GET of
// "http://<Indir>/<text>" through the LAN boards of the port layer; the
// status and dosing replies are XML pages.
#include "tools/protocollo_sezioni.h"

#include <cstdio>

#include "core/stringhe.h"

namespace velkor::lan_sezioni {

namespace {

// What each LAN kind asks and how it reports, in kind order.
struct MessaggiLan {
    TipoSezioni Tipo;
    std::string_view PaginaStato;     // "<page>.xml"
    std::string_view PaginaDosaggio;  // "<page>.xml"; empty: no dosing
    std::string_view ComandoSezioni;  // prefix of the all-sections message; empty: sent nothing
    std::string_view ElementoSezione; // prefix of a section's element; empty: not reported
    std::string_view ValoreAperta;    // the element's text for an open section; empty: the integer 1
};

constexpr MessaggiLan kMessaggi[] = {
    {TipoSezioni::Sprayer1, "status", "cnt", "", "", ""},
    {TipoSezioni::Sprayer2, "status", "a", "", "relay_", "true"}, // relay numbers of the settings
    {TipoSezioni::SectionEth, "status", "", "/leds.cgi?mot=", "led", ""},
    {TipoSezioni::PointsMarker, "status", "", "", "btn", "dn"},
    {TipoSezioni::Input8Eth, "status", "", "", "btn", "dn"},
};

// Sprayer 1: the motor commands, at most five to a request.
constexpr std::string_view kSprayer1Pagina = "/leds.cgi?";
constexpr std::size_t kSprayer1PerRichiesta = 5;
constexpr std::string_view kSprayer1Apre = "Orario";
constexpr std::string_view kSprayer1Chiude = "AntiOrario";
// Sprayer 2: one relay per request.
constexpr std::string_view kSprayer2Pagina = "set-relay?";
constexpr std::string_view kSprayer2Aperto = "001";
constexpr std::string_view kSprayer2Chiuso = "000";
// Dosing elements.
constexpr std::string_view kSprayer1Contatore = "cntLt";
constexpr std::string_view kSprayer2Impulsi = "FLUSSOMETRO_AZZERA";

const MessaggiLan* messaggi(TipoSezioni t) { return VoceDelTipo(kMessaggi, t); }

std::int32_t numeroSezione(const std::array<std::int32_t, TGestioneSezioniDev::kNumSezioni>& mappa, int i)
{
    return i >= 1 && i <= TGestioneSezioniDev::kNumSezioni ? mappa[static_cast<std::size_t>(i - 1)] : 0;
}

std::string sprayer1(const VariazioneSezione& v, const TGestioneSezioniDev& dev)
{
    std::int32_t motore = 0;
    bool apre = v.Aperta;
    switch (v.Cosa) {
    case Valvola::Generale: motore = dev.SezDosageG; break;
    case Valvola::Sezione: motore = numeroSezione(dev.SezDosageN, v.Sezione); break;
    case Valvola::Aumento: motore = dev.SezDosageP; break;
    case Valvola::Diminuzione:
        // The decrease turns the proportional motor back, whichever way the
        // valve changes.
        motore = dev.SezDosageP;
        apre = false;
        break;
    }
    return "mot" + std::to_string(motore) + std::string(apre ? kSprayer1Apre : kSprayer1Chiude) + "=1";
}

std::string sprayer2(const VariazioneSezione& v, const TGestioneSezioniDev& dev)
{
    std::int32_t rele = 0;
    switch (v.Cosa) {
    case Valvola::Generale: rele = dev.SezSprayerG; break;
    case Valvola::Sezione: rele = numeroSezione(dev.SezSprayerN, v.Sezione); break;
    case Valvola::Aumento: rele = dev.SezSprayerP1; break;
    case Valvola::Diminuzione: rele = dev.SezSprayerP2; break;
    }
    char id[16];
    std::snprintf(id, sizeof id, "%03d", static_cast<int>(rele));
    return "id=" + std::string(id) + "&value=" + std::string(v.Aperta ? kSprayer2Aperto : kSprayer2Chiuso);
}

bool elementoAperto(std::string_view risposta, std::string_view nome, std::string_view valoreAperta)
{
    const std::string testo = ElementoXml(risposta, nome);
    if (valoreAperta.empty())
        return InteroDa(testo) == 1;
    return TRIMALL(testo) == valoreAperta;
}

} // namespace

std::string RichiestaStato(TipoSezioni t)
{
    const MessaggiLan* m = messaggi(t);
    return m ? std::string(m->PaginaStato) : std::string();
}

std::string RichiestaDosaggio(TipoSezioni t)
{
    const MessaggiLan* m = messaggi(t);
    return m ? std::string(m->PaginaDosaggio) : std::string();
}

std::vector<ComandoSezioni> ComandiVariazioni(TipoSezioni t, const std::vector<VariazioneSezione>& variazioni,
                                              const TGestioneSezioniDev& dev)
{
    std::vector<ComandoSezioni> out;
    if (t == TipoSezioni::Sprayer1) {
        std::string gruppo;
        std::size_t nelGruppo = 0;
        for (const VariazioneSezione& v : variazioni) {
            if (nelGruppo > 0)
                gruppo += "&";
            gruppo += sprayer1(v, dev);
            if (++nelGruppo == kSprayer1PerRichiesta) {
                out.push_back({std::string(kSprayer1Pagina) + gruppo});
                gruppo.clear();
                nelGruppo = 0;
            }
        }
        if (nelGruppo > 0)
            out.push_back({std::string(kSprayer1Pagina) + gruppo});
    } else if (t == TipoSezioni::Sprayer2) {
        for (const VariazioneSezione& v : variazioni)
            out.push_back({std::string(kSprayer2Pagina) + sprayer2(v, dev)});
    }
    return out;
}

std::vector<ComandoSezioni> ComandiSezioni(TipoSezioni t, const std::vector<bool>& sezioni)
{
    const MessaggiLan* m = messaggi(t);
    if (m == nullptr || m->ComandoSezioni.empty())
        return {};
    std::string testo(m->ComandoSezioni);
    for (bool aperta : sezioni)
        testo += aperta ? '1' : '0';
    return {{testo}};
}

StatoLetto LeggiStato(TipoSezioni t, std::string_view risposta, int n, const TGestioneSezioniDev& dev)
{
    StatoLetto s;
    s.Sezioni.resize(static_cast<std::size_t>(n));
    const MessaggiLan* m = messaggi(t);
    if (m == nullptr || m->ElementoSezione.empty())
        return s;
    if (t == TipoSezioni::Sprayer2) {
        auto rele = [&](std::int32_t numero) {
            return elementoAperto(risposta, "relay_" + std::to_string(numero), m->ValoreAperta);
        };
        s.Generale = rele(dev.SezSprayerG);
        s.Aumento = rele(dev.SezSprayerP1);
        s.Diminuzione = rele(dev.SezSprayerP2);
        for (int i = 1; i <= n; ++i)
            s.Sezioni[static_cast<std::size_t>(i - 1)] = rele(numeroSezione(dev.SezSprayerN, i));
        return s;
    }
    for (int i = 1; i <= n; ++i)
        s.Sezioni[static_cast<std::size_t>(i - 1)] =
            elementoAperto(risposta, std::string(m->ElementoSezione) + std::to_string(i), m->ValoreAperta);
    return s;
}

DosaggioLetto LeggiDosaggio(TipoSezioni t, std::string_view risposta)
{
    DosaggioLetto d;
    if (t == TipoSezioni::Sprayer1) {
        // A page without the counter reads 0.
        d.Contatore = InteroDa(ElementoXml(risposta, kSprayer1Contatore));
    } else if (t == TipoSezioni::Sprayer2) {
        // The number between the first pair of double quotes after the
        // element's opening tag; 0 when missing.
        const std::string e = ElementoXml(risposta, kSprayer2Impulsi);
        const std::string_view resto = e;
        std::int32_t v = 0;
        if (const auto q1 = resto.find('"'); q1 != std::string_view::npos)
            if (const auto q2 = resto.find('"', q1 + 1); q2 != std::string_view::npos)
                v = InteroDa(resto.substr(q1 + 1, q2 - q1 - 1));
        d.Impulsi = v;
    }
    return d;
}

} // namespace velkor::lan_sezioni
