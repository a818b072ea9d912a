// labels: nmea
//
// The NMEA log: a file per minute named after the local time, only the main
// receiver's lines and none during a demo replay, and a write that fails
// never stops the parser.

#include "positioning/log_nmea.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "positioning/nmea_parser.h"
#include "positioning/support/gnss_logs.h"
#include "positioning/support/grid_files.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

struct Orologio {
    MinutoLocale adesso{2026, 3, 5, 10, 4};
    OrologioLocale fn() { return [this] { return adesso; }; }
};

std::vector<std::string> fileIn(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(LogNmea, FileNames)
{
    EXPECT_EQ(LogNmea::NomeFile({2026, 3, 5, 10, 4}), "202603051004.LOG");
    EXPECT_EQ(LogNmea::NomeFile({2026, 12, 31, 23, 59}), "202612312359.LOG");
}

TEST(LogNmea, OneFilePerMinute)
{
    testing::TempDir tmp;
    Orologio o;
    LogNmea log(tmp.path() / "Tmp", o.fn(), 0);
    EXPECT_EQ(log.Cartella(), tmp.path() / "Tmp" / "NMEA_LOG");
    // 10:04:59, then 10:05:00.
    EXPECT_TRUE(log.FileLogNMEA("$GPGGA,100459,first", 1, false));
    EXPECT_TRUE(log.FileLogNMEA("$GPRMC,100459,second", 1, false));
    o.adesso.minuto = 5;
    EXPECT_TRUE(log.FileLogNMEA("$GPGGA,100500,third", 1, false));
    EXPECT_EQ(fileIn(log.Cartella()), (std::vector<std::string>{"202603051004.LOG", "202603051005.LOG"}));
    EXPECT_EQ(testing::leggiFile(log.Cartella() / "202603051004.LOG"),
              "$GPGGA,100459,first\r\n$GPRMC,100459,second\r\n");
    EXPECT_EQ(testing::leggiFile(log.Cartella() / "202603051005.LOG"), "$GPGGA,100500,third\r\n");
    // Back to a minute already written: appended, not replaced.
    o.adesso.minuto = 4;
    EXPECT_TRUE(log.FileLogNMEA("$GPGGA,late", 1, false));
    EXPECT_EQ(testing::leggiFile(log.Cartella() / "202603051004.LOG"),
              "$GPGGA,100459,first\r\n$GPRMC,100459,second\r\n$GPGGA,late\r\n");
}

TEST(LogNmea, NotDuringDemoNorForExtraAntennas)
{
    testing::TempDir tmp;
    Orologio o;
    LogNmea log(tmp.path(), o.fn(), 0);
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,demo", 1, true));
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,two", 2, false));
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,three", 3, false));
    EXPECT_FALSE(fs::exists(log.Cartella()));
}

TEST(LogNmea, NoNewFileWithoutFreeSpace)
{
    testing::TempDir tmp;
    Orologio o;
    LogNmea log(tmp.path(), o.fn(), std::numeric_limits<std::uintmax_t>::max());
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,x", 1, false));
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,y", 1, false));
    EXPECT_TRUE(fileIn(log.Cartella()).empty());
}

TEST(LogNmea, FailedWritesAreReportedNotThrown)
{
    testing::TempDir tmp;
    // The folder's place is taken by a file.
    std::ofstream(tmp.path() / "NMEA_LOG") << "not a folder";
    Orologio o;
    LogNmea log(tmp.path(), o.fn(), 0);
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,x", 1, false));
    EXPECT_FALSE(log.FileLogNMEA("$GPGGA,y", 1, false));
    // Once the way is clear, the next line is written.
    fs::remove(tmp.path() / "NMEA_LOG");
    EXPECT_TRUE(log.FileLogNMEA("$GPGGA,z", 1, false));
}

TEST(LogNmea, ThroughTheParser)
{
    testing::TempDir tmp;
    Orologio o;
    LogNmea log(tmp.path(), o.fn(), 0);
    std::atomic<bool> abilita{false};
    GnssState stato;
    TClassDatum datum;
    ContestoParser ctx;
    NmeaParserOpzioni op;
    op.Log = &log;
    op.AbilitaFileLogNMEA = &abilita;
    op.Hooks.Contesto = [&] { return ctx; };
    NmeaParser parser(stato, datum, op);
    TZRCommConf canali;

    const std::string buona = testing::conChecksum("$GPGGA,100000,4530.0,N,00900.0,E,1,08,0.9,1,M,1,M,,");
    parser.ElaboraRiga(canali.GPS1, buona);
    EXPECT_FALSE(fs::exists(log.Cartella())); // switched off
    abilita = true;
    parser.ElaboraRiga(canali.GPS1, buona);
    parser.ElaboraRiga(canali.GPS1, "$GPGGA,bad,line*00"); // every received line, good or not
    parser.ElaboraRiga(canali.GPS2, buona);
    ctx.DemoAttivo = 1;
    parser.ElaboraRiga(canali.GPS1, testing::conChecksum("$GPGGA,100001,4530.0,N,00900.0,E,1,08,0.9,1,M,1,M,,"));
    EXPECT_EQ(testing::leggiFile(log.Cartella() / "202603051004.LOG"), buona + "\r\n$GPGGA,bad,line*00\r\n");

    // A log that cannot be written leaves the parser working.
    ctx.DemoAttivo = 0;
    log.Chiudi();
    fs::remove_all(log.Cartella());
    std::ofstream(log.Cartella()) << "in the way";
    EXPECT_EQ(parser.ElaboraRiga(canali.GPS1,
                                 testing::conChecksum("$GPGGA,100002,4530.0,N,00900.0,E,4,08,0.9,1,M,1,M,,"))
                  .Esito,
              EsitoRiga::Posizione);
    EXPECT_EQ(stato.Copia().Strumento.Precisione.NavValid, 4);
}

} // namespace
} // namespace velkor
