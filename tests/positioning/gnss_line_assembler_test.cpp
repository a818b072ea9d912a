// labels: serial
// Bytes into lines on a channel: what reaches the parser and what does not.
#include "positioning/gnss_line_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/canali.h"

namespace velkor {
namespace {

class Recorder : public GnssLineSink {
public:
    GnssLineOutcome OnLine(TZRCanalCom& canal, std::string_view line) override
    {
        lines.emplace_back(line);
        canali.push_back(canal.Canale);
        return purgeOn.empty() || line.find(purgeOn) == std::string_view::npos ? GnssLineOutcome::Done
                                                                                : GnssLineOutcome::PurgeReceive;
    }
    std::vector<std::string> lines;
    std::vector<int> canali;
    std::string purgeOn;
};

std::vector<std::string> feed(const std::string& bytes)
{
    TZRCommConf conf;
    Recorder r;
    AssemblaBlocco(conf.GPS2, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, r);
    for (int c : r.canali)
        EXPECT_EQ(c, 2);
    return r.lines;
}

TEST(GnssLineAssembler, Rules)
{
    using V = std::vector<std::string>;
    const std::string gga = "$GPGGA,123519,4807.038,N*47";
    const std::string lungo300(300, 'x');
    struct Case {
        const char* name;
        std::string in;
        V out;
    };
    const std::vector<Case> cases = {
        {"CR LF ends a line; the empty line between is ignored", gga + "\r\n", {gga}},
        {"LF alone", gga + "\n", {gga}},
        {"two lines in one block", gga + "\r\n#HEADINGA,COM1;SOL\r\n", {gga, "#HEADINGA,COM1;SOL"}},
        {"a $ restarts the line", "$GPGSV,3,1" + gga + "\r\n", {gga}},
        {"shorter than 10 characters", "$GPGGA,1\r\n123456789\r\n", {}},
        {"exactly 10 characters", "<VERSION1\r\n0123456789\r\n", {"0123456789"}},
        {"301 characters pass", "$" + lungo300 + "\r\n", {"$" + lungo300}},
        {"302 characters are thrown away", "$" + lungo300 + "y\r\n", {}},
        {"after an overlong line the next one counts", "$" + lungo300 + "yzzz\r\n" + gga + "\r\n", {gga}},
        {"no line end yet", gga, {}},
        {"binary noise", std::string("\0\xff\x01", 3) + gga + "\r\n", {gga}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feed(c.in), c.out) << c.name;
}

TEST(GnssLineAssembler, APartialLineWaitsForTheNextBlock)
{
    TZRCommConf conf;
    Recorder r;
    const std::string a = "$GPRMC,1235", b = "19,A,4807.038\r\n";
    AssemblaBlocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(a.data()), a.size()}, r);
    EXPECT_TRUE(r.lines.empty());
    AssemblaBlocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}, r);
    EXPECT_EQ(r.lines, std::vector<std::string>{a + "19,A,4807.038"});
    EXPECT_EQ(conf.GPS1.IndexDatRic.load(), 0);
}

TEST(GnssLineAssembler, ThePurgeRequestOfAnyLineReachesTheReader)
{
    TZRCommConf conf;
    Recorder r;
    r.purgeOn = "BAD";
    const std::string ok = "$GPGGA,GOOD,LINE\r\n", bad = "$GPGGA,BAD,LINE!!\r\n";
    const std::string both = bad + ok;
    EXPECT_EQ(AssemblaBlocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(ok.data()), ok.size()}, r),
              GnssLineOutcome::Done);
    EXPECT_EQ(AssemblaBlocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(both.data()), both.size()}, r),
              GnssLineOutcome::PurgeReceive);
}

TEST(GnssLineAssembler, AStoredPositionOutOfRangeStartsAfresh)
{
    TZRCommConf conf;
    Recorder r;
    conf.GPS3.IndexDatRic.store(5000);
    const std::string gga = "$GPGGA,123519,4807.038\r\n";
    AssemblaBlocco(conf.GPS3, {reinterpret_cast<const std::uint8_t*>(gga.data()), gga.size()}, r);
    EXPECT_EQ(r.lines, std::vector<std::string>{"$GPGGA,123519,4807.038"});
}

} // namespace
} // namespace velkor

namespace velkor {
namespace {

TEST(GnssLineAssembler, AFeederWithItsOwnBufferLeavesTheChannelsAlone)
{
    TZRCommConf conf;
    Recorder r;
    const std::string mezza = "$GPGGA,REAL,HALF";
    AssemblaBlocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(mezza.data()), mezza.size()}, r);
    RigaInCostruzione replay;
    const std::string demo = "$GPRMC,DEMO,LINE\r\n";
    replay.Blocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(demo.data()), demo.size()}, r);
    const std::string resto = ",REST\r\n";
    AssemblaBlocco(conf.GPS1, {reinterpret_cast<const std::uint8_t*>(resto.data()), resto.size()}, r);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"$GPRMC,DEMO,LINE", "$GPGGA,REAL,HALF,REST"}));
    EXPECT_EQ(r.canali, (std::vector<int>{1, 1}));
}

} // namespace
} // namespace velkor
