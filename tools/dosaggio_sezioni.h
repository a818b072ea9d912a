// The arithmetic of the section and rate controller link: the ideal and the
// real flow, the real rate, the tank level, the speed value sent to the
// section computers, the tips per nozzle body and the flow-meter
// calibration. Plain functions of their inputs, so the link's thread and
// the tests share them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velkor {

// Ideal flow in l/min of the whole boom: nozzles x spacing (m) x target rate
// (l/ha) x speed (km/h) / 600, scaled by the share of open sections
// (aperte of totali); 0 without sections.
double PortataIdeale(std::int32_t numeroUgelli, double distanzaUgelli, double volumeIdeale, double velocita,
                     int aperte, int totali);

// The flow-meter window: pulses are summed until more than ImpAttesa ms have
// passed since the window opened, then the real flow is the sum over the
// window's length (0 for the first window after a start, or without a pulse
// count per litre) and a new window opens.
struct FinestraFlusso {
    std::int64_t SumImp = 0;
    std::int64_t Timer = 0; // ms of the window's start; 0: none yet
    double PortataReale = 0.0;
};
void AggiornaFlusso(FinestraFlusso& f, std::int32_t impulsi, std::int64_t adessoMs, std::int32_t impAttesa,
                    std::int32_t impLitro);

// Real rate in l/ha: target x real / ideal flow; 0 while the ideal flow is
// 1e-7 l/min or less.
double VolumeReale(double volumeIdeale, double portataReale, double portataIdeale);

// Ideal tank content in l: with a job open, the start content less the
// target rate over the worked area (m2), never below 0; 0 without a job.
double LivelloIdeale(bool lavoroAperto, double livelloAcqua, double volumeIdeale, double areaFatta);

// Tips per nozzle body: 1 outside nozzle mode; otherwise 2^TipoNodo
// rounded, kept within 1..4.
int DosTipoNodo(bool modUgelli, std::int32_t tipoNodo);

// The speed sent to the section computers, in tenths of km/h: the trend
// (Acceleration) follows changes above 0.1 km/h; the correction applies
// above 3 km/h while rising and above 4 km/h while falling, in the trend's
// direction. Rounded halves to even, kept within 0..999.
struct AndamentoVelocita {
    double OldSpeed = 0.0;
    int Acceleration = 0;
};
int ValoreVelocita(AndamentoVelocita& a, double velocita, double correzione);

// One calibration step of the flow meter (states: 0 idle, 1 counting,
// 2 finish and store, 3 abandon, 4 restart counting).
struct TaraturaFlussometro {
    int ForzTaratura = 0;
    std::int32_t Somma = 0;
    std::int32_t Totale = 0;
};
struct EsitoTaratura {
    std::optional<std::string> Testo;        // "<pulses>-<sum>-<total>" for the window
    std::optional<std::int32_t> NuovoImpLitro; // stored at a finish
    bool Terminata = false;                  // the windows are told the calibration ended
};
EsitoTaratura PassoTaratura(TaraturaFlussometro& t, std::int32_t impulsi, std::int32_t impCalLitri);

} // namespace velkor
