// The drawn-screen model. The whole user interface is one full-screen
// picture that the drawing thread paints; TViewPorta (one instance,
// ViewPorta) is what every thread shares to agree on that picture: the page
// shown, where each screen panel lies, which rectangle of the plane the map
// shows at which scale, the transforms between plane metres and pixels, the
// zoom type, the three sets of touchable buttons, the day/night colours, line
// widths, and a small mailbox of on-screen messages. TGeneralStatus
// (StatoGen) holds a few run counters shared by the shell, the computation
// thread and the drawing thread.
//
// Threads. The view port is read by the drawing thread every frame and
// written by the window thread (touches, layout), the computation thread
// (commands, zoom, messages) and device threads (messages):
//  - numbers and flags are atomics;
//  - the panel layout is computed on the writer's thread and published as an
//    immutable snapshot (Pannelli()), which a frame reads once;
//  - the world box and scale change together under one small lock, and
//    Vista() hands out a copy of the transform with the inverse scale
//    already taken, for the per-vertex work of a frame; VersioneVista()
//    changes whenever the copy would;
//  - a message post is one locked store of all its fields, and the drawing
//    thread takes a request over in one locked step; no lock is ever held
//    while drawing.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/bottoni.h"
#include "core/colori_vista.h"
#include "core/elementi_mappa.h"
#include "core/published.h"
#include "core/rettangoli.h"

namespace velkor {

// Zoom_Type: the view follows the tractor, or shows the whole job.
inline constexpr std::uint8_t ZT_Tractor = 1;
inline constexpr std::uint8_t ZT_Job = 2;

// Pages (FormVirtual).
inline constexpr int kPaginaMappa = 0;
inline constexpr int kPaginaSettaggi = 1;
inline constexpr int kPaginaGPS = 2;
inline constexpr int kPaginaPresentazione = 3;
inline constexpr int kPaginaNuovoLavoro = 4;
inline constexpr int kPaginaJobManager = 5;
inline constexpr int kPaginaDxfManager = 6;

struct TPannello {
    TRect Area;
    bool Visibile = false;

    bool operator==(const TPannello&) const = default;
};

// The world box of the map (plane metres: East, North, height) and its scale
// in metres per pixel. All 0 until the first zoom of a page.
struct TParamGraf {
    double MinX = 0.0;
    double MinY = 0.0;
    double MinZ = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    double MaxZ = 0.0;
    double Rapporto = 0.0;

    bool operator==(const TParamGraf&) const = default;
};

// What the panel layout is made of: the client size of the main window,
// which optional panels are shown, and their sizes.
struct TDisposizionePannelli {
    int ClientW = 0;
    int ClientH = 0;

    bool Info = true;  // the only optional panel shown at creation
    bool Led = false;
    bool OffSet = false;
    bool Escavatore = false;
    bool IndTractor = false;
    bool IndTool = false;
    bool DspCtrlSemi = false;
    bool Sezioni = false;
    bool DspAuto = false;
    bool Automatico = false;

    int Btm_Led = 70;     // height of the light bar
    int Left_Info = 170;  // width of the information column
    // Heights of the stacked lower panels when shown.
    int Top_Offset = 100;
    int Top_Escavatore = 100;
    int Top_IndTractor = 100;
    int Top_IndTool = 100;
    int Top_DspCtrlSemi = 120;
    int Top_Sezioni = 100;
    int Top_DspAuto = 160;
    int Top_Automatico = 120;

    bool operator==(const TDisposizionePannelli&) const = default;
};

// The panels as laid out (pixels of the picture).
struct TPannelli {
    TPannello Pnl_Disegno;     // the map
    TPannello Pnl_DisParz;     // the map less every stacked lower panel
    TPannello Pnl_Buttons;     // bottom button bar
    TPannello Pnl_Info;        // right information column
    TPannello Pnl_Led;         // top light bar
    TPannello Pnl_OffSet;      // offset bar
    TPannello Pnl_Escavatore;  // excavator bar
    TPannello Pnl_IndTractor;  // Industry 4.0 tractor boards
    TPannello Pnl_IndTool;     // Industry 4.0 implement boards
    TPannello Pnl_DspCtrlSemi; // seed-flow monitor
    TPannello Pnl_Sezioni;     // sections and dosing
    TPannello Pnl_DspAuto;     // crawler steering / automatic implement
    TPannello Pnl_Automatico;  // autosteer and plot-seeder buttons
    int ClientW = 0;
    int ClientH = 0;

    // Width and height of the map panel.
    int PnlDisAreaW() const { return Pnl_Disegno.Area.Width(); }
    int PnlDisAreaH() const { return Pnl_Disegno.Area.Height(); }

    bool operator==(const TPannelli&) const = default;
};

// The smallest width and height the map panel is given: the scale divides by
// the panel less 4 pixels, so a window laid out smaller than this would give
// an infinite or negative scale.
inline constexpr int kMinPannelloDisegno = 5;

// The layout: the bottom bar is always 90 pixels high, the information
// column stands right of everything above the bar, the light bar on top, the
// lower panels stacked upwards from the bar (a hidden one keeps its place
// with height 0), and the map between the light bar and the sections panel
// (the crawler and autosteer panels are drawn over the map).
TPannelli PannelliCalcola(const TDisposizionePannelli& d);

// Pixel limit of the transforms: a coordinate that is not finite or lies
// further out (a zero scale, a point far off the screen) comes back as
// +-kLimitePixel, so no conversion of an out-of-range double to int happens.
inline constexpr int kLimitePixel = 1 << 30;

inline int ArrotondaPixel(double v)
{
    if (std::isnan(v))
        return -kLimitePixel;
    if (v >= kLimitePixel)
        return kLimitePixel;
    if (v <= -kLimitePixel)
        return -kLimitePixel;
    // Halves to even, as the system has always rounded pixels.
    return static_cast<int>(std::nearbyint(v));
}

// The plane-to-picture transform of one moment (R = Rapporto, L and T the
// left and top of the map panel, Hd its height). North grows upwards, MinY
// falls on the panel's last row.
struct TVista {
    double MinX = 0.0;
    double MinY = 0.0;
    double MinZ = 0.0;
    double Rapporto = 0.0;
    double InvRapporto = 0.0;  // 1 / Rapporto, or 0 for a zero scale
    int L = 0;
    int T = 0;
    int Hd = 0;
    int Wd = 0;

    int RXPixel(double x) const { return ArrotondaPixel((x - MinX) * InvRapporto) + L; }
    int RYPixel(double y) const { return Hd + T - ArrotondaPixel((y - MinY) * InvRapporto) - 1; }
    int RZPixel(double z) const { return ArrotondaPixel((z - MinZ) * InvRapporto); }
    double PXReale(int px) const { return (px - L) * Rapporto + MinX; }
    double PYReale(int py) const { return (Hd + T - 1 - py) * Rapporto + MinY; }
    double PZReale(int pz) const { return pz * Rapporto + MinZ; }
};

// The state of the open job that decides whether the zoom type may change.
struct TFaseLavoro {
    int Modalita = 0;
    int Fase = 0;
    int SubFase = 0;
    bool InPausa = false;
};

// The on-screen message mailbox. Flash message: Flash_Txt (empty = no new
// request), duration in seconds (0 = until replaced), blink period in
// seconds (0 = steady), at the bottom of the map or not, taken over
// (Flash_Active), text height (-1 = automatic). Flash icon: type (0 none, 1
// server exchange, 2 general; not 0 = new request), picture number, duration,
// taken over, blink period, offset of the alternate picture. Counter text:
// text, duration, taken over, height (-1 = 150).
struct TMessaggi {
    std::string Flash_Txt;
    std::int32_t Flash_Time = 10;
    bool Flash_Active = false;
    bool Flash_Bottom = false;
    std::int32_t Flash_HTxt = 28;
    std::int32_t Flash_BlinkRate = 0;

    std::int32_t FlashIcon_Type = 0;
    std::int32_t FlashIcon_SubType = 0;
    std::int32_t FlashIcon_Time = 0;
    bool FlashIcon_Active = false;
    std::int32_t FlashIcon_BlinkRate = 0;
    std::int32_t FlashIcon_Alterna = 0;

    std::string Counter_Txt;
    std::int32_t Counter_Time = 0;
    bool Counter_Active = false;
    std::int32_t Counter_HTxt = 100;
};

// Requests as the drawing thread takes them over.
struct RichiestaFlash {
    std::string Testo;
    std::int32_t BlinkRate = 0;
    bool Bottom = false;
    std::int32_t Durata = 0;
};

struct RichiestaCounter {
    std::string Testo;
    std::int32_t BlinkRate = 0;  // the flash message's blink rate, as it always was
    std::int32_t Durata = 0;
};

struct RichiestaIcona {
    std::int32_t Tipo = 0;
    std::int32_t SubTipo = 0;
    std::int32_t Durata = 0;
    std::int32_t Alterna = 0;
    std::int32_t BlinkRate = 0;
};

// The two-line banner the first frames show for 10 s.
inline constexpr std::string_view kBannerAvvio = "VELKOR\nGuidance and precision farming terminal";

class TViewPorta {
public:
    // Reads [GRAPHIC] ForcedDelay from the settings file (a missing file or
    // key gives 0) and lays the panels out for a client size of 0 x 0 (the
    // shell delivers the real size with ImpostaDimensioniClient).
    explicit TViewPorta(const std::filesystem::path& fileIni = {});
    TViewPorta(const TViewPorta&) = delete;
    TViewPorta& operator=(const TViewPorta&) = delete;

    // Page shown: 0 map, 1 settings, 2 GNSS information, 3 start page, 4 new
    // job, 5 job manager, 6 DXF manager.
    std::atomic<int> FormVirtual{kPaginaMappa};

    // The drawable map objects of the current job.
    CElemVK VKElGr;

    // ---- panels
    std::shared_ptr<const TPannelli> Pannelli() const { return pannelli_.load(); }
    TDisposizionePannelli Disposizione() const;
    // The main window's client size, on every resize; lays the panels out.
    void ImpostaDimensioniClient(int W, int H);
    // Changes what the layout is made of and lays the panels out, in one
    // step.
    void CambiaDisposizione(const std::function<void(TDisposizionePannelli&)>& change);
    // Lays the panels out again from the current client size and flags.
    void PannelliDisponi();
    int PnlDisAreaH() const { return Pannelli()->PnlDisAreaH(); }
    int PnlDisAreaW() const { return Pannelli()->PnlDisAreaW(); }

    // ---- world box, scale and transforms
    TParamGraf PG_Disegno() const;
    void ImpostaPG_Disegno(const TParamGraf& pg);
    TVista Vista() const;
    std::uint64_t VersioneVista() const { return versioneVista_.load(std::memory_order_acquire); }
    int RXPixel(double x) const { return Vista().RXPixel(x); }
    int RYPixel(double y) const { return Vista().RYPixel(y); }
    int RZPixel(double z) const { return Vista().RZPixel(z); }
    double PXReale(int px) const { return Vista().PXReale(px); }
    double PYReale(int py) const { return Vista().PYReale(py); }
    double PZReale(int pz) const { return Vista().PZReale(pz); }

    // Recomputes the scale from the world box and the map panel so that the
    // whole box fits, and re-centres the box on the panel.
    void CalcolaRapporto();
    // Shows that rectangle of the plane with a 2 % margin on every side. A
    // scale outside 1e-7 .. 1e11 metres per pixel is refused: the old view
    // stays and "StrZoomOutOfLimits" is flashed for 5 s. True when accepted.
    bool Zoom(double MinimoX, double MinimoY, double MassimoX, double MassimoY);

    // ---- zoom type
    std::atomic<std::uint8_t> Zoom_Type{ZT_Tractor};
    std::atomic<double> Zoom_Tractor_Larg{10.0};  // metres of ground around the tractor
    std::atomic<double> Zoom_Job_Larg{10.0};
    // Switches between the tractor and the job view, only with a job open,
    // not paused, at the working points of its mode (nullopt: no job).
    void Zoom_CambiaTipo(std::uint8_t Tipo, const std::optional<TFaseLavoro>& lavoro);

    // 1: the drawing thread orients the view along the guidance line.
    std::atomic<int> TipoCoord{0};
    // Request to clear the pop-up question bar (the computation thread does
    // it in its next cycle).
    std::atomic<bool> ClearGraphButton{false};

    // ---- buttons
    TButtons Buttons;   // page and command buttons; also every pop-up answer
    TButtons BtnsGraf;  // buttons inside the map panels
    TButtons BtnsInfo;  // cells of the information column
    std::atomic<bool> ButtonHold{false};
    std::atomic<std::uint32_t> ButtonTimeStart{0};
    std::atomic<std::uint32_t> ButtonTimeElab{0};
    std::atomic<std::uint8_t> AreaInfoData{0};

    // ---- colours and widths
    std::atomic<int> CombineColor{0};  // 0 day, 1 night
    ColoriVista Colori() const;
    void CambiaColori(const std::function<void(ColoriVista&)>& change);
    std::atomic<double> SpessLineStandard{0.3};
    std::atomic<double> SpessLineAree{0.3};
    std::atomic<double> SpessTractor{0.3};

    // ---- messages (posted by any thread)
    void FlashMsg(std::string_view Msg, int BlinkRate, int DurataSec);
    void BottomMsg(std::string_view Msg, int BlinkRate, int DurataSec);
    void CounterMsg(std::string_view Msg, int DurataSec);
    // Type 0 with duration 0 switches a shown icon off at once.
    void FlashIcon(int IType, int ISubType, int BlinkRate, int Alterna, int DurataSec);

    // ---- messages (the drawing thread's side)
    // A new request, when there is one: the request fields are emptied and
    // the message marked as taken over.
    std::optional<RichiestaFlash> PrendiFlash();
    std::optional<RichiestaCounter> PrendiCounter();
    std::optional<RichiestaIcona> PrendiIcona();
    // The flash message ended: not active, automatic height from now on.
    void FineFlash();
    // The icon ended: not active, no type.
    void FineIcona();
    void SetFlash_HTxt(int h);
    void SetCounter_HTxt(int h);
    TMessaggi Messaggi() const;

    // ---- refresh of the heavy map layers
    std::atomic<int> GrpMain_RefreshRate{0};  // ms between two renderings; 0 every frame
    std::atomic<std::uint32_t> GrpMain_LastRefresh{0};

private:
    void layoutLocked();  // under dispMutex_

    mutable std::mutex dispMutex_;
    TDisposizionePannelli disp_;
    Published<TPannelli> pannelli_;

    mutable std::mutex pgMutex_;
    TParamGraf pg_;
    std::atomic<std::uint64_t> versioneVista_{0};

    mutable std::mutex coloriMutex_;
    ColoriVista colori_;

    mutable std::mutex msgMutex_;
    TMessaggi msg_;
};

// Run counters and memories shared by the shell, the computation thread and
// the drawing thread.
struct TGeneralStatus {
    std::atomic<int> SbloccoThrGraf{0};     // watchdog restarts of the drawing thread
    std::atomic<int> SbloccoThrCalcoli{0};  // ... of the computation thread
    std::atomic<int> LastVisibleItem{0};    // settings page: first visible row
    std::atomic<int> LastVisibleOrig{0};    // settings page: scroll origin
    std::atomic<int> LastPassCodeUsed{-1};  // last pass number of the free-passes mode
    std::atomic<std::uint32_t> LastBeep{0};
    std::atomic<int> LastMouseX{0};
    std::atomic<int> LastMouseY{0};
    std::atomic<int> LastMouseFlag{0};
};

} // namespace velkor
