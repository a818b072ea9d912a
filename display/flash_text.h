// The operator's timed messages on the drawn screen: the flash message (a
// text over the map, at the top or at the bottom, optionally blinking), the
// counter text (a large centred text) and the flash icon (a large picture in
// the middle of the screen).
//
// Any thread posts a request into the view port's mailbox (FlashMsg,
// BottomMsg, CounterMsg, FlashIcon); these objects belong to the drawing
// thread, which calls Gestione once per drawn frame: it takes a new request
// over, times the message out and draws it.
#pragma once

#include <cstdint>
#include <string>

#include "core/view_porta.h"
#include "display/draw_surface.h"
#include "display/immagini.h"
#include "platform/clock.h"

namespace velkor {

// Blink phase: whole seconds since the start (halves to even), over the
// blink period, rounded the same way; a message is lit while this is odd,
// so a blinking message starts dark.
std::int64_t FaseLampeggio(std::uint32_t msDallInizio, int FlashSec);

class TFlashText {
public:
    // 0 the flash message, 1 the counter text.
    explicit TFlashText(int Tipo);

    int Tipo;
    bool PosBottom = false;
    platform::Tick TickBegin = 0;
    bool Enabled = false;
    std::string Testo;  // lines separated by a line feed
    std::uint32_t MaxSecond = 5;  // 0: until replaced
    int FlashSec = 0;             // blink period; 0 or less: steady
    std::uint32_t Color = 0x0000FF;

    void Start(std::string testo, int FlashRate, bool posBottom, std::uint32_t DurataMax, platform::Tick now);
    // Stopping the flash message also marks the view port's message ended
    // (automatic text height from then on); the counter text leaves the
    // flash message alone.
    void Stop(TViewPorta& vp);
    void Gestione(DrawSurface& s, TViewPorta& vp, platform::Tick now);

private:
    void gestioneFlash(DrawSurface& s, TViewPorta& vp, platform::Tick now);
    void gestioneCounter(DrawSurface& s, TViewPorta& vp, platform::Tick now);
};

class TFlashIcon {
public:
    TFlashIcon() = default;

    platform::Tick TickBegin = 0;
    bool Enabled = false;
    int IconType = 0;  // 1 server exchange (192-pixel pictures), 2 general (256)
    int IconSubType = 0;
    int FlashSec = 0;
    int AltImage = 0;  // offset of the alternate picture; 0: blank phase instead
    std::uint32_t MaxSecond = 5;

    void Start(int IType, int ISubType, std::uint32_t DurataMax, int Alterna, int FlashRate, platform::Tick now);
    void Stop(TViewPorta& vp);
    void Gestione(DrawSurface& s, TViewPorta& vp, const TImmagini* immagini, platform::Tick now);
};

} // namespace velkor
