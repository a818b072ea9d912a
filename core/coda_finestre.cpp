#include "core/coda_finestre.h"

namespace velkor {

void CodaFinestre::Esegui()
{
    std::deque<std::function<void()>> daAprire;
    {
        std::lock_guard lock(m_);
        daAprire.swap(coda_);
    }
    // Outside the lock: a window is modal, and another thread may ask for
    // the next one meanwhile.
    for (std::function<void()>& f : daAprire)
        f();
}

void CodaFinestre::Chiudi()
{
    std::deque<std::function<void()>> scartate;
    {
        std::lock_guard lock(m_);
        chiusa_ = true;
        scartate.swap(coda_);
    }
    // Freed here, outside the lock: every dropped task breaks its promise.
}

void CodaFinestre::Riapri()
{
    std::lock_guard lock(m_);
    chiusa_ = false;
}

std::size_t CodaFinestre::InAttesa() const
{
    std::lock_guard lock(m_);
    return coda_.size();
}

CodaFinestre& codaFinestre()
{
    static CodaFinestre coda;
    return coda;
}

} // namespace velkor
