// The serial controller kinds: text commands on the implement's device port
// (one byte at a time with the port layer's pause), with the port layer's
// checksum where the kind wants it, each ended by CR LF.
#include "tools/protocollo_sezioni.h"

#include <cmath>
#include <cstdio>

namespace velkor::seriale_sezioni {

namespace {

// What each serial kind asks and sends, in kind order.
struct MessaggiSeriali {
    TipoSezioni Tipo;
    std::string_view RichiestaStato;    // empty: nothing written, the port still read
    std::string_view RichiestaDosaggio; // empty: no dosing
    std::string_view ComandoSezioni;    // followed by "," and a digit per section; empty: none
    std::string_view ComandoVelocita;   // followed by three digits; empty: none
    bool CheckSum;
};

constexpr MessaggiSeriali kMessaggi[] = {
    {TipoSezioni::Sprayer3, "01", "01AZZERAFLUX", "", "", false},
    {TipoSezioni::Sprayer4, "", "00AZZERAFLUX", "", "", false},
    {TipoSezioni::GeoSystem, "$PAVPBMT,V", "", "$PAVPBMT,V", "$PAVPBMT,S,", true},
    {TipoSezioni::Agromehanika, "$PAVPAGT,SWT", "", "$PAVPAGT,SCT", "$PAVPAGT,SPD,", true},
    {TipoSezioni::Hydra, "$PMCESCT,I", "", "$PMCESCT,C,1", "", true},
};

// Sprayer 3: the whole state, then the automatic flags.
constexpr std::string_view kSprayer3Stato = "01cmd=";
constexpr char kSprayer3Aperta = 'O';
constexpr char kSprayer3Chiusa = 'A';
constexpr char kSprayer3Fermo = 'X';
// Its status lines.
constexpr std::string_view kSprayer3Generale = "OutGen";
constexpr std::string_view kSprayer3Sezione = "Out";
constexpr std::string_view kSprayer3Proporzionale = "OutVolumetrico1";
constexpr std::string_view kSprayer3Orario = "Orario";
constexpr std::string_view kSprayer3AntiOrario = "AntiOrario";
// Sprayer 4: one entry per valve, each nozzle entry sent twice.
constexpr std::string_view kSprayer4Generale = "00Gen=";
constexpr std::string_view kSprayer4Aumento = "00prop2A=";
constexpr std::string_view kSprayer4Diminuzione = "00prop2B=";
constexpr std::string_view kSprayer4UgelloAperto = "1023";
constexpr std::string_view kSprayer4UgelloChiuso = "0";
constexpr int kSprayer4Ripetizioni = 2;
// Sprayer 3 and 4 dosing lines.
constexpr std::string_view kRigaImpulsi = "Flux";
constexpr std::string_view kRigaPressione = "Press";
constexpr std::string_view kRigaLivello = "Litri";

const MessaggiSeriali* messaggi(TipoSezioni t) { return VoceDelTipo(kMessaggi, t); }

std::string onOff(bool v) { return v ? "ON" : "OFF"; }

std::string sprayer4Ugello(int i, int tipiPerNodo, bool aperto)
{
    const int n = tipiPerNodo < 1 ? 1 : tipiPerNodo;
    char corpo[16];
    std::snprintf(corpo, sizeof corpo, "%02d", (i - 1) / n + 1);
    const char punta = static_cast<char>('a' + (i - 1) % n);
    return std::string(corpo) + punta + std::string(aperto ? kSprayer4UgelloAperto : kSprayer4UgelloChiuso);
}

} // namespace

std::string RichiestaStato(TipoSezioni t)
{
    const MessaggiSeriali* m = messaggi(t);
    return m ? std::string(m->RichiestaStato) : std::string();
}

std::string RichiestaDosaggio(TipoSezioni t)
{
    const MessaggiSeriali* m = messaggi(t);
    return m ? std::string(m->RichiestaDosaggio) : std::string();
}

std::vector<ComandoSezioni> ComandiVariazioni(TipoSezioni t, const std::vector<VariazioneSezione>& variazioni,
                                              const StatoBox& stato, const TGestioneSezioniDev& dev,
                                              int tipiPerNodo)
{
    std::vector<ComandoSezioni> out;
    if (t == TipoSezioni::Sprayer3) {
        std::string testo(kSprayer3Stato);
        for (bool aperta : stato.Sezioni)
            testo += aperta ? kSprayer3Aperta : kSprayer3Chiusa;
        testo += stato.Generale ? kSprayer3Aperta : kSprayer3Chiusa;
        testo += stato.Aumento ? kSprayer3Aperta : stato.Diminuzione ? kSprayer3Chiusa : kSprayer3Fermo;
        testo += kSprayer3Fermo;
        out.push_back({testo, false, true});
        out.push_back({"AutoGen" + onOff(dev.GeneraleAuto) + "AutoSez" + onOff(dev.SezioniAuto) + "AutoProp" +
                           onOff(dev.ProporzionaleAuto),
                       false, true});
        return out;
    }
    if (t != TipoSezioni::Sprayer4)
        return out;
    for (const VariazioneSezione& v : variazioni) {
        switch (v.Cosa) {
        case Valvola::Generale: out.push_back({std::string(kSprayer4Generale) + onOff(v.Aperta)}); break;
        case Valvola::Sezione:
            for (int k = 0; k < kSprayer4Ripetizioni; ++k)
                out.push_back({sprayer4Ugello(v.Sezione, tipiPerNodo, v.Aperta)});
            break;
        case Valvola::Aumento: out.push_back({std::string(kSprayer4Aumento) + onOff(v.Aperta)}); break;
        case Valvola::Diminuzione: out.push_back({std::string(kSprayer4Diminuzione) + onOff(v.Aperta)}); break;
        }
    }
    return out;
}

std::vector<ComandoSezioni> ComandiSezioni(TipoSezioni t, const std::vector<bool>& sezioni)
{
    const MessaggiSeriali* m = messaggi(t);
    if (m == nullptr || m->ComandoSezioni.empty())
        return {};
    std::string testo(m->ComandoSezioni);
    for (bool aperta : sezioni) {
        testo += ',';
        testo += aperta ? '1' : '0';
    }
    return {{testo, m->CheckSum, false}};
}

std::string ComandoVelocita(TipoSezioni t, int valore)
{
    const MessaggiSeriali* m = messaggi(t);
    if (m == nullptr || m->ComandoVelocita.empty())
        return {};
    char cifre[16];
    std::snprintf(cifre, sizeof cifre, "%03d", valore);
    return std::string(m->ComandoVelocita) + cifre;
}

StatoLetto LeggiStato(TipoSezioni t, std::string_view risposta, int n)
{
    StatoLetto s;
    s.Sezioni.resize(static_cast<std::size_t>(n));
    switch (t) {
    case TipoSezioni::Sprayer3: {
        auto riga = [&](std::string_view k) { return RigaChiave(risposta, k); };
        if (const auto g = riga(kSprayer3Generale))
            s.Generale = *g == kSprayer3Orario;
        if (const auto p = riga(kSprayer3Proporzionale)) {
            s.Aumento = *p == kSprayer3Orario;
            s.Diminuzione = *p == kSprayer3AntiOrario;
        }
        for (int i = 1; i <= n; ++i)
            if (const auto r = riga(std::string(kSprayer3Sezione) + std::to_string(i)))
                s.Sezioni[static_cast<std::size_t>(i - 1)] = *r == kSprayer3Orario;
        return s;
    }
    case TipoSezioni::GeoSystem:
    case TipoSezioni::Agromehanika:
        // The switches of the box: field i + 4 (the first field is the
        // sentence name).
        s.Interruttori = true;
        for (int i = 1; i <= n; ++i)
            s.Sezioni[static_cast<std::size_t>(i - 1)] = InteroDa(Campo(risposta, i + 4)) == 1;
        return s;
    case TipoSezioni::Hydra: {
        const bool valida = risposta.size() >= 5 && risposta[4] == '1';
        for (int i = 1; i <= n; ++i)
            s.Sezioni[static_cast<std::size_t>(i - 1)] = valida && InteroDa(Campo(risposta, i + 3)) == 1;
        return s;
    }
    default:
        return s;
    }
}

DosaggioLetto LeggiDosaggio(TipoSezioni t, std::string_view risposta)
{
    DosaggioLetto d;
    if (t != TipoSezioni::Sprayer3 && t != TipoSezioni::Sprayer4)
        return d;
    if (const auto f = RigaChiave(risposta, kRigaImpulsi))
        d.Impulsi = InteroArrotondato(RealeDa(*f));
    if (const auto p = RigaChiave(risposta, kRigaPressione))
        d.Pressione = RealeDa(*p);
    if (const auto l = RigaChiave(risposta, kRigaLivello))
        d.Livello = RealeDa(*l);
    return d;
}

} // namespace velkor::seriale_sezioni
