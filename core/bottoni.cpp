/*
 * Hit-tests touches against lists of drawn rectangles and turns the answer touched on the question
 * bar into a command code. TButtons leaves the code of an accepted touch in LastPressed, where it
 * stays until ConsumaLastPressed or Clear removes it or a later touch replaces it. TVkMainButtons
 * lays its answers side by side as they are added; the list index from Intercept, together with
 * the question code, is what CodiceRispostaBarra looks up in a fixed table. Apart from findByArea,
 * the methods that use a list lock m_ themselves, and since std::mutex is not recursive, code
 * holding it must not call them.
 */
#include "core/bottoni.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <utility>

#include "core/suoni.h"
#include "core/view_porta.h"

namespace velkor {

// ---------------------------------------------------------------------------
// TButtons

int TButtons::findByArea(int x, int y) const
{
    // Buttons sit in order of first registration, so where two areas overlap the one registered
    // earlier wins.
    for (std::size_t i = 0; i < BtnList_.size(); ++i)
        if (BtnList_[i].Area.Contains(x, y))
            return static_cast<int>(i);
    return -1;
}

int TButtons::FindBtnIndexByCode(std::int32_t BtnCode) const
{
    std::lock_guard lock(m_);
    for (std::size_t i = 0; i < BtnList_.size(); ++i)
        if (BtnList_[i].Code == BtnCode)
            return static_cast<int>(i);
    return -1;
}

int TButtons::FindBtnIndexByArea(int PixelX, int PixelY) const
{
    std::lock_guard lock(m_);
    return findByArea(PixelX, PixelY);
}

// Finds the button and reads its code under one lock; with two separate calls, Clear could empty
// the list between them.
std::int32_t TButtons::FindBtnCodeByArea(int PixelX, int PixelY) const
{
    std::lock_guard lock(m_);
    const int i = findByArea(PixelX, PixelY);
    return i < 0 ? -1 : BtnList_[static_cast<std::size_t>(i)].Code;
}

// Only the first button under the point counts: if CheckBtStatus rejects it, the touch ends there,
// even when an enabled button lies beneath it later in the list.
int TButtons::ClickButtonByArea(int PixelX, int PixelY, bool CheckBtStatus)
{
    std::lock_guard lock(m_);
    const int i = findByArea(PixelX, PixelY);
    if (i < 0)
        return -1;
    const TVKBtn& b = BtnList_[static_cast<std::size_t>(i)];
    if (CheckBtStatus && !StatoAccettaTocco(b.Status))
        return -1;
    // Stored while m_ is held, so Clear either runs first and leaves no button to hit, or runs
    // afterwards and wipes this code too.
    LastPressed.store(b.Code);
    return i;
}

// Search and append share one lock, which keeps each code at most once in the list. Nothing erases
// or reorders single entries, so the returned index holds until Clear.
int TButtons::ChkBtn(std::int32_t Code, const TRect& Area)
{
    std::lock_guard lock(m_);
    for (std::size_t i = 0; i < BtnList_.size(); ++i) {
        if (BtnList_[i].Code == Code) {
            BtnList_[i].Area = Area;
            return static_cast<int>(i);
        }
    }
    TVKBtn b;
    b.Code = Code;
    b.Area = Area;
    BtnList_.push_back(std::move(b));
    return static_cast<int>(BtnList_.size() - 1);
}

int TButtons::ChkBtn(std::int32_t Code, const TRect& Area, std::uint8_t Status)
{
    std::lock_guard lock(m_);
    for (std::size_t i = 0; i < BtnList_.size(); ++i) {
        if (BtnList_[i].Code == Code) {
            // Area and state change under the same lock, so a touch never meets the new rectangle
            // with the previous frame's state.
            BtnList_[i].Area = Area;
            BtnList_[i].Status = Status;
            return static_cast<int>(i);
        }
    }
    TVKBtn b;
    b.Code = Code;
    b.Area = Area;
    b.Status = Status;
    BtnList_.push_back(std::move(b));
    return static_cast<int>(BtnList_.size() - 1);
}

bool TButtons::SetStatus(int index, std::uint8_t Status)
{
    std::lock_guard lock(m_);
    // The index may come from an earlier call, and Clear may have shortened the list since; the
    // negative test comes before the cast to an unsigned type.
    if (index < 0 || static_cast<std::size_t>(index) >= BtnList_.size())
        return false;
    BtnList_[static_cast<std::size_t>(index)].Status = Status;
    return true;
}

void TButtons::Clear()
{
    std::lock_guard lock(m_);
    LastPressed.store(0);
    BtnList_.clear();
}

// Needs no lock, as the comparison and the reset are one atomic step. If 31 was executed and 32
// has been pressed meanwhile, the exchange fails, 32 stays for the next cycle and the result is
// false. On failure only the by-value parameter is overwritten.
bool TButtons::ConsumaLastPressed(std::int32_t executed)
{
    return LastPressed.compare_exchange_strong(executed, 0);
}

int TButtons::Count() const
{
    std::lock_guard lock(m_);
    return static_cast<int>(BtnList_.size());
}

std::vector<TVKBtn> TButtons::Copia() const
{
    std::lock_guard lock(m_);
    return BtnList_;
}

// ---------------------------------------------------------------------------
// TVkMainButtons

TVkMainButtons::TVkMainButtons(const TViewPorta& viewPorta) : viewPorta_(viewPorta), suona_(VKSuona) {}

// Leaves existing buttons and the bar's place alone: Add looks for "[UP]" in the code only while
// the list is empty, so a code set later does not move the bar.
void TVkMainButtons::SetDomanda(std::string_view code, std::string_view title)
{
    std::lock_guard lock(m_);
    d_.Code = std::string(code);
    d_.Title = std::string(title);
}

// An empty function silences the bar, because Intercept tests it before playing.
void TVkMainButtons::SetSuonoClick(std::function<void(int)> play)
{
    std::lock_guard lock(m_);
    suona_ = std::move(play);
}

// The slice on screen follows the order of the calls, while Ordine decides only the place in the
// list. That place is the index Intercept returns, so inserting an answer ahead of others changes
// which command code those others give.
void TVkMainButtons::Add(std::string_view Caption, int Ordine, std::int32_t DimPerc, std::int32_t Code,
                         std::uint8_t Stato, std::uint32_t ColorBtn, std::uint32_t ColorTxt)
{
    // The map panel is read before the bar's lock: the two locks are never
    // held together.
    const TRect map = viewPorta_.Pannelli()->Pnl_Disegno.Area;
    std::lock_guard lock(m_);
    // The first answer fixes the bar's rectangle for the whole question. With T = 0 and a map
    // height of 500, an "[UP]" bar spans 5 to 105 and any other 280 to 400; both leave 60 pixels
    // free at each side.
    if (d_.Btns.empty()) {
        const int L = map.Left;
        const int T = map.Top;
        const int R = map.Right;
        const double Hd = map.Height();
        if (d_.Code.find("[UP]") != std::string::npos)
            d_.AreaTot = {L + 60, T + 5, R - 60, T + static_cast<int>(std::nearbyint(0.2 * Hd)) + 5};
        else
            d_.AreaTot = {L + 60, T + static_cast<int>(std::nearbyint(0.56 * Hd)), R - 60,
                          T + static_cast<int>(std::nearbyint(0.8 * Hd))};
        d_.Visible = true;
        // Clear does not reset the used share, so it has to restart here or the new answers would
        // begin where the previous question ended.
        d_.BusyPerc = 0;
    }
    const double width = d_.AreaTot.Width();
    TVKBtn b;
    b.Text = std::string(Caption);
    b.PercDim = DimPerc;
    b.Code = Code;
    b.Status = Stato;
    b.ColorBtn = ColorBtn;
    b.ColorTxt = ColorTxt;
    // Both edges come from the running total, not from a rounded button width, so neighbours share
    // the same edge and rounding errors do not add up. On a bar 900 wide, shares 33, 33 and 34 end
    // at 297, 594 and 900. Working in double also keeps a huge share from overflowing the sum.
    const double from = static_cast<double>(d_.BusyPerc);
    const double to = from + static_cast<double>(DimPerc);
    b.Area = {d_.AreaTot.Left + ArrotondaPixel(width * from / 100.0), d_.AreaTot.Top,
              d_.AreaTot.Left + ArrotondaPixel(width * to / 100.0), d_.AreaTot.Bottom};
    if (Ordine < 0 || static_cast<std::size_t>(Ordine) >= d_.Btns.size())
        d_.Btns.push_back(std::move(b));
    else
        d_.Btns.insert(d_.Btns.begin() + Ordine, std::move(b));
    // Shares are small; an absurd one saturates instead of overflowing.
    d_.BusyPerc = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(d_.BusyPerc) + DimPerc, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

int TVkMainButtons::Intercept(int X, int Y)
{
    int answered = -1;
    int clicks = 0;
    std::function<void(int)> play;
    {
        std::lock_guard lock(m_);
        // The scan does not stop at the first hit: with two overlapping enabled answers, the later
        // index is returned and the click plays twice.
        for (std::size_t i = 0; i < d_.Btns.size(); ++i) {
            const TVKBtn& b = d_.Btns[i];
            if (StatoAccettaTocco(b.Status) && b.Area.Contains(X, Y)) {
                answered = static_cast<int>(i);
                ++clicks;
            }
        }
        // Copied under the lock, so SetSuonoClick may replace the member while this copy is still
        // playing.
        play = suona_;
    }
    // Sounds are played outside the lock: a sink is allowed to take its time.
    if (play)
        for (int i = 0; i < clicks; ++i)
            play(101);
    return answered;
}

// AreaTot and BusyPerc keep their old values; the next Add finds the list empty and sets both
// again.
void TVkMainButtons::Clear()
{
    std::lock_guard lock(m_);
    d_.Code.clear();
    d_.Title.clear();
    d_.Visible = false;
    d_.Btns.clear();
}

bool TVkMainButtons::Visible() const
{
    std::lock_guard lock(m_);
    return d_.Visible;
}

int TVkMainButtons::Count() const
{
    std::lock_guard lock(m_);
    return static_cast<int>(d_.Btns.size());
}

std::string TVkMainButtons::Code() const
{
    std::lock_guard lock(m_);
    return d_.Code;
}

// Code, title and buttons come from the same moment, which separate calls to Code and Count cannot
// promise.
TBarraDomanda TVkMainButtons::Copia() const
{
    std::lock_guard lock(m_);
    return d_;
}

// ---------------------------------------------------------------------------
// Answer codes

namespace {

// "any" stands for every index not listed (and for a touch beside the
// answers, -1); kNone means that answer gives no code.
constexpr int kAny = -2;
// Doubles as the value of unfilled table slots, so 0 cannot serve as a real command code here.
constexpr std::int32_t kNone = 0;

// Lists shorter than four are padded with {0, 0}, which would match answer 0; the kAny entry
// before the padding stops the search first.
struct Risposta {
    int indice;
    std::int32_t codice;
};

// For MappaTranne the modes stay empty here, since RegolaRispostaBarra takes them from
// kModiConDomandeProprie.
struct Domanda {
    std::string_view codice;
    RegolaRisposta::Dove dove;
    std::array<int, 2> modalita;  // 0 = unused slot
    std::array<Risposta, 4> risposte;
};

// Each answer list is read in order and ends at its first kAny entry.
constexpr std::array<Domanda, 23> kDomande{{
    {"NULL_COMMAND", RegolaRisposta::Dove::Ovunque, {}, {{{0, 401}, {kAny, kNone}}}},
    {"CLOSEAPPLICATION_ASK", RegolaRisposta::Dove::Ovunque, {}, {{{0, 400}, {1, 401}, {kAny, kNone}}}},
    {"CLOSEWORK_ASK", RegolaRisposta::Dove::Ovunque, {}, {{{0, 402}, {1, 403}, {kAny, kNone}}}},
    // Straight AB: every mode that has its own questions below is left out.
    {"STRAIGHTAB_AB_START", RegolaRisposta::Dove::MappaTranne, {}, {{{0, 11}, {1, 12}, {2, 13}, {kAny, kNone}}}},
    {"STRAIGHTAB_AB_END", RegolaRisposta::Dove::MappaTranne, {}, {{{0, 11}, {1, 12}, {2, 13}, {kAny, kNone}}}},
    {"CURVEDAB_AB_START", RegolaRisposta::Dove::Mappa, {2, 0}, {{{0, 21}, {-1, kNone}, {kAny, 22}}}},
    {"CURVEDAB_AB_END", RegolaRisposta::Dove::Mappa, {2, 0}, {{{0, 21}, {-1, kNone}, {kAny, 22}}}},
    {"STRAIGHTCONT_BORDERSTART", RegolaRisposta::Dove::Mappa, {3, 0}, {{{-1, kNone}, {kAny, 31}}}},
    {"STRAIGHTCONT_BORDERCLOSE[UP]", RegolaRisposta::Dove::Mappa, {3, 0}, {{{0, 32}, {-1, kNone}, {kAny, 33}}}},
    {"STRAIGHTCONT_SELECTAB[UP]", RegolaRisposta::Dove::Mappa, {3, 0}, {{{0, 34}, {1, 35}, {2, 37}, {kAny, kNone}}}},
    {"STRAIGHTCONT_ABINBORDER[UP]", RegolaRisposta::Dove::Mappa, {3, 0}, {{{1, 38}, {2, 39}, {4, 40}, {kAny, kNone}}}},
    {"FREECONT_BORDERSTART", RegolaRisposta::Dove::Mappa, {4, 0}, {{{-1, kNone}, {kAny, 41}}}},
    {"FREECONT_BORDERCLOSE[UP]", RegolaRisposta::Dove::Mappa, {4, 0}, {{{0, 42}, {-1, kNone}, {kAny, 43}}}},
    {"STRAIGHTPPALI_AB_START", RegolaRisposta::Dove::Mappa, {6, 8}, {{{0, 61}, {1, 62}, {2, 63}, {kAny, kNone}}}},
    {"STRAIGHTPPALI_AB_END", RegolaRisposta::Dove::Mappa, {6, 8}, {{{0, 61}, {1, 62}, {2, 63}, {kAny, kNone}}}},
    {"STRAIGHTT1PALI_AB_START", RegolaRisposta::Dove::Mappa, {6, 8}, {{{0, 64}, {-1, kNone}, {kAny, 65}}}},
    {"STRAIGHTT1PALI_AB_END", RegolaRisposta::Dove::Mappa, {6, 8}, {{{0, 64}, {-1, kNone}, {kAny, 65}}}},
    {"STRAIGHTT2PALI_AB_START", RegolaRisposta::Dove::Mappa, {6, 8}, {{{0, 66}, {-1, kNone}, {kAny, 67}}}},
    {"STRAIGHTT2PALI_AB_END", RegolaRisposta::Dove::Mappa, {6, 8}, {{{0, 66}, {-1, kNone}, {kAny, 67}}}},
    {"STRAIGHTDXF_AB_START", RegolaRisposta::Dove::Mappa, {7, 0}, {{{0, 71}, {1, 72}, {2, 73}, {kAny, kNone}}}},
    {"STRAIGHTDXF_AB_END", RegolaRisposta::Dove::Mappa, {7, 0}, {{{0, 71}, {1, 72}, {2, 73}, {kAny, kNone}}}},
    // On the job-manager page a touch beside the answers is an answer too:
    // the safe one (no deletion, no reopening).
    {"DELETEFILE_CONFIRM", RegolaRisposta::Dove::JobManager, {}, {{{0, 164}, {1, 165}, {2, 171}, {kAny, 165}}}},
    {"REOPEN_CONFIRM", RegolaRisposta::Dove::JobManager, {}, {{{0, 166}, {kAny, 167}}}},
}};

// Modes with questions of their own; the straight AB questions are answered
// in every other mode.
constexpr std::array<int, 6> kModiConDomandeProprie{2, 3, 4, 6, 7, 8};

// Matches the whole code, "[UP]" included, so the suffix must be the same in the question and in
// the table. The empty code of a cleared bar finds nothing. The pointer refers to the constant
// table and stays valid.
const Domanda* trova(std::string_view domanda)
{
    if (domanda.empty())
        return nullptr;
    for (const Domanda& d : kDomande)
        if (d.codice == domanda)
            return &d;
    return nullptr;
}

} // namespace

// The first entry matching the index or holding kAny decides, so specific entries must precede
// kAny. For CURVEDAB_AB_START, index 0 gives 21, index 1 falls through to kAny and gives 22, and
// -1 meets its own kNone entry and gives nullopt.
std::optional<std::int32_t> CodiceRispostaBarra(std::string_view domanda, int indice)
{
    const Domanda* d = trova(domanda);
    if (d == nullptr)
        return std::nullopt;
    for (const Risposta& r : d->risposte) {
        if (r.indice == indice || r.indice == kAny) {
            if (r.codice == kNone)
                return std::nullopt;
            return r.codice;
        }
    }
    return std::nullopt;
}

// The meaning of modalita depends on dove: with Mappa it lists the modes where the question is
// answered, with MappaTranne those where it is not. CURVEDAB_AB_START yields {2},
// STRAIGHTAB_AB_START yields {2, 3, 4, 6, 7, 8}, and the other two kinds leave it empty.
std::optional<RegolaRisposta> RegolaRispostaBarra(std::string_view domanda)
{
    const Domanda* d = trova(domanda);
    if (d == nullptr)
        return std::nullopt;
    RegolaRisposta r;
    r.dove = d->dove;
    if (d->dove == RegolaRisposta::Dove::MappaTranne)
        r.modalita.assign(kModiConDomandeProprie.begin(), kModiConDomandeProprie.end());
    else
        for (int m : d->modalita)
            if (m != 0)
                r.modalita.push_back(m);
    return r;
}

} // namespace velkor

namespace velkor {

// A hidden button returns when ChkBtn is called with a state; the overload without one moves it
// but leaves it hidden.
void NascondiCodici(TButtons& set, std::span<const std::int32_t> codici)
{
    for (const std::int32_t codice : codici) {
        const int i = set.FindBtnIndexByCode(codice);
        if (i >= 0)
            set.SetStatus(i, kBtnNascosto);
    }
}

} // namespace velkor
