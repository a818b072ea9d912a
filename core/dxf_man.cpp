/*
 * Lays out the DXF page, turns touches into scrolling or a selection, and guards the shared page
 * object. CalcolaAree must run before Intercept, which tests the touch against the rectangles it
 * computes. Intercept changes the first visible row or the selected row and returns the sound
 * code; Selezionato then reads that selection. PaginaDxfMan takes its mutex in every method, so
 * opening, closing, replacing and using the page never overlap.
 */
#include "core/dxf_man.h"

#include <cmath>

namespace velkor {

namespace {

// One row up or down with the job manager's rules; the sound.
int scorriDxfMan(int& primo, int righe, const TRect& lista, int hRiga, bool su)
{
    if (su) {
        if (primo < 1)
            return 200;
        --primo;
        return 101;
    }
    // One empty row may show at the bottom.
    if (righe - lista.Height() / hRiga < primo)
        return 200;
    ++primo;
    return 101;
}

} // namespace

void CDxfManArea::CalcolaAree(const TRect& p, bool tracciamento)
{
    Tracciamento = tracciamento;
    AreaTot = {2, 50, p.Right - 2, p.Bottom - 2};
    // For a right edge of 1000 and a width of 998, the tracing split falls at 1000 - 499 = 501. In
    // the plain form it is the right edge, so list 1 takes the full width.
    const int split =
        tracciamento ? AreaTot.Right - static_cast<int>(std::lround(AreaTot.Width() / 2.0)) : AreaTot.Right;
    AreaDxf1Prev = {AreaTot.Left + 5, AreaTot.Top + 5, split - 3, AreaTot.Top - 5 + 90};
    AreaDxf1Next = {AreaTot.Left + 5, AreaTot.Bottom + 5 - 90, split - 3, AreaTot.Bottom - 5};
    // The list fills the space between the two buttons, so both must be computed first; the scroll
    // bar then copies the list's top and bottom.
    AreaDxf1Lst = {AreaTot.Left, AreaDxf1Prev.Bottom + 5, split - 30, AreaDxf1Next.Top - 5};
    AreaDxf1Scroll = {split - 27, AreaDxf1Lst.Top, split - 3, AreaDxf1Lst.Bottom};
    if (!tracciamento) {
        // Clears what an earlier tracing layout may have left behind.
        AreaDxf2Prev = AreaDxf2Next = AreaDxf2Lst = AreaDxf2Scroll = TRect{};
        return;
    }
    AreaDxf2Prev = {split + 5, AreaTot.Top + 5, AreaTot.Right - 3, AreaTot.Top - 5 + 90};
    AreaDxf2Next = {split + 5, AreaTot.Bottom + 5 - 90, AreaTot.Right - 3, AreaTot.Bottom - 5};
    AreaDxf2Lst = {split, AreaDxf2Prev.Bottom + 5, AreaTot.Right - 30, AreaDxf2Next.Top - 5};
    AreaDxf2Scroll = {AreaTot.Right - 27, AreaDxf2Lst.Top, AreaTot.Right - 3, AreaDxf2Lst.Bottom};
}

int CDxfManArea::Intercept(int X, int Y)
{
    MouseX = X;
    MouseY = Y;
    // Row height is a divisor below and in scorriDxfMan, so zero must stop here.
    if (DxfHLine <= 0)
        return 0;
    const int n1 = static_cast<int>(LstDxf1.size());
    const int n2 = static_cast<int>(LstDxf2.size());
    if (AreaDxf1Prev.Contains(X, Y))
        return scorriDxfMan(FirstDxf1, n1, AreaDxf1Lst, DxfHLine, true);
    if (AreaDxf1Next.Contains(X, Y))
        return scorriDxfMan(FirstDxf1, n1, AreaDxf1Lst, DxfHLine, false);
    if (AreaDxf1Lst.Contains(X, Y)) {
        // With rows of 50, a touch 120 below the top is visible row 2; with FirstDxf1 at 3 it
        // selects row 5. A touch below the last row leaves the selection alone.
        const int i = (Y - AreaDxf1Lst.Top) / DxfHLine + FirstDxf1;
        if (i < 0 || i >= n1)
            return 0;
        SelDxf = i;
        return 101;
    }
    if (!Tracciamento)
        return 0;
    if (AreaDxf2Prev.Contains(X, Y))
        return scorriDxfMan(FirstDxf2, n2, AreaDxf2Lst, DxfHLine, true);
    if (AreaDxf2Next.Contains(X, Y))
        return scorriDxfMan(FirstDxf2, n2, AreaDxf2Lst, DxfHLine, false);
    return 0;
}

std::string CDxfManArea::Selezionato() const
{
    if (LstDxf1.empty())
        return {};
    // SelDxf can outlast a change of the list, so an index out of range also gives an empty
    // string.
    if (SelDxf < 0 || SelDxf >= static_cast<int>(LstDxf1.size()))
        return {};
    return LstDxf1[static_cast<std::size_t>(SelDxf)];
}

bool PaginaDxfMan::Con(const std::function<void(CDxfManArea&)>& f)
{
    std::lock_guard l(m_);
    if (!area_)
        return false;
    // The mutex is not recursive: f must not call back into this object, nor keep the reference
    // after returning.
    f(*area_);
    return true;
}

void PaginaDxfMan::Apri(std::unique_ptr<CDxfManArea> area)
{
    std::lock_guard l(m_);
    area_ = std::move(area);
}

void PaginaDxfMan::Chiudi()
{
    std::lock_guard l(m_);
    area_.reset();
}

bool PaginaDxfMan::Sostituisci(std::unique_ptr<CDxfManArea> area)
{
    std::lock_guard l(m_);
    // When the page is closed, the new area is simply destroyed with the parameter.
    if (!area_)
        return false;
    area_ = std::move(area);
    return true;
}

bool PaginaDxfMan::Aperta() const
{
    std::lock_guard l(m_);
    return area_ != nullptr;
}

} // namespace velkor
