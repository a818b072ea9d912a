// Automatic row following (Industria40AutoGen): an implement with a
// hydraulic side-shift on an Industry 4.0 LAN box is kept on the row. From
// the signed lateral distance of the work point from the nearest pass it
// computes a drive value for the left or the right output channel and sends
// the levels of all channels to the box in one command page; joystick
// buttons wired to the box and the map panel's buttons engage, disengage
// and jog it.
//
// It has no thread: the profile that declares the channels (the implement
// box's row-crop cultivator, the planter) calls GestioneAutomatico in every
// cycle of its own thread, after its board reads.
//
// The box is an outside device. Its status page "status.xml" holds the
// joystick elements (<btn1>dn</btn1>); the command page is
// "leds.cgi?all=<3 digits>A<3 digits>B...&<ms>", every value written with
// exactly three digits (a value above 999 is sent as 999).
//
// Safe on failure: a failed status read (link loss), an abandoned cycle and
// the profile's stop release every button, disengage the automatic and send
// the neutral command (every channel's level and time 000) once, when the
// outputs were driven since the last neutral command.
//
// Threads: the profile thread runs the cycle; the computation thread
// engages and jogs (Commuta, Test: atomics); the drawing thread reads
// StatoPannello. Declarations (Inizializza, NewCanale, NewJoystick, the
// numbers) happen while no profile runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_industria40.h"
#include "core/servizi_dispositivi.h"

namespace velkor {

// One output channel of the box.
struct RInd40AutoCanale {
    std::int32_t Canale = 0;   // last command value sent (shown on the panel)
    std::int32_t CnlNullo = 0; // the value that means "not driven"
    double Valore = 0.0;       // drive value, metres, never negative
    double VlrMin = 0.0, VlrMax = 0.0;
    std::string Porta;    // the box's identity
    std::string Stringa;  // output name ("PWM1")
    std::string Comando;  // computed command value
    std::string CmdFisso; // fixed companion value
    bool OK = false;      // driven in this cycle
};

// One joystick input of the box.
struct RInd40AutoJoystick {
    bool Premuto = false, LastPrem = false, StateUp = false, StateDn = false;
    bool Interruttore = false; // a two-position switch; else a push button
    std::string Porta;
    std::string Stringa;   // element name in the status page
    std::string PressCode; // the element text that means pressed
};

// A command value as the box reads it: exactly three digits, "000" for an
// empty or non-numeric value, at most 999.
std::string Campo3(std::string_view valore);

class TIndustria40Auto final : public TIndustria40AutoGen {
public:
    struct Dipendenze {
        // The box's status page ("status" → status.xml); empty on failure.
        std::function<std::string(std::string_view porta, std::string_view status)> Leggi;
        // Requests a command page; true when the request completed.
        std::function<bool(std::string_view porta, std::string_view comando)> Scrivi;
        // The row-following settings of the current tool.
        std::function<TIndustria40AutoDev()> Settaggi;
        // The open job is in its working phase.
        std::function<bool()> FaseLavorazione;
        // The signed lateral distance (m) of the work point from the
        // nearest pass, positive to the right; 0 without job or pass.
        std::function<double()> Distanza;
        // Milliseconds since local midnight.
        std::function<std::uint32_t()> OraDelGiorno;
        // The click sound (101).
        std::function<void()> Click;
    };

    explicit TIndustria40Auto(Dipendenze d);

    // --- TIndustria40AutoGen
    void Inizializza() override;
    bool AutomaticoAttivo() const override;
    std::int32_t Automatico() const override { return automatico_.load(); }
    std::int32_t BtnTest() const override { return btnTest_.load(); }
    void Commuta() override;
    void Test(bool destro) override;
    Pannello StatoPannello() const override;

    // --- Declarations by the profiles
    void ImpostaCanali(std::int32_t sx, std::int32_t dx);
    void ImpostaBottoni(std::int32_t sx, std::int32_t dx, std::int32_t automatico);
    void NewCanale(std::string_view porta, std::string_view stringa);
    void NewJoystick(std::string_view porta, std::string_view stringa, bool interruttore,
                     std::string_view pressCode);
    bool BtnPremuto(std::int32_t btn) const;

    // --- The cycle, on the profile's thread
    void GestioneAutomatico(std::string_view porta);
    // Every output to its neutral value once, every button released, the
    // automatic off: for the profile's stop and an abandoned cycle.
    void Neutro(std::string_view porta);

    // Copies for tests and panels.
    std::vector<RInd40AutoCanale> Canali() const;
    std::vector<RInd40AutoJoystick> Joystick() const;
    std::int32_t CnlSx() const;
    std::int32_t CnlDx() const;

private:
    bool riceviDati(std::string_view porta, std::string_view status, std::uint32_t ms,
                    const TIndustria40AutoDev& dev);
    std::string inviaDati(std::uint32_t ms, const TIndustria40AutoDev& dev);
    std::string neutro(std::uint32_t ms);
    std::uint32_t ora() const;
    void click() const;

    Dipendenze d_;
    std::atomic<std::int32_t> automatico_{0};
    std::atomic<std::int32_t> btnTest_{0};
    mutable std::mutex m_; // everything below
    std::int32_t cnlSx_ = 0, cnlDx_ = 0, btnSx_ = 0, btnDx_ = 0, btnAuto_ = 0;
    std::uint32_t timer_ = 0, testTimer_ = 0;
    bool pilotato_ = false; // the outputs were driven since the last neutral command
    bool invertiPos_ = false;
    std::vector<RInd40AutoCanale> canale_;
    std::vector<RInd40AutoJoystick> joystick_;
};

} // namespace velkor
