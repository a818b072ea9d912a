/*
 * Runs the operator's messages once per frame on the drawing thread. Each Gestione first takes a
 * waiting request from the view port, which restarts the clock, then leaves if the message is off,
 * ends it if its time is up, and only then decides on the blink phase and draws. Because the time
 * check precedes the blink check, a message also expires while it is dark. The three kinds share
 * the timing and blink functions but keep their own state.
 */
#include "display/flash_text.h"

#include <cmath>
#include <vector>

#include "core/stringhe.h"

namespace velkor {

namespace {

constexpr std::uint32_t kRossoFlashText = 0x0000FF;    // 255, 0, 0
constexpr std::uint32_t kArancioFlashText = 0x00A5FF;  // 255, 165, 0
constexpr std::uint32_t kNeroFlashText = 0x000000;

bool scaduto(platform::Tick begin, std::uint32_t maxSecond, platform::Tick now)
{
    // The product is formed in 64 bits, as a long duration in milliseconds would overflow 32. The
    // comparison is strict: with a limit of 5 the message still shows at 5000 ms and ends at 5001.
    return maxSecond != 0 &&
           static_cast<std::uint64_t>(platform::ticksBetween(begin, now)) > static_cast<std::uint64_t>(maxSecond) * 1000u;
}

std::string rtrim(std::string_view s)
{
    // The byte is compared as unsigned; as a signed char an accented letter could be negative and
    // be trimmed as if it were a blank.
    std::size_t end = s.size();
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= 32)
        --end;
    return std::string(s.substr(0, end));
}

std::uint32_t durata(std::int32_t seconds)
{
    // A negative duration becomes 0, which means no time limit.
    return seconds < 0 ? 0u : static_cast<std::uint32_t>(seconds);
}

} // namespace

std::int64_t FaseLampeggio(std::uint32_t msDallInizio, int FlashSec)
{
    // The fixed odd value keeps a message without a blink period lit.
    if (FlashSec <= 0)
        return 1;
    // Both roundings shape the rhythm. With a period of 1, 500 ms gives 0 (dark), 501 to 1499 ms
    // give 1 (lit) and 1500 ms gives 2 (dark). With a period of 2, seconds 1, 2 and 3 give 0, 1
    // and 2, so only second 2 of these is lit.
    const double s = std::nearbyint(msDallInizio / 1000.0);
    return static_cast<std::int64_t>(std::nearbyint(s / FlashSec));
}

// ---------------------------------------------------------------------------
// TFlashText

TFlashText::TFlashText(int tipo) : Tipo(tipo) {}

void TFlashText::Start(std::string testo, int FlashRate, bool posBottom, std::uint32_t DurataMax,
                       platform::Tick now)
{
    TickBegin = now;
    Testo = std::move(testo);
    MaxSecond = DurataMax;
    FlashSec = FlashRate;
    PosBottom = posBottom;
    Enabled = true;
}

void TFlashText::Stop(TViewPorta& vp)
{
    TickBegin = 0;
    Testo.clear();
    MaxSecond = 0;
    Enabled = false;
    // Only the flash message reports its end, because the counter text shares this method and must
    // not end a flash message still on show.
    if (Tipo == 0)
        vp.FineFlash();
}

void TFlashText::Gestione(DrawSurface& s, TViewPorta& vp, platform::Tick now)
{
    if (Tipo == 0)
        gestioneFlash(s, vp, now);
    else
        gestioneCounter(s, vp, now);
}

void TFlashText::gestioneFlash(DrawSurface& s, TViewPorta& vp, platform::Tick now)
{
    if (auto r = vp.PrendiFlash())
        Start(std::move(r->Testo), r->BlinkRate, r->Bottom, durata(r->Durata), now);
    // The state is read after the request has been taken, and this one copy serves the whole
    // frame.
    const TMessaggi m = vp.Messaggi();
    if (!Enabled || !m.Flash_Active)
        return;
    if (scaduto(TickBegin, MaxSecond, now)) {
        Stop(vp);
        return;
    }
    if (TRIMALL(Testo).empty())
        return;
    if (FlashSec > 0 && FaseLampeggio(platform::ticksBetween(TickBegin, now), FlashSec) % 2 == 0)
        return;

    const int width = s.BmpXVG().width();
    // A height of -1 asks for an automatic one, stepped by the width of the drawn picture: 22 at
    // 640 pixels, 30 from 800 on.
    int H = m.Flash_HTxt;
    if (H == -1)
        H = width < 600 ? 20 : width < 700 ? 22 : width < 800 ? 25 : 30;

    // The lines are views into Testo, so Testo must not change until they are drawn. A text
    // without a line feed gives one line.
    std::vector<std::string_view> lines;
    std::string_view rest = Testo;
    for (;;) {
        const std::size_t lf = rest.find('\n');
        lines.push_back(rest.substr(0, lf));
        if (lf == std::string_view::npos)
            break;
        rest.remove_prefix(lf + 1);
    }
    const int n = static_cast<int>(lines.size());

    const TPannelli& p = s.Pannelli();
    const bool mapPage = s.ViewPorta().FormVirtual.load() == kPaginaMappa;
    const int W0 = mapPage ? p.Pnl_Disegno.Area.Left + 60 : 0;
    const int left = W0 + 10;
    // At the bottom the start is 20 pixels plus 30 per line above the edge: two lines with the
    // edge at 700 start at 620.
    const int first = PosBottom ? p.Pnl_Disegno.Area.Bottom - 20 - 30 * n : p.Pnl_Disegno.Area.Top + 2 * H;

    if (s.ScritteAnsi) {
        if (!s.ImpostaTestoFast("ARIAL", H, 0.0, true, false, false))
            return;
        Canvas& vg = s.VG();
        vg.lineWidth(1.0);
        vg.lineColor(kNeroFlashText, 200);
        vg.fillColor(kRossoFlashText, 180);
        for (int i = 0; i < n; ++i) {
            // A blank line is not drawn but still counts in i, so it leaves its gap.
            if (TRIMALL(lines[static_cast<std::size_t>(i)]).empty())
                continue;
            vg.text(left, first + i * (H + 10), rtrim(lines[static_cast<std::size_t>(i)]));
        }
    } else {
        s.ImpostaTestoDelphi("ARIAL", H, kRossoFlashText, s.Colori().ColWindowNero, true, false);
        for (int i = 0; i < n; ++i) {
            if (TRIMALL(lines[static_cast<std::size_t>(i)]).empty())
                continue;
            s.ScriviTestoDelphi(left, first + i * (H + 10), rtrim(lines[static_cast<std::size_t>(i)]));
        }
    }
}

void TFlashText::gestioneCounter(DrawSurface& s, TViewPorta& vp, platform::Tick now)
{
    // The counter text is centred, so the bottom flag of the request has no use here.
    if (auto r = vp.PrendiCounter())
        Start(std::move(r->Testo), r->BlinkRate, false, durata(r->Durata), now);
    const TMessaggi m = vp.Messaggi();
    if (!Enabled || !m.Counter_Active)
        return;
    if (scaduto(TickBegin, MaxSecond, now)) {
        Stop(vp);
        return;
    }
    if (Testo.empty())
        return;
    const int H = m.Counter_HTxt == -1 ? 150 : m.Counter_HTxt;
    if (!s.ImpostaTestoFast("TAHOMA", H, 0.0, true, true, false))
        return;
    Canvas& vg = s.VG();
    vg.textAlignment(AlignH::Center, AlignV::Center);
    vg.lineWidth(1.0);
    vg.lineColor(kNeroFlashText, 200);
    vg.fillColor(kArancioFlashText, 180);
    const TRect& map = s.Pannelli().Pnl_Disegno.Area;
    vg.text(map.Left + map.Width() / 2.0, map.Top + map.Height() / 2.0, rtrim(Testo));
}

// ---------------------------------------------------------------------------
// TFlashIcon

void TFlashIcon::Start(int IType, int ISubType, std::uint32_t DurataMax, int Alterna, int FlashRate,
                       platform::Tick now)
{
    TickBegin = now;
    IconType = IType;
    IconSubType = ISubType;
    MaxSecond = DurataMax;
    AltImage = Alterna;
    FlashSec = FlashRate;
    Enabled = true;
}

void TFlashIcon::Stop(TViewPorta& vp)
{
    TickBegin = 0;
    IconType = 0;
    MaxSecond = 0;
    Enabled = false;
    vp.FineIcona();
}

void TFlashIcon::Gestione(DrawSurface& s, TViewPorta& vp, const TImmagini* immagini, platform::Tick now)
{
    if (auto r = vp.PrendiIcona())
        Start(r->Tipo, r->SubTipo, durata(r->Durata), r->Alterna, r->BlinkRate, now);
    if (!Enabled || !vp.Messaggi().FlashIcon_Active)
        return;
    if (scaduto(TickBegin, MaxSecond, now)) {
        Stop(vp);
        return;
    }
    int N = 0;
    // In the dark phase the icon either disappears or swaps to the picture AltImage places
    // earlier: subtype 7 with AltImage 1 shows picture 6.
    if (FlashSec > 0 && FaseLampeggio(platform::ticksBetween(TickBegin, now), FlashSec) % 2 == 0) {
        N = AltImage;
        if (N == 0)
            return;
    }
    if (immagini == nullptr)
        return;
    // Any other type has no list, and nothing is drawn for it.
    const std::vector<Image32>* list = IconType == 1   ? &immagini->Bmp_FlashIconServer
                                       : IconType == 2 ? &immagini->Bmp_FlashIcon
                                                       : nullptr;
    // The offset can push the index below 0, so it stays signed until both ends have been checked.
    const int index = IconSubType - N;
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return;
    const Image32& picture = (*list)[static_cast<std::size_t>(index)];
    if (!ImgCheckPFormat(picture) || !s.Attacca())
        return;
    const Image32& frame = s.BmpXVG();
    // The offset of 128 is half of 256 and centres a picture of that size.
    s.VG().blendImage(picture.view(), frame.width() / 2 - 128, frame.height() / 2 - 128);
}

} // namespace velkor
