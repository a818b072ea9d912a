// The Industry 4.0 board layer (Industria40Gen): the up to four sensor
// boards of the current tool (slots 1-2 on the implement, 3-4 in the tractor
// box), each reached over a serial line ("COM3 - 01": port and read command)
// or the LAN (its IPv4 address), with the sensors declared on them and
// their readings.
//
// The layer has no thread. The Industry 4.0 implement profiles call it from
// their own threads: at their start they build the identities of their side
// (OttieniPorte1/2), declare their sensors (SettaggioDaFile, New...), apply
// SettaggioDefault and open their ports (ApriPorte); in every cycle, per
// identity, when the read gate lets them (ValoreAttesa) they take the status
// (RicezioneStatus) and hand it to SetParametri.
//
// Threads: identities, flags and modes are kept under a lock and read as
// copies. The sensor lists are published whole (ListeSensori behind
// Published): readers take the pointer once per cycle and keep it; writers
// (SetParametri, the flow meter's reset, declarations) build the new lists
// under one writer lock. Serial exchanges take the port turn of the slot
// (users 51 to 54) only while they talk to the line, so a silent board never
// holds its port for the whole wait.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/dev_industria40.h"
#include "core/published.h"
#include "core/servizi_dispositivi.h"
#include "positioning/letture_calibrazione.h"

namespace velkor {

class IniFile;
class TAttrezzo;
class TGestioneInclinazione;
class TPorteUsate;
class TSchedeLan;

// The thirteen kinds, in their fixed order.
enum class TipoSensore {
    InclinazioneDX,
    InclinazioneDY,
    Voltaggio,
    Pressostato,
    Prossimetro,
    Ultrasuoni,
    Inclinometro,
    Flussometro,
    Livello,
    Sezione,
    Temperatura,
    Gasolio,
    Contatore,
};
inline constexpr int kTipiSensore = 13;

// The kind's name in a sensor map ("Pressostato"), compared case-sensitively.
std::string_view NomeTipoSensore(TipoSensore t);
std::optional<TipoSensore> TipoSensoreDaNome(std::string_view nome);

// Colours (0x00BBGGRR).
inline constexpr std::int32_t kColoreGrigio = 0xC0C0C0;
inline constexpr std::int32_t kColoreVerde = 0x00FF00;
inline constexpr std::int32_t kColoreArancio = 0x00A5FF;
inline constexpr std::int32_t kColoreGiallo = 0x00FFFF;
inline constexpr std::int32_t kColoreRosso = 0x0000FF;

// One sensor: the fields every kind has and those of its kind (the ones a
// kind does not use stay at their start values).
struct SensoreIndustria40 {
    TipoSensore Tipo = TipoSensore::Voltaggio;
    std::int32_t Tag = 0;       // 0 implement boards, 1 tractor box
    std::int32_t Posizione = 0; // column in its side's panel, from 1
    double Gradi = 0.0;         // inclinations, temperature
    double Volt = 0.0;          // voltage, section
    double Litri = 0.0;         // flow meter
    std::int32_t OnOff = 0;     // proximity: 1 "ON", -1 "OFF", 0 numeric
    std::int64_t ValOpen = 0, ValZero = 0, ValLast = 0; // flow meter pulses
    std::int64_t MillisLast = 0, Millisec = 0;           // counter read times
    // Counter pulses that came between a read and the board's reset (the
    // value the reset reported less the value read): they count with the
    // next read.
    std::int64_t Riporto = 0;
    std::string Porta;   // board identity
    std::string Stringa; // field name in the board's status
    std::string Nota;
    std::string Valore; // last raw value
    std::string ValPress;
    std::string ValCont;
    std::string Misura;
    bool OK = false;
    bool Attivo = false;    // inclinations, flow meter: a real sensor
    bool MisGrezza = false; // pressure, counter: shown raw
    std::int32_t Colore = kColoreGrigio;

    bool operator==(const SensoreIndustria40&) const = default;
};

// Every sensor of the tool. The single records and element 0 of every list
// are placeholders; real sensors are list elements 1 onward, in declaration
// order.
struct ListeSensori {
    SensoreIndustria40 InclinazioneDX, InclinazioneDY, Flussometro;
    std::vector<SensoreIndustria40> Voltaggio, Pressostato, Prossimetro, Ultrasuoni, Inclinometro, Livello, Sezione,
        Temperatura, Gasolio, Contatore;
    // Values declared / shown per slot (index 0: empty identity).
    std::array<std::int32_t, 5> ValoriTotali{};
    std::array<std::int32_t, 5> ValoriUsati{};

    // The list of an array kind; nullptr for the three single kinds.
    std::vector<SensoreIndustria40>* Lista(TipoSensore t);
    const std::vector<SensoreIndustria40>* Lista(TipoSensore t) const;
    // Every real sensor, in kind order then declaration order.
    std::vector<const SensoreIndustria40*> Reali() const;
};

// The two texts of a sensor's map cell.
struct TestiCella {
    std::string Valore;
    std::string Nota;
};

class TIndustria40 final : public TIndustria40Gen {
public:
    struct Dipendenze {
        TPorteUsate* Porte = nullptr;
        TSchedeLan* Lan = nullptr;
        // The program's one VG50 handler (it keeps each port's unread bytes).
        TGestioneInclinazione* GestIncl = nullptr;
        TAttrezzo* Attrezzo = nullptr;
        // The Industry 4.0 device of the implement (tag 0) or of the tractor
        // (tag 1) of the current tool; empty when none. Names the settings
        // section of masks and maps.
        std::function<std::string(int tag)> DispositivoUtilizzato;
        // The program settings file (VELKOR.INI).
        std::filesystem::path FileImpostazioni;
        // Milliseconds since local midnight.
        std::function<std::uint32_t()> OraDelGiorno;
        // The annotation line ("Send: ...", "Receive: OK"/"Null").
        std::function<void(const std::string&)> Annota;
        // A job is open and hooked (the flow meter counts only then).
        std::function<bool()> Agganciato;
        // The information display mode of the map cells.
        std::function<bool()> VistaInfo;
        // SettaggioDefault's owners: the board simulation, the working mode,
        // the free-pass line recording and contour switches, and the
        // telemetry's upload switch (empty until the telemetry is built).
        std::function<bool()> Simulazione;
        std::function<int()> Modalita;
        std::function<void(bool)> ImpostaDisabledTrackM3;
        std::function<void(bool)> ImpostaFaiContFree;
        std::function<void()> AbilitaTelemetria;
        // A silent serial board is asked again every PausaTentativo until
        // AttesaSeriale has passed; each counter reset is sent twice with
        // PausaAzzeramento before and after.
        std::chrono::milliseconds AttesaSeriale{5000};
        std::chrono::milliseconds PausaTentativo{250};
        std::chrono::milliseconds PausaAzzeramento{125};
    };

    explicit TIndustria40(Dipendenze d);

    // --- TIndustria40Gen
    void Inizializza() override;
    int DoppiaPorta1() const override;
    int DoppiaPorta2() const override;
    std::vector<Pressostato> Pressostati() const override;
    std::optional<TIndustria40Dev> Scheda(std::int32_t tag) const override;
    std::int32_t ValoreToVerde(std::int32_t min, std::int32_t max, std::int32_t valore) const override;

    // --- Boards and ports
    std::string Pictures() const;
    void ImpostaPictures(std::string p);
    // Slot 1..4's identity; empty when the slot is not in use.
    std::string Porta(int slot) const;
    // The communication modes the active model of side 1 (implement) or 2
    // (tractor) allows, and whether it uses its second board. Set before
    // OttieniPorte of the side.
    void ImpostaModi(int lato, bool seriale, bool ethernet);
    void ImpostaDoppiaScheda(int lato, bool doppia);
    bool UsoDoppiaScheda(int lato) const;
    bool ModoSeriale(int lato) const;
    bool ModoEthernet(int lato) const;
    void OttieniPorte1();
    void OttieniPorte2();
    // The slot holding the identity, checked 4, 3, 2, 1; 0 for an empty or
    // unknown one.
    int NumeroPorta(std::string_view porta) const;
    // 1-based place among the identities in use, in slot order; 0 if absent.
    int PosizionePorta(std::string_view porta) const;
    // The identity is a LAN board: a valid board address (an IPv4 literal
    // with an optional port). Anything else is a serial identity; a device
    // path is never taken for an address.
    static bool PortaEthernet(std::string_view porta);
    std::string OttieniPorta(std::string_view porta) const;
    std::string OttieniComando(std::string_view porta) const;
    std::string OttieniInclComando(std::string_view porta) const;
    std::int32_t OttieniBaudRate(std::string_view porta) const;
    void ApriPorte(const std::vector<std::string>& porte);
    void ChiudiPorte(const std::vector<std::string>& porte);

    void SetInclinazioniDaScheda(std::string_view porta, bool v);
    void SetAzzeraContAutomatico(std::string_view porta, bool v);
    void SetStatusLettura(std::string_view porta, std::string v);
    bool GetInclinazioniDaScheda(std::string_view porta) const;
    bool GetAzzeraContAutomatico(std::string_view porta) const;
    std::string GetStatusLettura(std::string_view porta) const;

    void ImpostaDefault(bool abilitaLinee, bool faiContorno);
    bool DefaultAbilitaLinee() const override;
    bool DefaultFaiContorno() const override;
    void SettaggioDefault();

    // The read gate of the identity's slot.
    bool ValoreAttesa(std::string_view porta);
    // One status exchange with the board: its status, the VG50 lines of a
    // serial board, and the counter resets. Empty when nothing came. A stop
    // request ends the waits for a silent board.
    std::string RicezioneStatus(std::string_view porta, std::stop_token stop = {});

    // --- Sensors
    bool NewSensore(TipoSensore t, std::string_view porta, std::string_view stringa, std::int32_t tag,
                    std::string_view nota);
    bool SettaggioDaFile(std::string_view porta, std::int32_t tag);
    bool VisualizzaValore(std::string_view porta, std::int32_t tag);
    void SetParametri(std::string_view stringa, std::string_view porta);
    bool DeviceAttivo() const;
    void ImpostaPressostatiGrezzi(std::string_view porta);
    void ImpostaContatoriGrezzi(std::string_view porta);
    // The litres of the flow meter start again from 0 (code 6101).
    void AzzeraFlussometro() override;

    // The lists as published now; readers keep the pointer for their cycle.
    std::shared_ptr<const ListeSensori> Sensori() const { return sensori_.load(); }

    // --- What the rest of the program reads
    Flusso Flussometro() const override;
    // The tilts by side (tag 0 implement, 1 tractor): the two-axis record
    // that belongs to that side; nullopt when it does not.
    std::optional<Inclinazione> InclinazioneX(std::int32_t tag) const override;
    std::optional<Inclinazione> InclinazioneY(std::int32_t tag) const override;
    // The raw values of the two-axis record for the calibration pages.
    SorgenteLetture LettureCalibrazione(std::int32_t tag) const;
    // Sections: the list's length (element 0 not a section) and section n's
    // state.
    int SezioniLunghezza() const override;
    bool SezioneOK(int n) const override;

    // Cell texts.
    TestiCella ViewSensore(const SensoreIndustria40& s) const;
    std::int32_t UtilizzaPressostatoInBar(const SensoreIndustria40& s) const;
    std::int32_t UtilizzaContatoreGiri(const SensoreIndustria40& s) const;

    static std::int32_t TemperaturaToColore(double temperatura, double minimo, double massimo);
    static std::int32_t VerdeRampa(std::int32_t min, std::int32_t max, std::int32_t valore);

private:
    struct Stato {
        std::string Pictures;
        std::array<std::string, 5> Porte;         // [1..4]
        std::array<std::string, 5> StatusLettura; // [1..4]
        std::array<bool, 5> InclinazioniDaScheda{};
        std::array<bool, 5> AzzeraContAutomatico{};
        std::array<bool, 3> UsoDoppiaScheda{};    // [1..2]
        std::array<bool, 3> Seriale{false, true, true};
        std::array<bool, 3> Ethernet{};
        bool DefaultAbilitaLinee = false;
        bool DefaultFaiContorno = false;
    };

    std::array<TIndustria40Dev, 2> schede() const;
    void ottieniPorte(int lato);
    int numeroPorta(const Stato& st, std::string_view porta) const;
    std::uint32_t ora() const;
    void annota(const std::string& t) const;
    std::string riceviValori(std::string_view porta, std::string_view nome, std::stop_token stop);
    std::string riceviInclinazioni(std::string_view porta, std::string_view nome);
    void azzeraContatori(std::string_view porta, std::string_view nome, bool ethernet);
    std::string letturaSeriale(std::string_view nome, int utente, std::string_view comando, std::stop_token stop);
    void nuovoSensore(ListeSensori& l, TipoSensore t, std::string_view porta, std::string_view stringa,
                      std::int32_t tag, std::string_view nota, bool contaPorta);
    bool visualizza(ListeSensori& l, const IniFile* ini, std::string_view porta, std::int32_t tag);
    void aggiorna(SensoreIndustria40& s, std::string_view testo, bool ethernet, bool inclDaScheda,
                  const TIndustria40Dev& dev, bool agganciato, std::uint32_t adesso) const;

    Dipendenze d_;
    mutable std::mutex m_; // stato_ and the gate times
    Stato stato_;
    std::array<std::uint32_t, 5> millisecondi_{};
    std::array<std::uint32_t, 5> timer_{};
    // Counter values the boards reported at their reset, by identity and
    // field ("porta\ncampo"), for the next SetParametri of that board.
    std::map<std::string, std::int64_t> riportiInAttesa_;
    std::mutex scrittura_; // one writer of the lists at a time
    Published<ListeSensori> sensori_;
};

} // namespace velkor
