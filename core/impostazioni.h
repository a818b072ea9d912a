// The program settings of VELKOR.INI: every key of the sections GENERAL,
// VIEW, GRAPHIC, PRECISION, GPS, LOOK, PIANTAPALI and GestDirezione, with its
// type, default and the value it sets, plus the day/night colour set.
//
// The file: INI syntax and value rules of IniFile (core/ini_file.h), ANSI or
// UTF-16LE with a BOM, kept as found. Nobody keeps it open: loading reads it
// once; every change of a key is written at once with IniFile::update, which
// re-reads the file, changes the one key and replaces the file atomically,
// serialised per file, so writes from the window and the computation thread
// never lose each other's keys and a power cut never leaves half a file.
//
// Key kinds:
//   Bool      "1"/"0"; any integer reads (non-zero is true); else the default
//   Int       32-bit integer (or "0x" hex); anything else gives the default
//   Real      number with "."; anything else gives the default
//   String    the value as written
//   TextInt   read as text, then as a number: a value present but not a
//   TextReal  number gives 0, not the default (HookSecond "x" is 0 s)
//   Text      a number kept as its text (converted where it is used)
//
// Range guards on loading (the settings page never writes outside them, but
// a file edited by hand or an old version can): LastTool is brought into
// the tool list (and 0 written back); the integer keys the settings page
// bounds are held within its limits (MaxSpeed 5..50 divides the speed shade;
// PassColor 0..7 and the other choices index lists); the [PIANTAPALI]
// integers keep their absolute value.
//
// Threads: every value is an atomic or a SharedValue, so any thread reads it
// while another changes it. The file path and the hooks are set once at
// start.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/colori_vista.h"
#include "core/shared_value.h"

namespace velkor {

struct ProgramState;

// [TempoLavorazione]: the working-time counters (seconds) and the job and
// periods they belong to ("yyyy", "yyyymm", "yyyymmdd").
struct TempiLavorazione {
    std::int64_t SecLavoro = 0, SecAnno = 0, SecMese = 0, SecGiorno = 0, SecGenerale = 0;
    std::string Lavoro, Anno, Mese, Giorno;

    bool operator==(const TempiLavorazione&) const = default;
};

// Where the parts that come later plug in: each hook may stay empty.
struct SettingsHooks {
    // Least distance between recorded points from the texts of [PRECISION]
    // (guidance: it needs the current tool's receiver).
    std::function<void()> VKCalcolaPrecPtDistMin;
    // Paints the main window's background with ColWindowNero (the shell).
    std::function<void(Colore)> sfondoFinestra;
    // Opens the board status window, not modal (the shell), when
    // [GENERAL] SimulScheda is set.
    std::function<void()> VKSimulScheda;
};

class Impostazioni {
public:
    explicit Impostazioni(std::filesystem::path file = {});
    Impostazioni(const Impostazioni&) = delete;
    Impostazioni& operator=(const Impostazioni&) = delete;

    // VELKOR.INI, set before any thread uses the settings.
    const std::filesystem::path& file() const { return file_; }
    void setFile(std::filesystem::path file) { file_ = std::move(file); }

    void setHooks(SettingsHooks hooks);
    SettingsHooks hooks() const;

    // [GENERAL]
    std::atomic<std::int32_t> ListaIndexAttrezzoCorrente{0};  // LastTool
    std::atomic<std::int32_t> NFilePredette{30};              // PredictedPasses
    std::atomic<bool> EasyMode{false};                        // Easy_Mode
    std::atomic<bool> SimulGPS1{false};
    std::atomic<bool> SimulGPS2{false};
    std::atomic<bool> SimulGPS3{false};
    std::atomic<bool> SimulScheda{false};
    std::atomic<bool> VisualizzaInvio{false};
    std::atomic<bool> VisualizzaRicezione{false};
    std::atomic<bool> AutoStart{false};
    std::atomic<bool> AbilitaGPSPos{false};
    std::atomic<bool> AbilitaGPS2{false};
    std::atomic<bool> AbilitaGPS3{false};
    std::atomic<bool> AbilitaFileLogNMEA{false};
    std::atomic<bool> DisabilitaBase{false};
    std::atomic<bool> DisabilitaFileKML{false};
    std::atomic<std::int32_t> SalvaLavoroOgniSec{60};
    std::atomic<std::int32_t> LastPassRef_ABCurvo{1};  // LastPassRef
    std::atomic<std::int32_t> NLines_ABCurvo{1};       // NLines
    std::atomic<std::int32_t> Lingua{1};               // Language
    // Kept here for the units that use them: Pro (start-up), WinRar (the
    // update client's archiver), KeyBoard (on-screen keyboard). The two
    // programs are only ever started by runProcess, with an argument vector
    // and no shell; see programmaDaImpostazione.
    std::atomic<bool> Pro{false};
    SharedValue<std::string> WinRar{std::string("C:\\Program Files\\WinRAR\\WinRAR.exe")};
    SharedValue<std::string> KeyBoard;
    // The presets of the section controller's machine-area password and of
    // its change code (core/machine_password.h), set by whoever delivers the
    // terminal: a salted hash, or the old scrambled form, which start-up
    // replaces by its hash. Empty or unusable: the built-in presets. Secrets:
    // never logged, never shown in a window.
    SharedValue<std::string> PwdSetMacchina;
    SharedValue<std::string> CodePwdMacchina;

    // [VIEW]
    std::atomic<double> ZoomDimNorm{6.0};   // DimZoomNrm
    std::atomic<double> ZoomDimTracc{2.0};  // DimZoomTrk
    std::atomic<bool> ZoomChange{true};
    std::atomic<bool> ZoomCentro{false};    // ZoomCenter
    std::atomic<bool> ShowAllPorts{false};  // AllPorts
    std::atomic<bool> NoForcePorts{false};  // NoFPorts
    std::atomic<bool> FileGPSType{false};
    std::atomic<bool> ContornoAMano{false};
    std::atomic<bool> CurveFile{false};
    std::atomic<bool> SensibilitaGPS{false};
    std::atomic<std::int32_t> PulsAggancio{-1};
    std::atomic<bool> ViewMaster{false};
    std::atomic<bool> ViewSlave{false};
    std::atomic<bool> View2Master{false};
    std::atomic<bool> View3Master{false};
    std::atomic<bool> FaiCont_Free{false};  // ContFree

    // [GRAPHIC]
    SharedValue<std::string> Transparency{std::string("MEDIUM")};
    std::atomic<bool> TransparencyTrac{false};
    std::atomic<double> OffSetLarg{0.0};
    std::atomic<bool> Draw_DirGraf{true};  // VistaFissa

    // [PRECISION]
    std::atomic<std::int32_t> Pass_ExtensionMode{0};  // PassExtensionMode
    SharedValue<std::string> PrecPtDistMinTxt{std::string("0.2")};      // MinDistPt
    SharedValue<std::string> PrecPtDistMinRtk{std::string("0.01")};     // MinDistPtRtk
    SharedValue<std::string> PrecDistAggancioStr{std::string("1.00")};  // HookDist
    SharedValue<std::string> PrecAngStaccoStr{std::string("45.00")};    // HookAng
    std::atomic<double> PrecOttimizzaPass{1.0};       // OptPassRay
    std::atomic<std::int32_t> SecondForAggancio{1};   // HookSecond
    std::atomic<std::int32_t> IntervalRecord{2};      // SecRecord
    std::atomic<bool> AgganciaSempre{false};
    std::atomic<bool> MostraMirinoTrc{true};          // ShowSight
    std::atomic<std::int32_t> DirectionManager{0};

    // [GPS]: the receiver options go to the GNSS state's options when it
    // exists (Strumento.Opzioni).
    std::atomic<std::int32_t> GPSSistema{0};  // Sistema
    std::atomic<std::int32_t> GPSZona{0};     // Zona
    std::atomic<std::int32_t> GPSFuso{0};     // Fuso
    SharedValue<std::string> Receiver{std::string("UB")};
    std::atomic<bool> UseGPNTR{false};
    std::atomic<std::int32_t> TipoSBAS{0};        // SBASType
    std::atomic<std::int32_t> RadioSpeed{9600};   // RTKRadioSpeed
    std::atomic<bool> SendBaseCfg{false};         // RTKSendBaseCfg

    // [LOOK]; CombineColor and the colour roles belong to the view.
    std::atomic<std::int32_t> CombineColor{0};  // CombiColor
    std::atomic<bool> InfoBarLed{true};          // InfoLedBar
    std::atomic<std::int32_t> ScrittaDist{0};   // InfoWriteDistABD
    std::atomic<std::int32_t> StrColor{0};      // PassColor
    std::atomic<bool> GradualColor{false};
    std::atomic<std::int32_t> MaxSpeed{20};
    std::atomic<bool> WriteSpeed{false};
    std::atomic<std::int32_t> LimitPercArea{0};
    std::atomic<bool> PassOverlap{false};
    std::atomic<std::int32_t> SetOverlap{0};
    std::atomic<bool> AutoHook{true};
    SharedValue<ColoriVista> Colori;

    // [PIANTAPALI]
    std::atomic<bool> Passate_ABPPali{false};
    std::atomic<bool> ABTestata_ABPPali{false};  // AbTestata
    std::atomic<double> DistFile_ABPPali{2.0};
    std::atomic<double> DistPali_ABPPali{3.0};
    std::atomic<bool> QuotaPali_ABPPali{false};
    std::atomic<std::int32_t> FileSx_ABPPali{50};
    std::atomic<std::int32_t> FileDx_ABPPali{50};
    std::atomic<std::int32_t> PaliAv_ABPPali{50};
    std::atomic<std::int32_t> PaliIn_ABPPali{50};
    std::atomic<std::int32_t> NumCampi_ABPPali{1};
    std::atomic<double> DistCampi_ABPPali{5.0};
    std::atomic<std::int32_t> DistMx_ABPPali{0};  // DistMax
    std::atomic<bool> OffsetPaliDX_ABPPali{false};
    std::atomic<std::int32_t> OffsetColloc_ABPPali{0};

    // [GestDirezione]
    std::atomic<bool> GestDirezDaGPS{false};
    std::atomic<std::int32_t> SecondiPrecDistanza{1};
    std::atomic<std::int32_t> SecondiPrecDirezione{1};
    std::atomic<std::int32_t> SecondiPrecRotazione{1};
    std::atomic<double> GradiPrecRotazione{2.0};

    // Alpha of the worked strips from Transparency: "LOW" 200, "MEDIUM" 150,
    // "HIGH" 100, anything else 255.
    int alphaStrisce() const;

    // Changes one owned key: the value (held in range as on loading) is set
    // and written to the file at once. False when the field is no key of the
    // table or the file cannot be written (the value is set all the same).
    bool scrivi(std::atomic<bool> Impostazioni::*field, bool value);
    bool scrivi(std::atomic<std::int32_t> Impostazioni::*field, std::int32_t value);
    bool scrivi(std::atomic<double> Impostazioni::*field, double value);
    bool scrivi(SharedValue<std::string> Impostazioni::*field, std::string_view value);

    // [GENERAL] LastWork, the last job used (default "Sample"), read from
    // and written to the file each time.
    std::string VKUltimoLavoroUsato() const;
    bool VKImpostaUltimoLavoroUsato(std::string_view name);

    // [TempoLavorazione], read from the file; written as a whole in one
    // write (false when the file cannot be written).
    TempiLavorazione LeggiTempoLavorazione() const;
    bool ScriviTempoLavorazione(const TempiLavorazione& t);

private:
    std::filesystem::path file_;
    mutable std::mutex hooksMutex_;
    SettingsHooks hooks_;
};

// The program's settings (its file is set at start).
Impostazioni& impostazioni();

enum class KeyKind { Bool, Int, Real, String, TextInt, TextReal, Text };

using SettingField = std::variant<std::atomic<bool> Impostazioni::*, std::atomic<std::int32_t> Impostazioni::*,
                                  std::atomic<double> Impostazioni::*, SharedValue<std::string> Impostazioni::*>;

struct SettingKey {
    std::string_view section;
    std::string_view key;
    KeyKind kind;
    std::string_view def;       // default, as text
    std::string_view defMode2;  // default in working mode 2 (curved AB); empty: def
    SettingField field;
    std::int32_t min = std::numeric_limits<std::int32_t>::min();  // integer keys are held in min..max
    std::int32_t max = std::numeric_limits<std::int32_t>::max();
    bool absolute = false;  // the absolute value is kept
};

// The owned keys in loading order.
const std::vector<SettingKey>& settingKeys();

struct ContestoCaricamento {
    int VKModalita = 0;      // working mode of the edition (1..8)
    int numeroAttrezzi = 0;  // tool configurations in the tool list
};

// Loads every owned key, brings LastTool into the tool list (writing 0 back
// when it had to), copies it to NAttrezzo_NewJob, deletes the obsolete
// sections [GestioneInclinazione] and [GestioneDirezione], then runs the
// least point distance, the colour set and, with SimulScheda, the board
// status window (hooks). A missing or unreadable file gives every default.
void VKCaricaImpostazioni(Impostazioni& settings, ProgramState& state, const ContestoCaricamento& context);

// At exit: [GRAPHIC] OffSetLarg ("%.3f") and VistaFissa, [GPS] Sistema, Zona,
// Fuso and [LOOK] CombiColor, in one write.
bool VKSalvaImpostazioni(const Impostazioni& settings);

// Applies the colour set of CombineColor (0 day, 1 night, anything else
// keeps the colours) and paints the window background with ColWindowNero.
Colore VKImpostaColori(Impostazioni& settings);

// A program named by a settings value (WinRar, KeyBoard) as a path to hand
// to runProcess: "\" becomes "/"; nullopt unless it is an absolute path to
// an executable file here.
std::optional<std::filesystem::path> programmaDaImpostazione(std::string_view stored);

} // namespace velkor
