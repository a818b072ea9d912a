/*
 * Places the screen's panels, keeps the map's world box and scale, and hands on-screen messages
 * from the posting threads to the drawing one. Size and flag changes end in layoutLocked(), which
 * publishes a new panel snapshot; Vista() joins that snapshot with the world box. A new layout
 * does not rescale the map: that takes CalcolaRapporto() or Zoom(). Layout, box, colours and
 * messages have separate mutexes, while layout and box changes raise one shared version counter.
 * Messages wait in one slot per kind, so a newer post replaces an untaken one.
 */
#include "core/view_porta.h"

#include <algorithm>
#include <cmath>

#include "core/ini_file.h"
#include "core/traduzioni.h"

namespace velkor {

// ---------------------------------------------------------------------------
// Layout

TPannelli PannelliCalcola(const TDisposizionePannelli& d)
{
    const int W = d.ClientW;
    const int H = d.ClientH;
    TPannelli p;
    p.ClientW = W;
    p.ClientH = H;

    p.Pnl_Buttons.Area = {0, H - 90, W, H};
    p.Pnl_Info.Visibile = d.Info;
    // Hidden, the column has zero width at the right edge, so infoLeft becomes W and the other
    // panels take the full width. With W = 1000 and the default 170 shown, infoLeft is 830.
    p.Pnl_Info.Area = {d.Info ? W - d.Left_Info : W, 0, W, p.Pnl_Buttons.Area.Top};
    const int infoLeft = p.Pnl_Info.Area.Left;
    p.Pnl_Led.Visibile = d.Led;
    p.Pnl_Led.Area = {0, 0, infoLeft, d.Led ? d.Btm_Led : 0};
    p.Pnl_OffSet.Visibile = d.OffSet;
    p.Pnl_OffSet.Area = {10, p.Pnl_Buttons.Area.Top - (d.OffSet ? d.Top_Offset : 0), infoLeft - 10,
                         p.Pnl_Buttons.Area.Top};

    // The stack above the offset bar, bottom to top; a hidden panel keeps its
    // place with height 0.
    struct Livello {
        TPannello* panel;
        bool visible;
        int height;
    };
    // Order matters: the map ends at the top of Pnl_Sezioni, so entries after it overlay the map,
    // while an entry moved before it would shrink the map.
    const Livello stack[] = {
        {&p.Pnl_Escavatore, d.Escavatore, d.Top_Escavatore},
        {&p.Pnl_IndTractor, d.IndTractor, d.Top_IndTractor},
        {&p.Pnl_IndTool, d.IndTool, d.Top_IndTool},
        {&p.Pnl_DspCtrlSemi, d.DspCtrlSemi, d.Top_DspCtrlSemi},
        {&p.Pnl_Sezioni, d.Sezioni, d.Top_Sezioni},
        {&p.Pnl_DspAuto, d.DspAuto, d.Top_DspAuto},
        {&p.Pnl_Automatico, d.Automatico, d.Top_Automatico},
    };
    // With H = 700 the button bar starts at 610. If only Pnl_Sezioni (100) is shown, the panels
    // before it collapse to 610..610, it takes 510..610, and those after it collapse to 510..510.
    int bottom = p.Pnl_OffSet.Area.Top;
    for (const Livello& l : stack) {
        l.panel->Visibile = l.visible;
        const int top = bottom - (l.visible ? l.height : 0);
        l.panel->Area = {0, top, infoLeft, bottom};
        bottom = top;
    }

    const int mapTop = p.Pnl_Led.Area.Bottom;
    p.Pnl_Disegno.Area = {0, mapTop, infoLeft, p.Pnl_Sezioni.Area.Top};
    p.Pnl_DisParz.Area = {0, mapTop, infoLeft, p.Pnl_Automatico.Area.Top};
    // A window too small for its panels still gets a map the scale can be
    // computed for.
    for (TPannello* map : {&p.Pnl_Disegno, &p.Pnl_DisParz}) {
        // Only the right and bottom edges move, so in a tiny window the map may overlap its
        // neighbours. At 0 x 0 with the default flags it becomes 0, 0, 5, 5.
        map->Area.Right = std::max(map->Area.Right, map->Area.Left + kMinPannelloDisegno);
        map->Area.Bottom = std::max(map->Area.Bottom, map->Area.Top + kMinPannelloDisegno);
    }
    return p;
}

// ---------------------------------------------------------------------------
// TViewPorta

TViewPorta::TViewPorta(const std::filesystem::path& fileIni)
{
    // No lock is needed, as no other thread can know the object yet. Flash_Time keeps its initial
    // 10, which is how long the banner lasts.
    msg_.Flash_Txt = std::string(kBannerAvvio);
    if (!fileIni.empty()) {
        IniFile ini;
        if (ini.load(fileIni))
            GrpMain_RefreshRate.store(ini.readInt("GRAPHIC", "ForcedDelay", 0));
    }
    // This first layout gives Pannelli() a snapshot to return before the real window size arrives.
    std::lock_guard lock(dispMutex_);
    layoutLocked();
}

// The caller holds dispMutex_, so layouts are computed and published one at a time and an older
// one cannot replace a newer one. The snapshot is stored before the version goes up: a reader that
// sees the new number also finds the new panels.
void TViewPorta::layoutLocked()
{
    pannelli_.store(std::make_shared<const TPannelli>(PannelliCalcola(disp_)));
    versioneVista_.fetch_add(1, std::memory_order_acq_rel);
}

TDisposizionePannelli TViewPorta::Disposizione() const
{
    std::lock_guard lock(dispMutex_);
    return disp_;
}

void TViewPorta::ImpostaDimensioniClient(int W, int H)
{
    std::lock_guard lock(dispMutex_);
    disp_.ClientW = std::max(W, 0);
    disp_.ClientH = std::max(H, 0);
    layoutLocked();
}

// The callback runs with dispMutex_ held. The mutex is not recursive, so the callback must not
// call Disposizione() or another method that lays out the panels. Several fields changed in one
// call give a single new snapshot.
void TViewPorta::CambiaDisposizione(const std::function<void(TDisposizionePannelli&)>& change)
{
    std::lock_guard lock(dispMutex_);
    change(disp_);
    layoutLocked();
}

void TViewPorta::PannelliDisponi()
{
    std::lock_guard lock(dispMutex_);
    layoutLocked();
}

TParamGraf TViewPorta::PG_Disegno() const
{
    std::lock_guard lock(pgMutex_);
    return pg_;
}

// Stores box and scale as given, without deriving one from the other; the caller must pass a
// matching pair or call CalcolaRapporto() afterwards.
void TViewPorta::ImpostaPG_Disegno(const TParamGraf& pg)
{
    std::lock_guard lock(pgMutex_);
    pg_ = pg;
    versioneVista_.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

TVista vistaDi(const TParamGraf& pg, const TPannelli& p)
{
    TVista v;
    v.MinX = pg.MinX;
    v.MinY = pg.MinY;
    v.MinZ = pg.MinZ;
    v.Rapporto = pg.Rapporto;
    // A zero scale gives an infinite inverse: every point then lands at the
    // pixel limit, far off the screen, instead of on a made-up pixel.
    v.InvRapporto = 1.0 / pg.Rapporto;
    v.L = p.Pnl_Disegno.Area.Left;
    v.T = p.Pnl_Disegno.Area.Top;
    v.Hd = p.PnlDisAreaH();
    v.Wd = p.PnlDisAreaW();
    return v;
}

// The scale that fits the box in the panel, and the box re-centred on the
// panel at that scale.
void calcolaRapporto(TParamGraf& pg, const TPannelli& p)
{
    const double Wd = p.PnlDisAreaW();
    const double Hd = p.PnlDisAreaH();
    const double dx = std::fabs(pg.MaxX - pg.MinX);
    const double dy = std::fabs(pg.MaxY - pg.MinY);
    // The 4 pixels leave a small border, and kMinPannelloDisegno keeps the divisor at 1 or more.
    // The larger ratio wins so that both sides fit: 200 x 100 m in an 804 x 504 panel gives
    // max(0.25, 0.2) = 0.25 m per pixel. A box with no extent at all gives scale 0.
    if (dx < 1e-7)
        pg.Rapporto = dy / (Hd - 4.0);
    else if (dy < 1e-7)
        pg.Rapporto = dx / (Wd - 4.0);
    else
        pg.Rapporto = std::max(dx / (Wd - 4.0), dy / (Hd - 4.0));

    const double centreX = (pg.MinX + pg.MaxX) / 2.0;
    const double centreY = (pg.MinY + pg.MaxY) / 2.0;
    // Taken after the new scale is set and before the box is overwritten. Being a copy, it keeps
    // the old MinX and MinY while pg changes below.
    const TVista v = vistaDi(pg, p);
    const int halfW = p.PnlDisAreaW() / 2;
    const int halfH = p.PnlDisAreaH() / 2;
    const double dX = centreX - v.PXReale(halfW);
    const double dY = centreY - v.PYReale(halfH);
    // The panel's own offset is in both PXReale() terms and cancels out. In the example above, a
    // box of 0..200 m becomes -0.5..200.5, which is 804 pixels at 0.25. Running this again on its
    // own result widens the scale slightly, to 201 / 800, since the box now spans the whole panel.
    pg.MinX = v.PXReale(0) + dX;
    pg.MaxX = v.PXReale(p.PnlDisAreaW()) + dX;
    // Picture rows grow downwards, so the minimum comes from the bottom row and the maximum from
    // row 0.
    pg.MinY = v.PYReale(p.PnlDisAreaH()) + dY;
    pg.MaxY = v.PYReale(0) + dY;
}

} // namespace

TVista TViewPorta::Vista() const
{
    const auto p = Pannelli();
    std::lock_guard lock(pgMutex_);
    return vistaDi(pg_, *p);
}

// Unlike Zoom(), this applies no limits to the scale: an all-zero box simply gives scale 0.
void TViewPorta::CalcolaRapporto()
{
    const auto p = Pannelli();
    std::lock_guard lock(pgMutex_);
    calcolaRapporto(pg_, *p);
    versioneVista_.fetch_add(1, std::memory_order_acq_rel);
}

bool TViewPorta::Zoom(double MinimoX, double MinimoY, double MassimoX, double MassimoY)
{
    // The corners may come in any order, for instance from a rectangle dragged up or to the left.
    if (MinimoX > MassimoX)
        std::swap(MinimoX, MassimoX);
    if (MinimoY > MassimoY)
        std::swap(MinimoY, MassimoY);
    const auto p = Pannelli();
    {
        std::lock_guard lock(pgMutex_);
        const TParamGraf old = pg_;
        const double mx = (MassimoX - MinimoX) * 0.02;
        const double my = (MassimoY - MinimoY) * 0.02;
        // Worked out on a copy, so the heights MinZ and MaxZ carry over and a refused zoom never
        // shows in Vista().
        TParamGraf pg = pg_;
        pg.MinX = MinimoX - mx;
        pg.MaxX = MassimoX + mx;
        pg.MinY = MinimoY - my;
        pg.MaxY = MassimoY + my;
        calcolaRapporto(pg, *p);
        // A single point gives scale 0 and is refused here; a line passes if its length gives a
        // scale within the limits.
        const bool ok = std::isfinite(pg.Rapporto) && pg.Rapporto >= 1e-7 && pg.Rapporto <= 1e11 &&
                        std::isfinite(pg.MinX) && std::isfinite(pg.MaxX) && std::isfinite(pg.MinY) &&
                        std::isfinite(pg.MaxY);
        if (ok) {
            pg_ = pg;
            versioneVista_.fetch_add(1, std::memory_order_acq_rel);
            return true;
        }
        pg_ = old;
    }
    // Posted outside the box's lock: the mailbox has its own.
    FlashMsg(Trad_Fai("StrZoomOutOfLimits"), 0, 5);
    return false;
}

// A refused change is silent. Tipo is stored without a range check, and VersioneVista() does not
// move.
void TViewPorta::Zoom_CambiaTipo(std::uint8_t Tipo, const std::optional<TFaseLavoro>& lavoro)
{
    if (!lavoro || lavoro->InPausa)
        return;
    const int f = lavoro->Fase;
    const int s = lavoro->SubFase;
    bool allowed = false;
    // Modes 3 and 4 need SubFase above 0 in Fase 0, mode 7 takes any SubFase there, and the other
    // modes do not accept Fase 0 at all.
    switch (lavoro->Modalita) {
    case 3:
        allowed = (f == 0 && s > 0) || (f == 3 && s == 1);
        break;
    case 4:
        allowed = (f == 0 && s > 0) || (f == 1 && s == 1);
        break;
    case 7:
        allowed = f == 0 || (f == 2 && s == 1);
        break;
    default:
        allowed = f == 2 && s == 1;
        break;
    }
    if (allowed)
        Zoom_Type.store(Tipo);
}

ColoriVista TViewPorta::Colori() const
{
    std::lock_guard lock(coloriMutex_);
    return colori_;
}

// The callback runs under coloriMutex_ and must not call Colori() or CambiaColori().
// VersioneVista() does not report colour changes.
void TViewPorta::CambiaColori(const std::function<void(ColoriVista&)>& change)
{
    std::lock_guard lock(coloriMutex_);
    change(colori_);
}

// ---------------------------------------------------------------------------
// Messages

void TViewPorta::FlashMsg(std::string_view Msg, int BlinkRate, int DurataSec)
{
    std::lock_guard lock(msgMutex_);
    msg_.Flash_Txt = std::string(Msg);
    msg_.Flash_Time = DurataSec;
    msg_.Flash_BlinkRate = BlinkRate;
}

void TViewPorta::BottomMsg(std::string_view Msg, int BlinkRate, int DurataSec)
{
    std::lock_guard lock(msgMutex_);
    msg_.Flash_Txt = std::string(Msg);
    msg_.Flash_Time = DurataSec;
    msg_.Flash_BlinkRate = BlinkRate;
    msg_.Flash_Bottom = true;
}

void TViewPorta::CounterMsg(std::string_view Msg, int DurataSec)
{
    std::lock_guard lock(msgMutex_);
    msg_.Counter_Txt = std::string(Msg);
    msg_.Counter_Time = DurataSec;
}

void TViewPorta::FlashIcon(int IType, int ISubType, int BlinkRate, int Alterna, int DurataSec)
{
    std::lock_guard lock(msgMutex_);
    msg_.FlashIcon_Type = IType;
    msg_.FlashIcon_SubType = ISubType;
    msg_.FlashIcon_BlinkRate = BlinkRate;
    msg_.FlashIcon_Alterna = Alterna;
    msg_.FlashIcon_Time = DurataSec;
    // PrendiIcona() ignores type 0, so switching off has to happen here directly.
    if (IType == 0 && DurataSec == 0)
        msg_.FlashIcon_Active = false;
}

std::optional<RichiestaFlash> TViewPorta::PrendiFlash()
{
    std::lock_guard lock(msgMutex_);
    if (msg_.Flash_Txt.empty())
        return std::nullopt;
    RichiestaFlash r{std::move(msg_.Flash_Txt), msg_.Flash_BlinkRate, msg_.Flash_Bottom, msg_.Flash_Time};
    // A moved-from string has unspecified content, so it is cleared explicitly; otherwise the same
    // request might be taken twice.
    msg_.Flash_Txt.clear();
    msg_.Flash_Time = 0;
    msg_.Flash_Active = true;
    msg_.Flash_Bottom = false;
    return r;
}

std::optional<RichiestaCounter> TViewPorta::PrendiCounter()
{
    std::lock_guard lock(msgMutex_);
    if (msg_.Counter_Txt.empty())
        return std::nullopt;
    // CounterMsg() takes no blink rate, so the counter gets the one last posted with a flash
    // message, even if that message was already taken.
    RichiestaCounter r{std::move(msg_.Counter_Txt), msg_.Flash_BlinkRate, msg_.Counter_Time};
    msg_.Counter_Txt.clear();
    msg_.Counter_Time = 0;
    msg_.Counter_Active = true;
    return r;
}

std::optional<RichiestaIcona> TViewPorta::PrendiIcona()
{
    std::lock_guard lock(msgMutex_);
    if (msg_.FlashIcon_Type == 0)
        return std::nullopt;
    // Filled by position with five integers, in an order unlike that of TMessaggi; a swap would
    // compile without warning.
    RichiestaIcona r{msg_.FlashIcon_Type, msg_.FlashIcon_SubType, msg_.FlashIcon_Time, msg_.FlashIcon_Alterna,
                     msg_.FlashIcon_BlinkRate};
    msg_.FlashIcon_Type = 0;
    msg_.FlashIcon_Time = 0;
    msg_.FlashIcon_Active = true;
    return r;
}

// Flash_Txt is not touched, so a message posted while the old one was showing is still there for
// the next PrendiFlash().
void TViewPorta::FineFlash()
{
    std::lock_guard lock(msgMutex_);
    msg_.Flash_Active = false;
    msg_.Flash_HTxt = -1;
}

void TViewPorta::FineIcona()
{
    std::lock_guard lock(msgMutex_);
    msg_.FlashIcon_Active = false;
    msg_.FlashIcon_Type = 0;
}

// The height lasts until FineFlash() puts it back to -1.
void TViewPorta::SetFlash_HTxt(int h)
{
    std::lock_guard lock(msgMutex_);
    msg_.Flash_HTxt = h;
}

void TViewPorta::SetCounter_HTxt(int h)
{
    std::lock_guard lock(msgMutex_);
    msg_.Counter_HTxt = h;
}

TMessaggi TViewPorta::Messaggi() const
{
    std::lock_guard lock(msgMutex_);
    return msg_;
}

} // namespace velkor
