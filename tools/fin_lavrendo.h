// The simplified tool settings window of easy mode (F_SetLavrendo), as
// logic the Qt window (tools/qt) only shows: one receiver's port, the two
// antenna distances, the sections, and the sprayer section controller in
// the implement's first device slot, present or not.
//
// Edits are committed at once, as in the full window. What the window
// simplifies on its own (receivers 2 and 3 removed, another device in the
// first implement slot removed) is only announced when it opens
// (DaRimuovere) and done when the operator confirms with OK; Cancel puts
// back the configuration as it was when the window opened.
//
// Window thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/device_names.h"

namespace velkor {

class TAttrezzo;
class TDatiAttrezzo;

struct DipendenzeFinLavrendo {
    TAttrezzo* Attrezzo = nullptr;
    std::filesystem::path DirDrv; // DRAVINE.INF
    std::function<ContestoEdizione()> Edizione;
    bool NoForcePorts = false;
    // "<port>: - <label>" rows of the machine's serial ports.
    std::function<std::vector<std::string>()> ListaSeriali;
    // Closes and reopens the GNSS channels (0: all three).
    std::function<void(int canale)> AggAntennaGPS;
    // Stops and starts the section controller alone (AggThread).
    std::function<void()> RiavviaSezioni;
    // The section controller's thread runs; it doses; with nozzle control.
    std::function<bool()> SezioniAttive;
    std::function<bool()> ModDosaggio;
    std::function<bool()> ModUgelli;
    // OK: the configuration into the open job, the job saved.
    std::function<void(const TDatiAttrezzo&)> CopiaNelLavoro;
};

class TFinLavrendo {
public:
    explicit TFinLavrendo(DipendenzeFinLavrendo d);

    // On show: the sprayer's name, the port list (receiver 1's rule), what
    // OK will remove.
    void Mostra();

    // "Ombrivo - Sprayer 3 - " + the translated "Sections".
    const std::string& NomeSprayer() const { return nomeSprayer_; }
    const std::vector<std::string>& Porte() const { return porte_; }
    int PortaScelta() const { return portaScelta_; }
    void PortaCambiata(int riga);
    void ImpostaDistanzaAsseSterzo(double v);
    void ImpostaDistanzaPtLavoro(double v);

    // The check: the first slot between empty and the sprayer; the section
    // controller restarts.
    void SprayerClick();
    bool SprayerSpuntato() const;
    // Rows shown: the sections and sprayer rows (hidden in modes 6 and 8
    // without the pile-row passes); the sprayer settings image.
    bool RigheSezioniVisibili() const;
    bool ImpostaSprayerVisibile() const;
    // The sprayer settings open the dosing window.
    bool ApreDosaggio() const;

    // What OK will take away, one line each (empty: nothing).
    std::vector<std::string> DaRimuovere() const;
    // OK: removes receivers 2 and 3 and an unoffered first-slot device
    // (restarting the channels and the controller as needed), copies into
    // the job, writes DRAVINE.INF.
    bool Conferma();
    std::shared_ptr<const TDatiAttrezzo> Corrente() const { return corrente(); }

    // Cancel: the configuration as it was at opening, channels and
    // controller restarted where it differs.
    void Annulla();

private:
    std::shared_ptr<const TDatiAttrezzo> corrente() const;
    bool sprayerOfferto() const;
    bool slotDaTogliere() const;

    DipendenzeFinLavrendo d_;
    std::string nomeSprayer_;
    std::vector<std::string> porte_;
    int portaScelta_ = -1;
    int indice_ = 0;
    std::shared_ptr<const TDatiAttrezzo> originale_;
};

} // namespace velkor
