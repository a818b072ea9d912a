// The program-wide variables that several parts of the terminal share, with
// the values they have when the program starts. The singletons of the data
// model (GNSS state, channels, tools, job, view) are owned by their own
// units; here are the folders, version texts, window requests, drawing
// options, new-job defaults and the update hand-shake, plus the units of
// area (FormatUM).
//
// Threads: values that any thread may change while others read them are
// atomics (numbers, flags) or SharedValue (texts). The folders, version
// texts and edition values are set once at start, before any thread runs,
// and only read afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/bersaglio_pali.h"
#include "core/formati.h"
#include "core/shared_value.h"
#include "platform/clock.h"

namespace velkor {

class IniFile;

struct ProgramState {
    // 0 starting, 1 running, 2 close requested, 3 closing.
    std::atomic<int> AppStatus{0};
    std::atomic<bool> MainFormResizing{false};

    CFormati FormatUM;

    // Program folder (on Linux a configurable data folder, since the
    // executable's folder is usually read-only) and the settings file name.
    std::filesystem::path Directory;
    std::string NomeIni = "VELKOR.INI";

    // Folders of jobs, upload buffer, KML companions, demo tracks, tool files
    // and lists, DXF drawings, pictures, support tools, temporary files.
    std::filesystem::path DirLavori, DirLavBuffer, DirLavKML, DirLavDemo, DirDrv, DirDXF, DirPictures,
        DirSupport, DirTmp;

    std::string VKVersion, VKBuild, VKSoftware, VKAnnoAttuale;
    char VKLettera = 0;
    int VKModalita = 0;
    int VKSubModalita = 0;
    SharedValue<std::string> TitoloFinP;

    std::atomic<bool> VKViewInfoMode{false};
    std::atomic<bool> VKExtendedMode{false};
    std::atomic<bool> VideoMode{false};

    // Requests from other threads; the main window's 100 ms timer opens the
    // window and clears the flag.
    std::atomic<bool> FinestraCampitor{false};
    std::atomic<bool> FinestraGuidaAuto{false};
    std::atomic<bool> FinestraGestDosaggio{false};
    std::atomic<bool> FinestraGestUgelli{false};
    std::atomic<bool> FinestraSceltaAngolo{false};
    std::atomic<int> FinestraAvvertenze{0};

    std::atomic<int> TipoPannelloDistribuzione{2};
    std::atomic<bool> LimitPercSuperata{false};
    std::atomic<platform::Tick> LastSoundTimeHook{0};
    std::atomic<std::uint32_t> RunningHookColor{0x00FF00};
    std::atomic<std::uint32_t> FinalHookColor{0x008000};
    std::atomic<double> DistBarLed{0.0};
    // The free-passes guidance switched off by the operator (offset key in
    // mode 4): no distance, no light bar, no automatic pass end.
    std::atomic<bool> DisabledTrackM3{false};

    // Line widths in pixels.
    std::atomic<double> VKSpessLineStandard{0.3};
    std::atomic<double> VKSpessLineAree{0.3};
    std::atomic<double> VKSpessLineSez{0.5};
    std::atomic<double> VKSpessLinePass{1.0};
    std::atomic<double> VKSpessLinePassCorr{2.0};
    std::atomic<double> VKSpessLinePassAgganc{2.8};

    // Drawing options. Draw_DirGraf, loaded from [GRAPHIC] VistaFissa, is
    // kept with the settings (Impostazioni).
    std::atomic<bool> Draw_LineCircle{false};
    std::atomic<double> Draw_DirOffset{0.0};

    SharedValue<std::string> ProssimoMessaggio;
    SharedValue<std::string> MessaggioAnnotazione;
    SharedValue<std::string> StrPause{std::string("Pause")};
    SharedValue<std::string> FileDXFImportato;
    SharedValue<std::string> FileDXFDisegnato;

    // Values the new-job page proposes.
    SharedValue<std::string> TipoLav_NewJob;
    std::atomic<int> NAttrezzo_NewJob{0};
    SharedValue<std::string> TipoMat_NewJob;
    SharedValue<std::string> Coltura_NewJob;
    SharedValue<std::string> Cliente_NewJob;
    SharedValue<std::string> Campo_NewJob;

    // Pile-row mode. The target and the test point are published whole in
    // Bersaglio_ABPPali and Prova_ABPPali; the single values beside them are
    // a mirror for readers that want one number only.
    SharedValue<BersaglioPalo> Bersaglio_ABPPali;
    SharedValue<PuntoProvaPali> Prova_ABPPali;
    std::atomic<int> PointN_ABPPali{0};
    std::atomic<double> PointX_ABPPali{0.0};
    std::atomic<double> PointY_ABPPali{0.0};
    std::atomic<double> PointZ_ABPPali{0.0};
    std::atomic<double> TestX_ABPPali{0.0};
    std::atomic<double> TestY_ABPPali{0.0};
    std::atomic<bool> ScritteGrandi_ABPPali{false};

    // Start-up update check, between the computation thread and the window.
    std::atomic<bool> Aggiorn_InizioProcesso{true};
    std::atomic<bool> Aggiorn_FaiRichiesta{false};
    std::atomic<bool> Aggiorn_FaiDownload{false};
    std::atomic<bool> Aggiorn_ChiudiApp{false};
    std::atomic<bool> Aggiorn_FineProcesso{false};

    // The settings file, Directory / NomeIni.
    std::filesystem::path fileImpostazioni() const { return Directory / NomeIni; }
};

// The program's one instance.
ProgramState& programState();

// A folder stored in a settings file, for use on this system: "\" becomes
// "/", a relative folder is taken below `base`. nullopt for an empty value
// and for a Windows drive path ("C:\..."), which names nothing here; the
// caller then uses its default.
std::optional<std::filesystem::path> cartellaDaImpostazione(std::string_view stored,
                                                            const std::filesystem::path& base);

// Reads the nine [Dir] folders into `state` (Directory must be set):
// DirData, DirDataBuffer, DirDrv, DirDXF, DirPictures, DirSupport, DirTmp
// default to sub-folders of Directory; DirLavKML and DirLavDemo to
// sub-folders of the jobs folder just read, so moving the data folder moves
// them too.
void leggiCartelle(const IniFile& ini, ProgramState& state);

} // namespace velkor
