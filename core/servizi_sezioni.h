// What the guidance needs of the section and rate controller (the box that
// opens and closes the boom sections, and the dosing controller behind it).
//
// The controller itself lives with the device threads; the guidance only
// asks and commands through this interface. Sections are numbered from 1;
// the controller keeps states for sections 1 to kSezioniController and
// ignores numbers beyond. NessunControlloSezioni is the answer of a
// terminal without a controller: nothing is driven by a box, no section is
// open or forced closed, every command does nothing.
//
// Threads: the computation thread calls every member once per cycle and
// section; implementations keep their state in atomics or under their own
// short lock and never wait on a port.
#pragma once

#include <cstdint>

namespace velkor {

inline constexpr int kSezioniController = 100;
inline constexpr std::int32_t kColoreSezioneVerde = 65280;

// What the sections and dosing bar of the map shows of the controller, read
// in one go (the values of one moment of its worker).
struct ValoriBarraSezioni {
    bool ModDosaggio = false; // the controller doses
    bool ModUgelli = false;   // the controller drives nozzles
    int SezioniTotali = 0;    // sections of the current implement
    int NumeroUgelli = 0;     // nozzle cells of the current implement
    int DosTipoNodo = 1;      // sections per nozzle node
    bool DosTestProporz = false;
    double VolumeIdeale = 0.0; // target dose, l/ha
    double VolumeReale = 0.0;
    double PortataIdeale = 0.0; // l/min
    double PortataReale = 0.0;
    double PressioneIdeale = 0.0; // bar
    double PressioneReale = 0.0;
    double LivelloIdeale = 0.0; // l
    double LivelloReale = 0.0;
    bool GeneralePrgAperta = false;   // general valve commanded open
    bool Pro1BoxAperta = false;       // proportional valves reported open
    bool Pro2BoxAperta = false;
};

class ServiziSezioni {
public:
    virtual ~ServiziSezioni() = default;

    // The controller's thread runs.
    virtual bool ThreadAttivo() const = 0;
    // The sections are switched by a box: the controller runs, or the
    // Industry 4.0 boards run and declare more than one section.
    virtual bool SezioniDaScheda() const = 0;
    // Section n is open. With the controller running and n within its range,
    // open means wanted open and not forced closed, and this overrides the
    // boards; otherwise the boards' state, false without boards.
    virtual bool SezioneAperta(int n) const = 0;
    // Section n is forced closed while the controller runs.
    virtual bool SezioneChiusaForzata(int n) const = 0;
    // Wanted state of section n: 1 open, 0 closed, -1 toggle.
    virtual void ApriChiudiSezione(int n, int stato) = 0;
    // Every section opened or closed.
    virtual void ApriChiudiSezioni(bool apri) = 0;
    // The forced-closed flag of section n; the box hears of it only when the
    // flag changes.
    virtual void ForzaChiusuraSezione(int n, bool forza) = 0;
    // The same for every section of the tool.
    virtual void ForzaChiusuraSezioni(bool forza) = 0;

    // Dosing: a dosing controller runs and no job is open.
    virtual bool DosTestGeneral() const = 0;
    // A dosing controller runs and its general section is closed.
    virtual bool DosTestProporz() const = 0;
    // The wanted open state of the general section, inverted.
    virtual void InvertiSezioneGenerale() = 0;
    // Proportional section 1 or 2 wanted open.
    virtual void ApriSezioneProporzionale(int quale) = 0;
    // The controller is in nozzle mode.
    virtual bool ModUgelli() const = 0;
    // The colour of section n's disease (0x00BBGGRR) while the controller
    // runs; green (kColoreSezioneVerde) otherwise and for numbers outside
    // 1..kSezioniController.
    virtual std::int32_t SezioneColore(int n) const = 0;
    // The bar's values; those of a terminal without a controller by default.
    virtual ValoriBarraSezioni ValoriBarra() const { return {}; }
};

// No controller on this terminal.
class NessunControlloSezioni final : public ServiziSezioni {
public:
    bool ThreadAttivo() const override { return false; }
    bool SezioniDaScheda() const override { return false; }
    bool SezioneAperta(int) const override { return false; }
    bool SezioneChiusaForzata(int) const override { return false; }
    void ApriChiudiSezione(int, int) override {}
    void ApriChiudiSezioni(bool) override {}
    void ForzaChiusuraSezione(int, bool) override {}
    void ForzaChiusuraSezioni(bool) override {}
    bool DosTestGeneral() const override { return false; }
    bool DosTestProporz() const override { return false; }
    void InvertiSezioneGenerale() override {}
    void ApriSezioneProporzionale(int) override {}
    bool ModUgelli() const override { return false; }
    std::int32_t SezioneColore(int) const override { return kColoreSezioneVerde; }
};

// The section state a box reports, by precedence: with the controller
// running and n within its range its own state (wanted open and not forced
// closed) wins; otherwise the boards' state.
inline bool SezioneApertaDaFonti(bool controllerAttivo, int n, bool volutaAperta, bool chiusaForzata,
                                 bool statoSchede)
{
    if (controllerAttivo && n >= 1 && n <= kSezioniController)
        return volutaAperta && !chiusaForzata;
    return statoSchede;
}

} // namespace velkor
