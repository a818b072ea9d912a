#include "positioning/correzioni_ntrip.h"

#include <algorithm>

namespace velkor {

CodaCorrezioni::CodaCorrezioni(std::size_t capacita) : buf_(std::max<std::size_t>(capacita, 1)) {}

void CodaCorrezioni::Aggiungi(std::span<const std::uint8_t> dati)
{
    std::lock_guard lock(m_);
    const std::size_t cap = buf_.size();
    // A block larger than the whole queue keeps its newest bytes.
    if (dati.size() > cap) {
        persi_ += conta_ + (dati.size() - cap);
        dati = dati.subspan(dati.size() - cap);
        testa_ = 0;
        conta_ = 0;
    }
    for (std::uint8_t b : dati) {
        if (conta_ == cap) {
            testa_ = (testa_ + 1) % cap;
            --conta_;
            ++persi_;
        }
        buf_[(testa_ + conta_) % cap] = b;
        ++conta_;
    }
}

std::size_t CodaCorrezioni::Preleva(std::span<std::uint8_t> dest)
{
    std::lock_guard lock(m_);
    const std::size_t n = std::min(dest.size(), conta_);
    for (std::size_t i = 0; i < n; ++i)
        dest[i] = buf_[(testa_ + i) % buf_.size()];
    testa_ = (testa_ + n) % buf_.size();
    conta_ -= n;
    return n;
}

std::size_t CodaCorrezioni::Conta() const
{
    std::lock_guard lock(m_);
    return conta_;
}

void CodaCorrezioni::Svuota()
{
    std::lock_guard lock(m_);
    testa_ = 0;
    conta_ = 0;
}

std::size_t CodaCorrezioni::Persi() const
{
    std::lock_guard lock(m_);
    return persi_;
}

CodaCorrezioni* CorrezioniNtrip::Coda(int canale)
{
    if (canale < 1 || canale > 3)
        return nullptr;
    return &code_[static_cast<std::size_t>(canale - 1)];
}

void CorrezioniNtrip::Distribuisci(std::span<const std::uint8_t> blocco, bool gps2, bool gps3)
{
    if (blocco.empty())
        return;
    code_[0].Aggiungi(blocco);
    if (gps2)
        code_[1].Aggiungi(blocco);
    if (gps3)
        code_[2].Aggiungi(blocco);
}

} // namespace velkor
