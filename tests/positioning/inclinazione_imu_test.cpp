// labels: nmea mend
//
// The inertial sensor's inclination line carries no checksum, so its two
// angles are read strictly: a torn or out-of-range angle drops the line (and
// counts it) instead of reading as a level machine, and the tilt read before
// stays.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "positioning/datum.h"
#include "positioning/nmea_parser.h"
#include "core/canali.h"

namespace velkor {
namespace {

struct Imu : ::testing::Test {
    GnssState stato;
    TClassDatum datum;
    TZRCommConf canali;
    std::unique_ptr<NmeaParser> parser = std::make_unique<NmeaParser>(stato, datum);

    RisultatoRiga riga(std::string_view s) { return parser->ElaboraRiga(*canali.Canale(1), s); }
    TNovatelIncl inclinazione() const { return stato.Copia().InclinNov; }
};

TEST_F(Imu, WellFormedLinesGiveTheTilt)
{
    struct Caso {
        const char* riga;
        double avIn, later; // as stored: degrees / 90
    } const casi[] = {
        {"$&IMU,18.0,-9.0\\rest,of,line", 0.2, -0.1},
        {"$&IMU_45.0_90.0", 0.5, 1.0},
        {"$&IMU,-90,0.0,extra", -1.0, 0.0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga);
        const RisultatoRiga r = riga(c.riga);
        EXPECT_EQ(r.Esito, EsitoRiga::Gestita);
        EXPECT_EQ(r.Tipo, TipoRiga::IMU);
        const TNovatelIncl i = inclinazione();
        EXPECT_TRUE(i.Attivo && i.In_OkAvIn && i.In_OkLater);
        EXPECT_DOUBLE_EQ(i.In_InclAvIn, c.avIn);
        EXPECT_DOUBLE_EQ(i.In_InclLater, c.later);
    }
}

TEST_F(Imu, AMalformedLineIsDroppedAndCountedNeverReadAsZero)
{
    ASSERT_EQ(riga("$&IMU,18.0,-9.0").Esito, EsitoRiga::Gestita);
    const char* const rotte[] = {
        "$&IMU,1#.0,-9.0",   // a stray byte inside an angle
        "$&IMU,18.0,abc",    // no number
        "$&IMU,18.0,",       // an angle missing
        "$&IMU,,-9.0xx",     // both wrong
        "$&IMU,18.0,-9.0e1", // an exponent
        "$&IMU,180.0,-9.0",  // out of range
        "$&IMU;18.0;-9.0;",  // not a separator of this line
        "$&IMU,+18.0,-9.0",  // a sign the field does not take
    };
    std::uint64_t scartate = parser->RigheScartate();
    for (const char* r : rotte) {
        SCOPED_TRACE(r);
        const RisultatoRiga esito = riga(r);
        EXPECT_EQ(esito.Esito, EsitoRiga::CampoErrato);
        EXPECT_EQ(parser->RigheScartate(), ++scartate);
        const TNovatelIncl i = inclinazione();
        EXPECT_DOUBLE_EQ(i.In_InclAvIn, 0.2) << "the last good tilt stays";
        EXPECT_DOUBLE_EQ(i.In_InclLater, -0.1);
    }
}

} // namespace
} // namespace velkor
