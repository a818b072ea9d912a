// The settings windows of the serial implement devices: crawler steering
// board, plumb lock, seed-flow board, distance meter, combine header
// scanner and grape harvester's bin lasers. Each is a modal 800 x 600
// window over the current tool's record of its device, opened from the
// tool window's device slot while the device runs. Every change takes
// effect at once (there is no cancel); a change the device reads only at
// its start (port, speed, the seed board's sensors, the meters' addresses)
// restarts it, the window olive while it stops and green while it starts.
// The tool window saves the tool list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace velkor {

class TAttrezzo;
class Traduzioni;

struct DipendenzeFinDsp {
    TAttrezzo* Attrezzo = nullptr;
    // The device's stop and start.
    std::function<void()> Ferma;
    std::function<void()> Avvia;
    // The on-screen keyboard (a touch on a text edit).
    std::function<void()> MostraTastiera;
    // The serial port rows ("<port>: <description>") and the index of the
    // device's port, or -1; empty: the machine's ports.
    std::function<int(std::vector<std::string>& righe, const std::string& porta)> ListaSeriali;
    // The grape lasers' last distance of a side (destro: the right bin),
    // for the empty-measure buttons.
    std::function<double(bool destro)> MisSch;
    // The value editor (value, min, max, decimals); nullopt when cancelled.
    // Empty: the program's editor window.
    std::function<std::optional<double>(double valore, double min, double max, int decimali, QWidget* parent)>
        Valore;
    // The speed chooser; empty: the program's list window.
    std::function<std::optional<std::string>(const std::string& attuale, const std::vector<std::string>& voci,
                                             QWidget* parent)>
        Velocita;
};

void F_SetDspCaterpillar(DipendenzeFinDsp d, QWidget* parent = nullptr);
void F_SetDspControlloPiombo(DipendenzeFinDsp d, QWidget* parent = nullptr);
void F_SetDspControlloSemi(DipendenzeFinDsp d, QWidget* parent = nullptr);
void F_SetDspDistanziometro(DipendenzeFinDsp d, QWidget* parent = nullptr);
void F_SetDspScannerMietitrebbia(DipendenzeFinDsp d, QWidget* parent = nullptr);
void F_SetDspVendemmiatrice(DipendenzeFinDsp d, QWidget* parent = nullptr);

void Trad_LoadDspSeriali(Traduzioni& t);

} // namespace velkor
