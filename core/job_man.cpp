#include "core/job_man.h"

#include <algorithm>
#include <cmath>

namespace velkor {

void CJobManArea::CalcolaAree(const TRect& p)
{
    AreaTot = {2, 50, p.Right - 2, p.Bottom - 2};
    const int aLeft = AreaTot.Right - static_cast<int>(std::lround(0.43 * AreaTot.Width()));
    AreaJobPrev = {aLeft + 5, AreaTot.Top + 5, AreaTot.Right - 3, AreaTot.Top - 5 + 90};
    AreaJobNext = {aLeft + 5, AreaTot.Bottom + 5 - 90, AreaTot.Right - 3, AreaTot.Bottom - 5};
    AreaJobLst = {aLeft, AreaJobPrev.Bottom + 5, AreaTot.Right - 30, AreaJobNext.Top - 5};
    AreaJobScroll = {AreaTot.Right - 27, AreaJobPrev.Bottom + 5, AreaTot.Right - 3, AreaJobNext.Top - 5};
    AreaJobData = {AreaTot.Left, AreaTot.Top + 5, aLeft - 5, AreaTot.Bottom - 5};
}

void CJobManArea::RicalcolaAree()
{
    for (std::size_t i = 0; i < LstJob.size(); ++i) {
        TRect& r = LstJob[i].RectRiga;
        r.Top = AreaJobLst.Top + Space + static_cast<int>(i) * JobHLine;
        r.Bottom = r.Top + JobHLine;
    }
}

void CJobManArea::CalcolaPrimoVisibile()
{
    const int n = static_cast<int>(LstJob.size());
    JobFirstVisible = std::max(0, std::min(CurJob, std::max(0, n - RigheVisibili())));
    JobTopY = JobFirstVisible * JobHLine;
}

CJobManArea::EsitoTocco CJobManArea::Intercept(int X, int Y)
{
    EsitoTocco e;
    MouseX = X;
    MouseY = Y;
    const int n = static_cast<int>(LstJob.size());
    if (AreaJobPrev.Contains(X, Y)) {
        if (JobFirstVisible < 1) {
            e.Suono = 200;
        } else {
            e.Suono = 101;
            --JobFirstVisible;
        }
    } else if (AreaJobNext.Contains(X, Y)) {
        // One empty row may show at the bottom.
        if (n - RigheVisibili() < JobFirstVisible) {
            e.Suono = 200;
        } else {
            e.Suono = 101;
            ++JobFirstVisible;
        }
    } else if (AreaJobLst.Contains(X, Y)) {
        if (SelezioneValida())
            LstJob[static_cast<std::size_t>(CurSel)].Selected = false;
        const int i = (Y - AreaJobLst.Top) / JobHLine + JobFirstVisible;
        if (i >= 0 && i < n) {
            e.Suono = 101;
            CurSel = i;
            LstJob[static_cast<std::size_t>(i)].Selected = true;
            e.Carica = i;
        }
    }
    JobTopY = JobFirstVisible * JobHLine;
    return e;
}

bool PaginaJobMan::Con(const std::function<void(CJobManArea&)>& f)
{
    std::lock_guard l(m_);
    if (!area_)
        return false;
    f(*area_);
    return true;
}

void PaginaJobMan::Apri(std::unique_ptr<CJobManArea> area)
{
    std::lock_guard l(m_);
    area_ = std::move(area);
}

void PaginaJobMan::Chiudi()
{
    std::lock_guard l(m_);
    area_.reset();
}

bool PaginaJobMan::Aperta() const
{
    std::lock_guard l(m_);
    return area_ != nullptr;
}

} // namespace velkor
