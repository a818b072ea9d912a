// The windows of the combine's grain devices: the humidity probe's port
// window, the yield map's settings (two pages), its sensor table and its
// calibration window. They edit the current implement's settings; the tool
// window saves them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/dev_mappe_resa.h"

class QWidget;

namespace velkor {

class TAttrezzo;
class TDspMappeDiResaMietitrebbia;
struct EsitoCalibrazione;

// The sensor table's layout: up to 4 columns and 5 rows a page, 20 a page.
struct GrigliaSensori {
    int Colonne = 0;
    int Righe = 0;
    int Pagine = 0;
};
GrigliaSensori GrigliaTabellaSensori(int sensori);
struct CellaSensore {
    int Pagina = 0;
    int Colonna = 0;
    int Riga = 0;
};
CellaSensore PosizioneCella(int i, const GrigliaSensori& g);
// "400 (100)": the quintals and the tank capacity.
std::string EtichettaQuintali(const TDspMappeDiResaMietitrebbiaDev& dev);
// "Calibration n - OK" or "- NO".
std::string EtichettaCalibrazione(const TDspMappeDiResaMietitrebbiaDev& dev, int n);

// What the windows need of the program.
struct DipendenzeFinMappeResa {
    TAttrezzo* Attrezzo = nullptr;
    // The serial port rows and the index of `porta` in them.
    std::function<int(std::vector<std::string>& righe, const std::string& porta)> Porte;
    // Stops and starts the device again (olive, then green).
    std::function<void()> Riavvia;
};

void F_SetDspMappeDiResaSensoreUmidita(const DipendenzeFinMappeResa& d, QWidget* parent = nullptr);
// `sondaAttiva`: the stand-alone probe runs (the humidity option is hidden).
void F_SetDspMappeDiResaMietitrebbia(const DipendenzeFinMappeResa& d, TDspMappeDiResaMietitrebbia& mappa,
                                     bool sondaAttiva, QWidget* parent = nullptr);
// The sensor table; true when saved.
bool F_SettaggiMappeDiResa(TDspMappeDiResaMietitrebbiaDev& dev, QWidget* parent = nullptr);

// The yield map's calibration step, from its worker: the open calibration
// window shows the progress or closes, the settings window refreshes. Queued
// to the window thread; nothing when no window is open.
void AggiornaFinestreMappeDiResa(const EsitoCalibrazione& e);

void Trad_LoadMappeDiResa(class Traduzioni& t);

} // namespace velkor
