// The pile-planting switches by edition, settings and the pile driver's
// board thread.
// labels: hook

#include "core/interruttori_pianta_pali.h"

#include <gtest/gtest.h>

#include "core/impostazioni.h"
#include "core/servizi_dispositivi.h"

namespace velkor {
namespace {

// The first three results have three states: 1 is on, -1 is off and 0 means that the switch does
// not apply at the moment.
TEST(InterruttoriPiantaPali, Table)
{
    struct Caso {
        const char* nome;
        StatoPiantaPali s;
        int passate, testata, quota;
        std::int32_t campi;
        double dist;
    };
    // The distance is always 7.5 on input, so a result of 0.0 shows that the function suppressed
    // it.
    auto stato = [](int edizione, bool passate, bool testata, bool quota, int campi, bool thread = false,
                    bool viti = false) {
        StatoPiantaPali s;
        s.VKModalita = edizione;
        s.Passate = passate;
        s.Testata = testata;
        s.QuotaPali = quota;
        s.NumCampi = campi;
        s.DistCampi = 7.5;
        s.ThreadAttivo = thread;
        s.ModPiantaViti = viti;
        return s;
    };
    // A distance needs at least two fields: with one or none it is 0. Head lines switch off the
    // pile height and the fields but not the passes. A running board thread turns passes to 0 even
    // when they are set; the screw model also turns the height to 0, but only while that thread
    // runs, as the last two rows show.
    const Caso casi[] = {
        {"edition 8: all off", stato(8, true, true, true, 3), 0, 0, 0, 0, 0.0},
        {"all on", stato(6, true, false, true, 3), 1, -1, 1, 3, 7.5},
        {"all off", stato(6, false, false, false, 3), -1, -1, -1, 3, 7.5},
        {"head lines on", stato(6, true, true, true, 3), 1, 1, 0, 0, 0.0},
        {"one field", stato(6, true, false, true, 1), 1, -1, 1, 1, 0.0},
        {"no field", stato(6, true, false, true, 0), 1, -1, 1, 0, 0.0},
        {"board thread runs", stato(6, true, false, true, 2, true), 0, -1, 1, 2, 7.5},
        {"screw planting", stato(6, true, false, true, 2, true, true), 0, -1, 0, 2, 7.5},
        {"screw model, thread off", stato(6, true, false, true, 2, false, true), 1, -1, 1, 2, 7.5},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(VKPiantaPaliPassate(c.s), c.passate) << c.nome;
        EXPECT_EQ(VKPiantaPaliTestata(c.s), c.testata) << c.nome;
        EXPECT_EQ(VKPiantaPaliQuotaPali(c.s), c.quota) << c.nome;
        EXPECT_EQ(VKPiantaPaliNumCampi(c.s), c.campi) << c.nome;
        EXPECT_DOUBLE_EQ(VKPiantaPaliDistCampi(c.s), c.dist) << c.nome;
    }
}

TEST(InterruttoriPiantaPali, ReadFromSettingsAndThePileDriver)
{
    struct PiantaPali final : TPiantaPaliGen {
        bool ThreadAttivo() const override { return attivo; }
        void AttivaThread() override {}
        void DisattThread() override {}
        bool ModPiantaViti() const override { return true; }
        bool attivo = false;
    };
    Impostazioni imp;
    imp.Passate_ABPPali.store(true);
    imp.QuotaPali_ABPPali.store(true);
    imp.NumCampi_ABPPali.store(2);
    imp.DistCampi_ABPPali.store(4.0);
    PiantaPali pp;
    // The result is a snapshot: changing attivo later does not alter it, so it is built again
    // below.
    StatoPiantaPali s = StatoPiantaPaliDa(imp, 6, &pp);
    EXPECT_EQ(VKPiantaPaliPassate(s), 1);
    EXPECT_EQ(VKPiantaPaliQuotaPali(s), 1);
    EXPECT_DOUBLE_EQ(VKPiantaPaliDistCampi(s), 4.0);
    pp.attivo = true;
    s = StatoPiantaPaliDa(imp, 6, &pp);
    // The settings are unchanged, so both switches drop to 0 purely because the thread now runs on
    // a screw model.
    EXPECT_EQ(VKPiantaPaliPassate(s), 0);
    EXPECT_EQ(VKPiantaPaliQuotaPali(s), 0);
    // Without a driver the thread counts as stopped, so the passes are on again although attivo is
    // still true.
    EXPECT_EQ(VKPiantaPaliPassate(StatoPiantaPaliDa(imp, 6, nullptr)), 1);
}

} // namespace
} // namespace velkor
