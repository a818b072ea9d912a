#include "core/lavoro_corrente.h"

#include <stdexcept>

namespace velkor {

bool LavoroCorrente::AccodaPunto(const TPunti& p)
{
    JobReadLock hold(lock_);
    if (!work_)
        return false;
    return work_->LPunti.push_back(p);
}

std::shared_ptr<TWork> LavoroCorrente::Sostituisci(std::shared_ptr<TWork> nuovo)
{
    DrawPause pause(lock_);
    work_.swap(nuovo);
    return nuovo;
}

std::shared_ptr<TWork> LavoroCorrente::Work() const
{
    if (!lock_.HeldByMe())
        throw std::logic_error("LavoroCorrente::Work without the job lock");
    return work_;
}

} // namespace velkor
