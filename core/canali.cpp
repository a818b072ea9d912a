/*
 * Implements the locked first-in, first-out command queue, the guarded last-sentence text, the
 * channel lookup and the filling and freeing of a port slot.
 */
#include "core/canali.h"

namespace velkor {

void CodaComandi::Accoda(std::string riga)
{
    std::lock_guard lock(m_);
    righe_.push_back(std::move(riga));
}

// Emptiness test and removal share one lock, so callers need no prior Conta, whose answer could
// already be out of date.
std::optional<std::string> CodaComandi::Preleva()
{
    std::lock_guard lock(m_);
    if (righe_.empty())
        return std::nullopt;
    std::string r = std::move(righe_.front());
    righe_.pop_front();
    return r;
}

void CodaComandi::Svuota()
{
    std::lock_guard lock(m_);
    righe_.clear();
}

std::size_t CodaComandi::Conta() const
{
    std::lock_guard lock(m_);
    return righe_.size();
}

std::vector<std::string> CodaComandi::Righe() const
{
    std::lock_guard lock(m_);
    return {righe_.begin(), righe_.end()};
}

std::string TZRCanalCom::NMEA_LastMsg() const
{
    std::lock_guard lock(lastMsgMutex_);
    return lastMsg_;
}

void TZRCanalCom::SetNMEA_LastMsg(std::string tipo)
{
    std::lock_guard lock(lastMsgMutex_);
    lastMsg_ = std::move(tipo);
}

TZRCanalCom* TZRCommConf::Canale(int numero)
{
    switch (numero) {
    case 1:
        return &GPS1;
    case 2:
        return &GPS2;
    case 3:
        return &GPS3;
    default:
        return nullptr;
    }
}

// Only overwrites the record; an open descriptor in Handle is not closed here.
void TZRCommDisp::Reset()
{
    Nome.clear();
    Processi.clear();
    Velocita = 0;
    Utilizzo = 0;
    Handle = -1;
}

// Taking nome by value keeps it intact through Reset, even if the caller passes this slot's own
// Nome.
void TZRCommDisp::Assign(std::string nome, std::int32_t velocita, int handle)
{
    Reset();
    Nome = std::move(nome);
    Velocita = velocita;
    Handle = handle;
    Utilizzo = 1;
}

} // namespace velkor
