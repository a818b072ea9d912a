// labels: projection
//
// The reference system dialog's logic: the lists it shows, what each choice
// stores in the settings, and the click when it closes.

#include "positioning/fin_sistema_di_riferimento.h"

#include "core/impostazioni.h"
#include "core/suoni.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velkor {
namespace {

ReferenceSettings stored(const Impostazioni& s)
{
    return ReferenceSettings{s.GPSSistema.load(), s.GPSFuso.load(), s.GPSZona.load()};
}

void store(Impostazioni& s, ReferenceSettings r)
{
    s.GPSSistema = r.GPSSistema;
    s.GPSFuso = r.GPSFuso;
    s.GPSZona = r.GPSZona;
}

TEST(FinSistemaDiRiferimento, Lists)
{
    Impostazioni s;
    EXPECT_EQ(TFinSistemaDiRiferimento::VociSistema(), (std::vector<std::string>{"UTM", "Stereo 70", "Pulkovo"}));

    TFinSistemaDiRiferimento utm(s);
    const std::vector<std::string> zone = utm.VociZona();
    ASSERT_EQ(zone.size(), 61u);
    EXPECT_EQ(zone.front(), "AUTO");
    EXPECT_EQ(zone[1], "1");
    EXPECT_EQ(zone[33], "33");
    EXPECT_EQ(zone.back(), "60");
    EXPECT_TRUE(utm.fusoVisibile());

    store(s, {SistemaPulkovo, 0, 0});
    TFinSistemaDiRiferimento pulkovo(s);
    EXPECT_EQ(pulkovo.VociZona(), (std::vector<std::string>{"Romania"}));
    EXPECT_FALSE(pulkovo.fusoVisibile());
    EXPECT_EQ(pulkovo.IndiceSistema(), SistemaPulkovo);
    EXPECT_EQ(pulkovo.TestoZona(), "Romania");
}

TEST(FinSistemaDiRiferimento, StoredZoneIsShownAndAutoStoresZero)
{
    Impostazioni s;
    store(s, {SistemaUTM, 33, 0});
    TFinSistemaDiRiferimento fin(s);
    EXPECT_EQ(fin.IndiceSistema(), SistemaUTM);
    EXPECT_EQ(fin.IndiceZona(), 33);
    EXPECT_EQ(fin.TestoZona(), "33");

    ASSERT_TRUE(fin.ScegliZona(0));
    EXPECT_EQ(fin.TestoZona(), "AUTO");
    EXPECT_EQ(stored(s), (ReferenceSettings{SistemaUTM, 0, 0}));

    ASSERT_TRUE(fin.ScegliZona(60));
    EXPECT_EQ(stored(s).GPSFuso, 60);
}

struct SwitchCase {
    const char* what;
    ReferenceSettings before;
    int sistema;
    ReferenceSettings after;
};

TEST(FinSistemaDiRiferimento, SwitchingSystemResetsTheZoneOfTheNewKind)
{
    const std::vector<SwitchCase> cases = {
        {"Stereo 70 back to UTM: automatic zone", {SistemaStereo70, 33, 0}, SistemaUTM, {SistemaUTM, 0, 0}},
        {"UTM to Stereo 70: Romania, the UTM zone kept", {SistemaUTM, 33, 0}, SistemaStereo70,
         {SistemaStereo70, 33, 0}},
        {"UTM to Pulkovo", {SistemaUTM, 0, 0}, SistemaPulkovo, {SistemaPulkovo, 0, 0}},
        {"UTM again: zone back to automatic", {SistemaUTM, 12, 0}, SistemaUTM, {SistemaUTM, 0, 0}},
        // A hand-edited Zona for Stereo 70 shows as Romania and is mended.
        {"Stereo 70 to Pulkovo with a stray Zona", {SistemaStereo70, 0, 4}, SistemaPulkovo,
         {SistemaPulkovo, 0, 0}},
    };
    for (const SwitchCase& c : cases) {
        Impostazioni s;
        store(s, c.before);
        TFinSistemaDiRiferimento fin(s);
        ASSERT_TRUE(fin.ScegliSistema(c.sistema)) << c.what;
        EXPECT_EQ(stored(s), c.after) << c.what;
        EXPECT_EQ(fin.riferimento(), c.after) << c.what;
        EXPECT_EQ(TClassDatum::validateReference(stored(s)), DatumStatus::Ok) << c.what;
        EXPECT_EQ(fin.VociZona().size(), c.sistema == SistemaUTM ? 61u : 1u) << c.what;
        EXPECT_EQ(fin.IndiceZona(), 0) << c.what;
    }
}

TEST(FinSistemaDiRiferimento, ChoicesOutsideTheListsChangeNothing)
{
    Impostazioni s;
    store(s, {SistemaStereo70, 0, 0});
    TFinSistemaDiRiferimento fin(s);
    EXPECT_FALSE(fin.ScegliSistema(3));
    EXPECT_FALSE(fin.ScegliSistema(-1));
    EXPECT_FALSE(fin.ScegliZona(1));  // only "Romania"
    EXPECT_FALSE(fin.ScegliZona(-1));
    EXPECT_EQ(stored(s), (ReferenceSettings{SistemaStereo70, 0, 0}));

    ASSERT_TRUE(fin.ScegliSistema(SistemaUTM));
    EXPECT_FALSE(fin.ScegliZona(61));
    EXPECT_EQ(stored(s), (ReferenceSettings{SistemaUTM, 0, 0}));
}

TEST(FinSistemaDiRiferimento, UnlistedStoredValuesShowTheFirstEntryAndStayUntilChosen)
{
    Impostazioni s;
    store(s, {7, 75, 3});
    TFinSistemaDiRiferimento fin(s);
    EXPECT_EQ(fin.IndiceSistema(), SistemaUTM);
    EXPECT_EQ(fin.TestoZona(), "AUTO");
    EXPECT_EQ(stored(s), (ReferenceSettings{7, 75, 3}));

    ASSERT_TRUE(fin.ScegliZona(5));
    EXPECT_EQ(stored(s), (ReferenceSettings{SistemaUTM, 5, 0}));
}

TEST(FinSistemaDiRiferimento, DatumFollowsTheChoice)
{
    Impostazioni s;
    TClassDatum datum;
    TFinSistemaDiRiferimento fin(s, &datum);
    ASSERT_TRUE(fin.ScegliZona(34));
    EXPECT_EQ(datum.reference(), (ReferenceSettings{SistemaUTM, 34, 0}));
    ASSERT_TRUE(fin.ScegliSistema(SistemaStereo70));
    EXPECT_EQ(datum.reference(), (ReferenceSettings{SistemaStereo70, 34, 0}));
}

TEST(FinSistemaDiRiferimento, CloseClicks)
{
    auto sink = std::make_shared<RecordingSoundSink>();
    installaSuoni(std::filesystem::path(VELKOR_SOURCE_DIR) / "data", sink);
    Impostazioni s;
    TFinSistemaDiRiferimento fin(s);
    fin.ScegliSistema(SistemaPulkovo);
    EXPECT_TRUE(sink->played().empty());
    fin.Chiudi();
    const auto played = sink->played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].code, 101);
    installaSuoni({}, nullptr);
}

} // namespace
} // namespace velkor
