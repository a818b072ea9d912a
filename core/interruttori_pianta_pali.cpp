/*
 * Turns the pile-planting settings into switches the rest of the program can ask.
 * StatoPiantaPaliDa gathers settings, edition and board state into one plain structure, and the
 * other functions compute only from that, so answers drawn from one structure agree with each
 * other. Some switches build on others, with the head lines overruling pile heights and fields.
 */
#include "core/interruttori_pianta_pali.h"

#include "core/impostazioni.h"
#include "core/servizi_dispositivi.h"

namespace velkor {
namespace {

constexpr int kEdizioneSenzaFile = 8;

int treStati(bool acceso) { return acceso ? 1 : -1; }

} // namespace

StatoPiantaPali StatoPiantaPaliDa(const Impostazioni& settings, int VKModalita, const TPiantaPaliGen* piantaPali)
{
    StatoPiantaPali s;
    s.VKModalita = VKModalita;
    s.Passate = settings.Passate_ABPPali.load();
    s.Testata = settings.ABTestata_ABPPali.load();
    s.QuotaPali = settings.QuotaPali_ABPPali.load();
    s.NumCampi = settings.NumCampi_ABPPali.load();
    s.DistCampi = settings.DistCampi_ABPPali.load();
    if (piantaPali != nullptr && piantaPali->ThreadAttivo()) {
        s.ThreadAttivo = true;
        s.ModPiantaViti = piantaPali->ModPiantaViti();
    }
    return s;
}

int VKPiantaPaliPassate(const StatoPiantaPali& s)
{
    if (s.VKModalita == kEdizioneSenzaFile || s.ThreadAttivo)
        return 0;
    return treStati(s.Passate);
}

int VKPiantaPaliTestata(const StatoPiantaPali& s)
{
    if (s.VKModalita == kEdizioneSenzaFile)
        return 0;
    return treStati(s.Testata);
}

int VKPiantaPaliQuotaPali(const StatoPiantaPali& s)
{
    // Compares with 1 because -1 (off) is also non-zero: with Testata false the answer follows
    // QuotaPali.
    if (s.VKModalita == kEdizioneSenzaFile || VKPiantaPaliTestata(s) == 1 || (s.ThreadAttivo && s.ModPiantaViti))
        return 0;
    return treStati(s.QuotaPali);
}

std::int32_t VKPiantaPaliNumCampi(const StatoPiantaPali& s)
{
    if (s.VKModalita == kEdizioneSenzaFile || VKPiantaPaliTestata(s) == 1)
        return 0;
    return s.NumCampi;
}

double VKPiantaPaliDistCampi(const StatoPiantaPali& s)
{
    // With three fields the stored distance is returned; with head lines on the count is 0, so the
    // distance is 0 too.
    return VKPiantaPaliNumCampi(s) > 1 ? s.DistCampi : 0.0;
}

} // namespace velkor
