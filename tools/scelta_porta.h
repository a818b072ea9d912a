// The port-and-address chooser of a device window, as logic the Qt views
// only show. A device is reached on a serial port (with its speed) or at a
// LAN address; the chooser offers the machine's serial ports (the GNSS
// ports left out) and the LAN addresses, keeps the choice in the current
// tool, and restarts the device's link after each change, with the
// window's colour cue. A port or address the tool names that is no longer
// offered is replaced when the lists are filled: the port by the first one
// offered, passing over the built-in COM1 when another one is there, the
// address by the first one.
//
// Every device window uses it: the section box window and the dosing and
// nozzle windows now, each later device window for its own device.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkor {

class TAttrezzo;
class TDatiAttrezzo;

// Where the device's port, address and speed are kept in a tool.
struct CampiPorta {
    std::string* Porta = nullptr;
    std::string* Indirizzo = nullptr;
    std::int32_t* BaudRate = nullptr;
};

struct DipendenzeSceltaPorta {
    TAttrezzo* Attrezzo = nullptr;
    // The device's fields in a tool (required).
    std::function<CampiPorta(TDatiAttrezzo&)> Campi;
    // The link's stop and start.
    std::function<void()> Ferma;
    std::function<void()> Avvia;
    // The window's colour while the link restarts: olive while it stops,
    // green while it starts, nullopt back to its own.
    std::function<void(std::optional<std::uint32_t>)> Colore;
    // The serial port rows ("<port>: <description>") for the tool's port;
    // the index of its row or -1. Empty: the machine's ports, every
    // driver, the GNSS ports left out, no empty row.
    std::function<int(std::vector<std::string>& righe, const std::string& porta)> ListaSeriali;
    // A cancelled speed chooser still restarts the link (the dosing box's
    // way); otherwise a cancelled chooser changes nothing.
    bool RiavviaSeAnnullato = false;
};

class SceltaPortaIndirizzo {
public:
    static constexpr std::uint32_t kColoreOliva = 0x008080;
    static constexpr std::uint32_t kColoreVerde = 0x008000;

    explicit SceltaPortaIndirizzo(DipendenzeSceltaPorta d);

    // Fills the port list and, with `indirizzi`, the address list (else it
    // stays empty), replacing a choice no longer offered.
    void Riempi(bool indirizzi = true);
    const std::vector<std::string>& Porte() const { return porte_; }
    int PortaScelta() const { return portaScelta_; }
    const std::vector<std::string>& Indirizzi() const { return indirizzi_; }
    int IndirizzoScelto() const { return indirizzoScelto_; }

    // The operator's choices; each restarts the link. A row outside the
    // list changes nothing.
    void PortaCambiata(int riga);
    void IndirizzoCambiato(int riga);
    // The speed chooser's answer (nullopt: cancelled); a speed that is not
    // a positive number is not kept.
    void BaudRateScelto(const std::optional<std::string>& scelta);
    // The speeds offered, and the current one ("" without a tool).
    static std::vector<std::string> BaudRates();
    std::string BaudRate() const;

    // Stops and/or starts the link with the colour cue.
    void Riavvia(bool ferma, bool avvia);

private:
    std::optional<std::string> letto(std::string* CampiPorta::*campo) const;
    void scrivi(std::string* CampiPorta::*campo, const std::string& valore);

    DipendenzeSceltaPorta d_;
    std::vector<std::string> porte_;
    int portaScelta_ = -1;
    std::vector<std::string> indirizzi_;
    int indirizzoScelto_ = -1;
};

} // namespace velkor
