// Drawn buttons and the pop-up question bar.
//
// Nothing on the screen is a real control: while it paints a page the
// drawing thread registers every touchable rectangle, with its command code,
// in one of the three button sets of the view port (TButtons). A touch is
// hit-tested against the sets by the window thread, which leaves the code of
// the touched button in the set's LastPressed; the computation thread picks
// it up in its next cycle and clears it.
//
// Questions to the operator use the pop-up bar (TVkMainButtons, one
// instance, GraphButton): a row of answer buttons over the map, identified by
// a question code; the touch handler turns the index of the touched answer
// into a command code (CodiceRispostaBarra).
//
// Threads: each set guards its list with its own mutex, held for one pass
// over the list and never while drawing; the drawing thread paints from a
// copy (Copia). LastPressed is an atomic, and the computation thread clears
// it with ConsumaLastPressed, a compare-exchange, so a code pressed while
// the previous one was being executed is not lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rettangoli.h"

namespace velkor {

// Button states: 0 hidden, 1 disabled (drawn greyed), 2 normal, 3 active
// (drawn highlighted). Only 2 and 3 accept a touch.
inline constexpr std::uint8_t kBtnNascosto = 0;
inline constexpr std::uint8_t kBtnDisabilitato = 1;
inline constexpr std::uint8_t kBtnNormale = 2;
inline constexpr std::uint8_t kBtnAttivo = 3;

inline bool StatoAccettaTocco(std::uint8_t status)
{
    return status == kBtnNormale || status == kBtnAttivo;
}

struct TVKBtn {
    std::string Text;               // caption (pop-up answers)
    std::int32_t PercDim = 50;      // width in per cent of the pop-up bar
    TRect Area{0, 0, 100, 100};     // the touch area
    std::uint32_t ColorTxt = 0;     // caption colour
    std::uint32_t ColorBtn = 0;     // button colour
    std::uint8_t Transparent = 180; // opacity used when drawn
    std::uint8_t Status = kBtnNormale;
    bool Pressed = false;
    std::int32_t Code = 0;          // command code

    bool operator==(const TVKBtn&) const = default;
};

// One set of touchable buttons.
class TButtons {
public:
    TButtons() = default;
    TButtons(const TButtons&) = delete;
    TButtons& operator=(const TButtons&) = delete;

    // Code of the last accepted touch, 0 when none.
    std::atomic<std::int32_t> LastPressed{0};

    // Index of the first button with that code, or -1.
    int FindBtnIndexByCode(std::int32_t BtnCode) const;
    // Index of the first button whose area holds the point, whatever its
    // state, or -1.
    int FindBtnIndexByArea(int PixelX, int PixelY) const;
    // Code of that button, or -1.
    std::int32_t FindBtnCodeByArea(int PixelX, int PixelY) const;
    // The touch: index of the first button whose area holds the point (-1
    // when none). With CheckBtStatus a button whose state is not 2 or 3 gives
    // -1 and changes nothing; otherwise LastPressed becomes its code.
    int ClickButtonByArea(int PixelX, int PixelY, bool CheckBtStatus);

    // Registration while drawing: appends a new button (start values, state
    // 2) with that code and area when no button has the code, otherwise moves
    // the existing one to the area. Returns its index; the button keeps its
    // place and state until the set is cleared.
    int ChkBtn(std::int32_t Code, const TRect& Area);
    // The same, and the button's state written in the same step (what the
    // drawing code does every frame).
    int ChkBtn(std::int32_t Code, const TRect& Area, std::uint8_t Status);
    // Writes the state of the button at an index; false when there is no
    // such button (the set was cleared meanwhile).
    bool SetStatus(int index, std::uint8_t Status);

    // LastPressed := 0 and every button released.
    void Clear();

    // The computation thread's "clear the code if it is still the one I
    // read": true when LastPressed still held `executed` and is now 0.
    bool ConsumaLastPressed(std::int32_t executed);

    int Count() const;
    std::vector<TVKBtn> Copia() const;

private:
    int findByArea(int x, int y) const;  // under m_

    mutable std::mutex m_;
    std::vector<TVKBtn> BtnList_;
};

class TViewPorta;

// What the drawing thread needs to paint the pop-up bar.
struct TBarraDomanda {
    std::vector<TVKBtn> Btns;
    bool Visible = false;
    TRect AreaTot{1, 1, 1, 1};
    std::int32_t BusyPerc = 0;
    std::int32_t Distance = 30;  // pixels between neighbouring buttons
    std::string Title;
    std::string Code;
};

// The pop-up question bar.
class TVkMainButtons {
public:
    // The bar is placed over the drawing panel of this view port, which must
    // outlive it.
    explicit TVkMainButtons(const TViewPorta& viewPorta);
    TVkMainButtons(const TVkMainButtons&) = delete;
    TVkMainButtons& operator=(const TVkMainButtons&) = delete;

    // The question identifier and the title; set by the caller before the
    // first Add.
    void SetDomanda(std::string_view code, std::string_view title);

    // Adds one answer button. The first Add on an empty bar places the bar:
    // a strip at the top of the map when the question code holds "[UP]", a
    // strip in the lower half of the map otherwise. The new button gets the
    // bar's full height and the slice from BusyPerc to BusyPerc + DimPerc per
    // cent of its width, so buttons are laid out in the order of the calls;
    // Ordine -1 (or any position outside the list) appends it to the list,
    // any other value inserts it there.
    void Add(std::string_view Caption, int Ordine, std::int32_t DimPerc, std::int32_t Code, std::uint8_t Stato,
             std::uint32_t ColorBtn, std::uint32_t ColorTxt);

    // Index of the touched answer, or -1: every button in list order answers
    // when its state is 2 or 3 and its area holds the point, each answering
    // button plays the click sound, and the last one that answered wins.
    int Intercept(int X, int Y);

    // Empties the question code and title, hides the bar and releases its
    // buttons.
    void Clear();

    bool Visible() const;
    int Count() const;
    std::string Code() const;
    TBarraDomanda Copia() const;

    // The sound an answering button plays (101, the click); VKSuona unless a
    // test puts something else here.
    void SetSuonoClick(std::function<void(int)> play);

private:
    const TViewPorta& viewPorta_;
    std::function<void(int)> suona_;
    mutable std::mutex m_;
    TBarraDomanda d_;
};

// Where the answer of a question is taken (the touch handler answers a
// question only there): anywhere, on the map page while the job is in one of
// the listed working modes (or in none of them, for the straight AB
// questions), or on the job-manager page.
struct RegolaRisposta {
    enum class Dove { Ovunque, Mappa, MappaTranne, JobManager };
    Dove dove = Dove::Ovunque;
    std::vector<int> modalita;
};

// The command code that answer `indice` (from 0; -1 when the touch hit no
// answer) of the question `domanda` gives, or nullopt when it gives none.
std::optional<std::int32_t> CodiceRispostaBarra(std::string_view domanda, int indice);

// Where the question is answered; nullopt for an unknown question.
std::optional<RegolaRisposta> RegolaRispostaBarra(std::string_view domanda);

} // namespace velkor

namespace velkor {

// A panel that is not drawn this frame keeps its buttons in the set (the
// set never forgets a code): its codes are marked hidden (kBtnNascosto) for
// the frame, so a touch on the place they had does not answer. Codes the
// set does not hold are passed over. Called by the drawing thread each
// frame the panel is not shown.
void NascondiCodici(TButtons& set, std::span<const std::int32_t> codici);

} // namespace velkor
