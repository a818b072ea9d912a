// The Industry 4.0 sensor settings windows without their widgets: the
// limits and conversions of one sensor kind of one side (Numero 0 the
// implement boards' record Industria40Dev[0], 1 the tractor box's), edited
// on working copies and written to the current tool only on Save. Values
// kept per board family ([m]) are those of the side's current
// communication mode (ModComunicaz).
//
// A minimum and its maximum move by the pair rule: the minimum stays at or
// above 0 and a small step under the maximum, the maximum a small step over
// the minimum and within its upper limit. A step larger than the gap never
// carries one past the other: it stops at the other value less (plus) a
// small step.
//
// Window thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/dev_industria40.h"

namespace velkor {

class TAttrezzo;
struct ListeSensori;

// A declared pressure switch of the side (Tag = numero) can be shown in
// bar: its readings are not marked raw.
bool PressostatoInBarDisponibile(const ListeSensori& l, int numero);

enum class FinestraSensori40 { Contatore, InclinDouble, Inclinometro, Pressostato, Prossimetro, Voltaggio };

struct CoppiaLimiti {
    double Min = 0.0;
    double Max = 0.0;
};
// One step `s` of a pair; `base` is the small step (the gap kept between
// the two), `limite` the maximum's upper limit. `minimo` tells which value
// the step moves (at opening both pass with s = 0, the minimum first).
CoppiaLimiti RegolaCoppia(CoppiaLimiti c, bool minimo, double s, double base, std::optional<double> limite);

// The step of an arrow: the base times 10 for "Medium", 100 for "Big",
// negative for "Down" (the arrow's object name).
double PassoFreccia(const std::string& nomeFreccia, double base);

class TFinSettaggiSensori40 {
public:
    // One value frame.
    struct Campo {
        std::string Didascalia; // "Min Press"
        std::string Nome;       // the frame's object-name stem ("LimiteMinPress")
        double Valore = 0.0;
        double Base = 1.0;      // small step
        int Decimali = 0;
        std::string Unita;      // " bar", "°"
        bool SoloMedie = false; // only the medium arrows
        bool Visibile = true;
        // A pair's two frames name each other; a single value has bounds.
        int Compagno = -1;
        bool Minimo = false;
        std::optional<double> Limite{}; // upper limit (pair maximum or single)
        double Pavimento = 0.0;       // lower bound of a single value
    };

    // `barDisponibile`: a pressure switch of this side can be shown in bar
    // (the pressure window offers its bar part only then).
    TFinSettaggiSensori40(FinestraSensori40 f, const TIndustria40Dev& dev, bool barDisponibile = false);
    // The side's record of the current tool (nullopt without a tool).
    static std::optional<TFinSettaggiSensori40> DaAttrezzo(FinestraSensori40 f, const TAttrezzo& attrezzo,
                                                          int numero, bool barDisponibile = false);

    FinestraSensori40 Tipo() const { return f_; }
    const std::vector<Campo>& Campi() const { return campi_; }
    std::string Testo(std::size_t campo) const;
    // A step of `s` (already multiplied) on a frame.
    void Passo(std::size_t campo, double s);
    // The step an arrow of a frame gives (PassoFreccia on the frame's
    // base; a frame with only the medium arrows moves by its base).
    double PassoCampo(std::size_t campo, const std::string& nomeFreccia) const;
    // The toggle ("Cont", "Bar"); none in the other windows.
    bool HaInterruttore() const { return interruttore_.has_value(); }
    // The pressure window's bar part is offered.
    bool BarDisponibile() const { return barDisponibile_; }
    std::string DidascaliaInterruttore() const;
    bool Interruttore() const { return interruttore_.value_or(false); }
    void CommutaInterruttore();

    // Writes the working copies into `dev` (the [m] values at its mode).
    void Scrivi(TIndustria40Dev& dev) const;
    // Save: into the side's record of the current tool (one
    // ModificaCorrente); false without a tool.
    bool Salva(TAttrezzo& attrezzo, int numero) const;

    // The window's object name and client size.
    static const char* NomeFinestra(FinestraSensori40 f);
    static std::pair<int, int> Dimensioni(FinestraSensori40 f);

private:
    void aggiornaVisibili();
    void regola(std::size_t campo, double s);

    FinestraSensori40 f_;
    int m_ = 0;
    std::vector<Campo> campi_;
    std::optional<bool> interruttore_;
    bool barDisponibile_ = false;
};

} // namespace velkor
