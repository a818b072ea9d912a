/*
 * Stores callbacks in fixed arrays indexed by enum value and runs them on request. The registering
 * methods replace a slot under m_, and an empty function clears it; the asking ones copy the slot
 * under the same mutex, release it and call the copy. A callback can therefore register or ask
 * again without deadlocking on the non-recursive mutex.
 */
#include "app/famiglie_dispositivi.h"

#include <utility>

namespace velkor {

void FamiglieDispositivi::RegistraAttiva(FamigliaDispositivi f, std::function<bool()> attiva)
{
    const auto i = static_cast<std::size_t>(f);
    if (i >= attive_.size())
        return;
    std::lock_guard lock(m_);
    attive_[i] = std::move(attiva);
}

bool FamiglieDispositivi::Attiva(FamigliaDispositivi f) const
{
    const auto i = static_cast<std::size_t>(f);
    if (i >= attive_.size())
        return false;
    // The copy keeps the callable itself alive if its slot is replaced during the call; whatever
    // it captures by pointer must still outlive that call.
    std::function<bool()> a;
    {
        std::lock_guard lock(m_);
        a = attive_[i];
    }
    // Not registered: the family is not in the program yet, so nothing of
    // it can be fitted.
    return a && a();
}

void FamiglieDispositivi::RegistraFinestra(FinestraDispositivo f, std::function<void(QWidget*)> apri)
{
    const auto i = static_cast<std::size_t>(f);
    if (i >= finestre_.size())
        return;
    std::lock_guard lock(m_);
    finestre_[i] = std::move(apri);
}

void FamiglieDispositivi::RegistraFinestraGruppo(FinestraDispositivo f, int posto, std::function<void(QWidget*)> apri)
{
    const auto i = static_cast<std::size_t>(f);
    // posto is tested before the cast, since a negative one would turn into a huge index. A bad
    // pair is dropped without a word.
    if (i >= gruppi_.size() || posto < 0 || posto >= posto_finestra::kPosti)
        return;
    std::lock_guard lock(m_);
    gruppi_[i][static_cast<std::size_t>(posto)] = std::move(apri);
}

bool FamiglieDispositivi::ApriFinestra(FinestraDispositivo f, QWidget* parent) const
{
    const auto i = static_cast<std::size_t>(f);
    if (i >= finestre_.size())
        return false;
    std::function<void(QWidget*)> apri;
    std::array<std::function<void(QWidget*)>, posto_finestra::kPosti> gruppo;
    {
        std::lock_guard lock(m_);
        apri = finestre_[i];
        gruppo = gruppi_[i];
    }
    bool trovata = false;
    if (apri) {
        apri(parent);
        trovata = true;
    }
    // The group's windows, one after the other (each is modal).
    for (const auto& g : gruppo)
        if (g) {
            g(parent);
            trovata = true;
        }
    return trovata; // false: not in the program yet
}

} // namespace velkor
