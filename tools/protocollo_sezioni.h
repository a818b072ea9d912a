// The messages of the section and rate controller boxes: the ten controller
// kinds, what each is sent (section and valve states, dosing requests, the
// speed) and how its replies are read. Only texts here, no I/O: the link
// (tools/gestione_sezioni.h) sends them through the port pool or the LAN
// boards and hands the replies back to be read.
//
// The LAN kinds are in protocollo_sezioni_lan.cpp, the serial kinds in
// protocollo_sezioni_seriale.cpp, each with its messages as a table; this
// file's routines pick the family by the kind.
//
// Replies are read with plain searches and no length assumptions: a reply
// shorter than asked gives empty text for the field or element, which reads
// closed (or 0).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_gestione_sezioni.h"

namespace velkor {

// In the order of NomiControlloriSezioni() (tools/device_names.h).
enum class TipoSezioni : int {
    Sprayer1 = 0,  // sections box, flowmeter, pressure (LAN)
    Sprayer2,      // Ombrivo sprayer 2, sections Ethernet (LAN)
    Sprayer3,      // Ombrivo sprayer 3, sections (serial)
    Sprayer4,      // Ombrivo sprayer 4, nozzles (serial)
    SectionEth,    // sections box Ethernet (LAN)
    PointsMarker,  // points marker (LAN, inputs only)
    Input8Eth,     // 8 input box Ethernet (LAN, inputs only)
    GeoSystem,     // GeoSystem 260 (serial)
    Agromehanika,  // Agromehanika (serial)
    Hydra,         // Hydra (serial)
};
inline constexpr int kTipiSezioni = 10;

struct ProprietaTipoSezioni {
    bool Lan = false;
    bool Dosaggio = false;
    bool CheckSum = false;
    bool Velocita = false;
};
const ProprietaTipoSezioni& Proprieta(TipoSezioni t);

// The kinds found on the implement, and the flags derived from them.
struct TipiSezioni {
    std::array<bool, kTipiSezioni> Presente{};

    bool Ha(TipoSezioni t) const { return Presente[static_cast<std::size_t>(t)]; }
    void Imposta(TipoSezioni t, bool v) { Presente[static_cast<std::size_t>(t)] = v; }

    bool ModDosaggio() const;  // a sprayer box
    bool ModUgelli() const { return Ha(TipoSezioni::Sprayer4); }
    bool ModSpeed() const;     // GeoSystem or Agromehanika
    bool ModCheckSum() const;  // GeoSystem, Agromehanika or Hydra
    bool ModEthernet() const;
    bool ModSerial() const;
    // A kind that runs the link: a sprayer box or any section box.
    bool Attivo() const;
};

// One message to a box. Serial messages end with CR LF, with the checksum of
// the port layer before it when CheckSum is set; with Risposta the reply is
// read and dropped.
struct ComandoSezioni {
    std::string Testo;
    bool CheckSum = false;
    bool Risposta = false;

    bool operator==(const ComandoSezioni&) const = default;
};

// One valve or section whose state changed in a section step.
enum class Valvola { Generale, Sezione, Aumento, Diminuzione };
struct VariazioneSezione {
    Valvola Cosa = Valvola::Sezione;
    int Sezione = 0; // 1..100 for Valvola::Sezione
    bool Aperta = false;
};

// The states last sent (after the step), for the messages that carry the
// whole state.
struct StatoBox {
    std::vector<bool> Sezioni; // element i - 1 is section i
    bool Generale = false;
    bool Aumento = false;
    bool Diminuzione = false;
};

// What the box told of its sections and valves; nullopt where it tells
// nothing (the previous state stands).
struct StatoLetto {
    std::optional<bool> Generale;
    std::optional<bool> Aumento;
    std::optional<bool> Diminuzione;
    std::vector<std::optional<bool>> Sezioni; // element i - 1 is section i
    // GeoSystem and Agromehanika: the box's switches (forced closed when off).
    bool Interruttori = false;
};

// What a dosing reply holds; nullopt for what it does not tell.
struct DosaggioLetto {
    std::optional<std::int32_t> Impulsi;   // pulses of this read (Sprayer 2, 3, 4)
    std::optional<std::int32_t> Contatore; // running counter (Sprayer 1)
    std::optional<double> Pressione;
    std::optional<double> Livello;
};

// ---- what is sent

// The status request: the page name ("status") for the LAN kinds, the text
// for the serial ones (empty for Sprayer 4: nothing is written, the port is
// still read).
std::string RichiestaStato(TipoSezioni t);
// The dosing request: the page name ("cnt", "a") or the serial text, with
// no checksum; empty for the kinds without dosing.
std::string RichiestaDosaggio(TipoSezioni t);
// The sprayer kinds: the messages for the changes of one step (Sprayer 3:
// its whole state, every step). `tipiPerNodo` is DosTipoNodo.
std::vector<ComandoSezioni> ComandiVariazioni(TipoSezioni t, const std::vector<VariazioneSezione>& variazioni,
                                              const StatoBox& stato, const TGestioneSezioniDev& dev,
                                              int tipiPerNodo);
// The section boxes: one message with every section; nothing for the
// points marker and the 8 input box.
std::vector<ComandoSezioni> ComandiSezioni(TipoSezioni t, const std::vector<bool>& sezioni);
// The speed message (GeoSystem, Agromehanika), `valore` in tenths of km/h
// written with three digits; empty for the other kinds.
std::string ComandoVelocita(TipoSezioni t, int valore);

// ---- how replies are read

// The reply sentence for a request beginning with "$": the text cut at
// every "$", each piece cut at its first "*"; the first piece whose first
// two comma-separated fields are the request without "$". The whole text
// when none is, or when the request does not begin with "$".
std::string SelezionaFrase(std::string_view risposta, std::string_view richiesta);
// The answering sentence's checksum, when it carries one ("*" and one or two
// hex digits of the XOR after "$"), is right. True when there is nothing to
// check (no "$" request, no answering sentence, no checksum).
bool ChecksumFraseValido(std::string_view risposta, std::string_view richiesta);

// How much of a serial box's reply has come. For a request beginning with
// "$": the answering sentence with its line ended (CR or LF) is the whole
// reply. Otherwise (any other request, or a box that answers without
// sentences: no "$" in the text) a text ending with a line end is whole
// lines, and more lines may follow. Anything else is not whole yet.
enum class StatoRispostaSezioni { Incompleta, Intera, Righe };
StatoRispostaSezioni RispostaSezioniCompleta(std::string_view risposta, std::string_view richiesta);

// Element N: the text between the first "<N>" and the following "</N>";
// empty when missing.
std::string ElementoXml(std::string_view testo, std::string_view nome);
// Line K: from the first occurrence of K to the next CR, after its first
// "=", trimmed; nullopt when K does not occur.
std::optional<std::string> RigaChiave(std::string_view testo, std::string_view chiave);
// Field k (from 1) of the comma-separated text; empty beyond the end.
std::string Campo(std::string_view testo, int k);
// A whole number read trimmed; 0 for any other text.
std::int32_t InteroDa(std::string_view testo);
// A decimal number with "." read trimmed; 0 for any other text.
double RealeDa(std::string_view testo);
// The nearest whole number, halves to the even one (88.5 gives 88), kept
// within the 32-bit range; 0 for a value that is not a number.
std::int32_t InteroArrotondato(double v);

// The status reply of kind `t` for sections 1..n.
StatoLetto LeggiStato(TipoSezioni t, std::string_view risposta, int n, const TGestioneSezioniDev& dev);
// The dosing reply of kind `t`.
DosaggioLetto LeggiDosaggio(TipoSezioni t, std::string_view risposta);

// The entry of kind `t` in a family's table of messages (entries with a
// member Tipo); nullptr when the family has no such kind.
template <class Voce, std::size_t N>
const Voce* VoceDelTipo(const Voce (&tabella)[N], TipoSezioni t)
{
    for (const Voce& v : tabella)
        if (v.Tipo == t)
            return &v;
    return nullptr;
}

// The families (one file each).
namespace lan_sezioni {
std::string RichiestaStato(TipoSezioni t);
std::string RichiestaDosaggio(TipoSezioni t);
std::vector<ComandoSezioni> ComandiVariazioni(TipoSezioni t, const std::vector<VariazioneSezione>& variazioni,
                                              const TGestioneSezioniDev& dev);
std::vector<ComandoSezioni> ComandiSezioni(TipoSezioni t, const std::vector<bool>& sezioni);
StatoLetto LeggiStato(TipoSezioni t, std::string_view risposta, int n, const TGestioneSezioniDev& dev);
DosaggioLetto LeggiDosaggio(TipoSezioni t, std::string_view risposta);
} // namespace lan_sezioni

namespace seriale_sezioni {
std::string RichiestaStato(TipoSezioni t);
std::string RichiestaDosaggio(TipoSezioni t);
std::vector<ComandoSezioni> ComandiVariazioni(TipoSezioni t, const std::vector<VariazioneSezione>& variazioni,
                                              const StatoBox& stato, const TGestioneSezioniDev& dev,
                                              int tipiPerNodo);
std::vector<ComandoSezioni> ComandiSezioni(TipoSezioni t, const std::vector<bool>& sezioni);
std::string ComandoVelocita(TipoSezioni t, int valore);
StatoLetto LeggiStato(TipoSezioni t, std::string_view risposta, int n);
DosaggioLetto LeggiDosaggio(TipoSezioni t, std::string_view risposta);
} // namespace seriale_sezioni

} // namespace velkor
