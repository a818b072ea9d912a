// What the device transport shares between the serial pool and the LAN
// boards: the board simulation (answers read from "status.xml" instead of
// the devices), the console traces of what is sent and received, and the
// reports the transport makes.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace velkor {

class Impostazioni;

// Where the transport reports; each may stay empty.
struct DeviceIoHooks {
    // The flash icon of the drawn screen (type, sub-type, seconds).
    std::function<void(int tipo, int subTipo, int durataSec)> flashIcon;
    // One trace text for the console; empty: standard error.
    std::function<void(std::string_view testo)> traccia;
    // Asks the window thread to show the simulation status window; must
    // only post the request (the device threads never open windows).
    std::function<void()> mostraStatoSimulazione;
    // The implement inclinometer's port while its thread runs: read for
    // real even when the boards are simulated.
    std::function<bool(std::string_view porta)> portaNonSimulata;
};

// The simulated answer for `indirizzo` from the text of a status file: a
// line with exactly three "." (an IP address) or beginning with "COM" (any
// case) starts the section named by that line; the other non-empty lines
// belong to the current section. The answer is the lines of the sections
// named `indirizzo`, each followed by CR LF.
std::string RispostaSimulata(std::string_view testoFile, std::string_view indirizzo);

class DeviceIoEnv {
public:
    DeviceIoEnv(const Impostazioni& impostazioni, std::filesystem::path cartellaProgramma, DeviceIoHooks hooks = {});

    const Impostazioni& impostazioni() const { return imp_; }
    // A copy: the hooks may be replaced while device threads run.
    DeviceIoHooks hooks() const;
    void ImpostaHooks(DeviceIoHooks hooks);
    // The program folder, where "status.xml" lies.
    void ImpostaCartella(std::filesystem::path cartella);
    bool simulazione() const;

    // With SimulScheda and a non-empty address: the simulated answer from
    // "status.xml" of the program folder (its name matched without regard
    // to case), after asking for the status window. Empty otherwise.
    std::string SimulazioneScheda(std::string_view Address) const;

    // "[SEND <address>]" and the data ("No Data Send" when empty), and
    // "[RECEIVE <address>]" with "No Data Receive".
    void MostraDatiInviati(std::string_view Address, std::string_view Dati) const;
    void MostraDatiRicevuti(std::string_view Address, std::string_view Dati) const;

private:
    void traccia(std::string_view testo) const;

    const Impostazioni& imp_;
    std::filesystem::path cartella_;
    mutable std::mutex m_;
    DeviceIoHooks hooks_;
};

} // namespace velkor
