/*
 * Swaps, extends and hands out the shared job under the job lock; a change signals the drawing
 * only after the hold has ended.
 */
#include "core/lavoro_corrente.h"

#include <stdexcept>

#include "core/segnale_cambio.h"

namespace velkor {

bool LavoroCorrente::AccodaPunto(const TPunti& p)
{
    bool fatto = false;
    {
        JobReadLock hold(lock_);
        if (!work_)
            return false;
        fatto = work_->LPunti.push_back(p);
    }
    segnaleDisegno().Notifica();
    return fatto;
}

std::shared_ptr<TWork> LavoroCorrente::Sostituisci(std::shared_ptr<TWork> nuovo)
{
    {
        DrawPause pause(lock_);
        // After the swap `nuovo` holds the previous job, so the return below passes that ownership
        // to the caller.
        work_.swap(nuovo);
    }
    segnaleDisegno().Notifica();
    return nuovo;
}

std::shared_ptr<TWork> LavoroCorrente::Work() const
{
    if (!lock_.HeldByMe())
        throw std::logic_error("LavoroCorrente::Work without the job lock");
    return work_;
}

} // namespace velkor
