// The Industry 4.0 settings window of one side (TFinIndustria40, opened by
// F_SetIndustria40 with Numero 0 for the implement boards, 1 for the tractor
// box) over its logic class (devices/fin_industria40.h): pages turned by
// the two arrows, the board pages, the sensor page's entries to the range
// windows and the bubble pages, the row following's wait and calibration
// and the running profile's values. A connection change restarts the
// Industry 4.0 devices with the window olive while they stop and green while
// they start. The tool window saves the tool list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/fin_industria40.h"
#include "positioning/letture_calibrazione.h"

class QWidget;

namespace velkor {

struct TApp;
struct ServiziProgramma;

struct DipendenzeFinSetIndustria40 {
    DipendenzeFinIndustria40 Logica;
    // The on-screen keyboard (a touch on a command edit).
    std::function<void()> MostraTastiera;
    // The value editor (value, min, max, decimals); nullopt when
    // cancelled. Empty: the program's editor window.
    std::function<std::optional<double>(double valore, double min, double max, int decimali, QWidget* parent)> Valore;
    // The speed chooser; empty: the program's list window.
    std::function<std::optional<std::string>(const std::string& attuale, const std::vector<std::string>& voci,
                                             QWidget* parent)>
        Velocita;
    // The windows the window opens: "Calibrazione", "Bolla" (raw page),
    // "BollaGradi", "Voltaggio", "Pressostato", "Prossimetro",
    // "Inclinometro", "InclinDouble", "Contatore". Empty: the program's
    // windows on the current tool.
    std::function<void(const std::string& finestra, QWidget* parent)> Apri;
    // The boards' readout for the bubble pages.
    std::function<SorgenteLetture()> LettureBolla;
};

void F_SetIndustria40(int numero, DipendenzeFinSetIndustria40 d, QWidget* parent = nullptr);

// What the program gives the window for side `numero`.
DipendenzeFinSetIndustria40 DipendenzeFinIndustria40Programma(TApp& a, ServiziProgramma& s, int numero);
// The tool window's two Industry 4.0 slots open the window (tractor slot:
// Numero 1, implement slot: Numero 0); emptied at exit.
void RegistraFinIndustria40(TApp& a, ServiziProgramma& s);
void LiberaFinIndustria40(ServiziProgramma& s);

} // namespace velkor
