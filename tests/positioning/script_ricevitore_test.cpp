// labels: serial
// The receiver set-up scripts as golden command lists, and the checksum
// helpers of the device protocols.
#include "positioning/script_ricevitore.h"

#include <gtest/gtest.h>

#include "positioning/checksum_dispositivi.h"

namespace velkor {
namespace {

using Lines = std::vector<std::string>;

// Pins down the exact command lists sent to set up GNSS receivers, and the checksum and byte
// helpers used by device protocols. A test describes an installation by the few fields that differ
// from the defaults, ingresso turns it into the script input, and the resulting lines are compared
// with a list written out here. Order and repetition count, because the lists are compared as
// whole vectors except where a test looks for single lines. The shared line blocks are joined with
// the local operator+, so a change to one block changes the expectation of every case that uses
// it.
struct Impianto {
    const char* model = "";
    const char* modello = "";
    int frequenza = 1;
    const char* receiver = "";
    int tipoSBAS = 0;
    bool useGPNTR = false;
    bool sendBaseCfg = false;
    int radioSpeed = 9600;
    bool disabilitaBase = false;
    bool ntrip = false;
    bool extended = false;
    int modalita = 0;
    bool align = false;
};

// Fields of IngressoScript not assigned here keep their own defaults, so a new input that
// influences a script needs a field in Impianto and a line here before a case can vary it.
IngressoScript ingresso(const Impianto& s)
{
    IngressoScript in;
    in.Ricevitore = RicevitoreCorrente::Da(s.model, s.frequenza, s.modello, "");
    in.Opzioni.Receiver = s.receiver;
    in.Opzioni.TipoSBAS = s.tipoSBAS;
    in.Opzioni.UseGPNTR = s.useGPNTR;
    in.Opzioni.SendBaseCfg = s.sendBaseCfg;
    in.Opzioni.RadioSpeed = s.radioSpeed;
    in.DisabilitaBase = s.disabilitaBase;
    in.NtripAbilitato = s.ntrip;
    in.VKExtendedMode = s.extended;
    in.VKModalita = s.modalita;
    in.AlignNovAttivo = s.align;
    return in;
}

// Must stay above kPsrLogs, which copies it during start-up: objects at namespace scope in one
// source file are initialised in the order they are written.
const Lines kNmeaLogs = {"LOG GPGGA ONTIME 1", "LOG GPGSA ONTIME 1", "LOG GPGSV ONTIME 5", "LOG GPGST ONTIME 2",
                         "LOG GPRMC ONTIME 1"};

// Takes the left list by value, so a chain of + extends a copy and leaves the shared constants
// alone. The right side has to be written as Lines{...}, since a bare braced list cannot be an
// operand.
Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The defaults describe a script that reports no model and sets neither flag. A modello of nullopt
// is not the same as an empty one: the RTK case with an empty receiver expects an engaged, empty
// string.
struct Golden {
    const char* name;
    Impianto setup;
    Lines righe;
    std::optional<std::string> modello = std::nullopt;
    bool azzera = false;
    bool confRicev = false;
};

// Expected from the RTK2 script for an empty receiver and for OEMV1. With UB the block is absent,
// which the base forwarding test checks through "UNLOGALL USB1".
const Lines kRtk2NotHighHead = {"UNLOGALL USB1", "UNLOGALL USB2", "UNLOGALL USB3", "SBASCONTROL ENABLE AUTO",
                                "UNASSIGNALL", "SETIONOTYPE AUTO", "UNDULATION EGM96", "PDPFILTER DISABLE"};
const Lines kPsrLogs = kNmeaLogs + Lines{"LOG PSRDOP"};
// Follows kPsrLogs where the script also sends the NovAtel settings; the MB2, UB and SSII cases
// therefore go without it.
const Lines kSettingsLogs = {"LOG SETIONOTYPE", "LOG PDPFILTER", "LOG PDPMODE"};

// Drives the choice of script from the model text, the receiver and the switches. Several cases
// are neighbours that differ in one respect, so that a failure points to the condition behind it:
// without RTK the dual NovAtel logs go to COM2, with RTK to COM1, and disabling the base under
// NTRIP removes the two COM2 set-up lines.
TEST(ScriptRicevitore, MainChannelGoldenLists)
{
    // Some lists are built by running more than one script. RTK with an empty receiver gets the
    // single script and then RTK2, each opening and closing with LOG VERSION, so that line occurs
    // four times. RTK DOUBLE with UB gets RTK2 followed by the four heading lines. In the SINGLE
    // case with extended and modalita 7, "PDPFILTER DISABLE" replaces the filter, glide and
    // ionosphere lines, "LOG PASSTOPASSMODE" is added, and confRicev is expected. The ComNav C
    // case carries its frequenza of 10 into both SET lines.
    const std::vector<Golden> cases = {
        {"dual-antenna NovAtel without RTK",
         {.model = "D NOVATEL DOUBLE"},
         {"UNLOGALL", "SEND COM1 \"ALIGNAUTOMATION ENABLE COM1 230400\"", "COM COM1 230400",
          "SBASCONTROL ENABLE EGNOS", "PDPFILTER ENABLE", "NMEATALKER GP", "LOG COM2 HEADINGA ONCHANGED",
          "LOG COM2 GPGGA ONTIME 1", "LOG COM2 GPGSA ONTIME 1", "LOG COM2 GPGSV ONTIME 5", "LOG COM2 GPGST ONTIME 1",
          "LOG COM2 GPRMC ONTIME 1"}},
        {"dual-antenna NovAtel RTK",
         {.model = "D NOVATEL DOUBLE RTK"},
         {"UNLOGALL", "COM COM2 9600", "INTERFACEMODE COM2 AUTO AUTO OFF", "SBASCONTROL ENABLE EGNOS",
          "PDPFILTER ENABLE", "NMEATALKER GP", "LOG COM1 REFSTATIONA ONTIME 1", "LOG COM1 GPGGA ONTIME 1",
          "LOG COM1 GPGSA ONTIME 1", "LOG COM1 GPGSV ONTIME 5", "LOG COM1 GPGST ONTIME 1", "LOG COM1 GPRMC ONTIME 1",
          "LOG COM1 HEADINGA ONCHANGED"}},
        {"dual-antenna NovAtel RTK, base off under NTRIP",
         {.model = "D NOVATEL DOUBLE RTK", .disabilitaBase = true, .ntrip = true},
         {"UNLOGALL", "SBASCONTROL ENABLE EGNOS", "PDPFILTER ENABLE", "NMEATALKER GP",
          "LOG COM1 REFSTATIONA ONTIME 1", "LOG COM1 GPGGA ONTIME 1", "LOG COM1 GPGSA ONTIME 1",
          "LOG COM1 GPGSV ONTIME 5", "LOG COM1 GPGST ONTIME 1", "LOG COM1 GPRMC ONTIME 1",
          "LOG COM1 HEADINGA ONCHANGED"}},
        {"Unicore RTK dual",
         {.model = "M UNICORE RTK DOUBLE"},
         Lines{"UNLOGALL", "LOG VERSION", "MODE ROVER", "COM COM2 115200"} + kNmeaLogs +
             Lines{"LOG REFSTATIONA ONTIME 5", "LOG HEADINGA ONTIME 1"}},
        {"Unicore, base disabled but NTRIP off: the base lines stay",
         {.model = "M UNICORE", .disabilitaBase = true},
         Lines{"UNLOGALL", "LOG VERSION", "MODE ROVER", "COM COM2 115200"} + kNmeaLogs +
             Lines{"LOG REFSTATIONA ONTIME 5"}},
        {"ComNav C with GPNTR",
         {.model = "C COMNAV RTK", .frequenza = 10, .useGPNTR = true},
         Lines{"UNLOGALL", "LOG VERSION", "INTERFACEMODE COM2 AUTO AUTO ON", "COM COM2 9600", "SET PVTFREQ 10",
               "SET RTKFREQ 10"} +
             kNmeaLogs + Lines{"LOG GPNTR ONTIME 5"}},
        {"ComNav B dual",
         {.model = "B COMNAV DOUBLE"},
         Lines{"UNLOGALL", "LOG VERSION", "INTERFACEMODE COM2 AUTO AUTO ON", "COM COM2 9600", "SET SMOOTHEDPVT ON"} +
             kNmeaLogs + Lines{"LOG REFSTATIONA ONTIME 5", "LOG HEADINGA ONTIME 1"}},
        {"single antenna, receiver not known yet",
         {.model = "SINGLE", .receiver = "COM"},
         Lines{"LOG VERSION", "NMEATALKER AUTO", "UNDULATION EGM96", "SBASCONTROL DISABLE AUTO 0 NONE",
               "PDPFILTER ENABLE", "PDPMODE GLIDE AUTO", "GL1DEINITIALIZATIONPERIOD 600", "SETIONOTYPE AUTO"} +
             kPsrLogs + kSettingsLogs + Lines{"LOG VERSION"},
         std::nullopt, true},
        {"single antenna in the drawing mode, SBAS, extended, alignment",
         {.model = "SINGLE", .receiver = "COM", .tipoSBAS = 1, .extended = true, .modalita = 7, .align = true},
         Lines{"LOG VERSION", "NMEATALKER AUTO", "UNDULATION EGM96", "SBASCONTROL ENABLE AUTO", "PDPFILTER DISABLE"} +
             kPsrLogs + kSettingsLogs + Lines{"LOG PASSTOPASSMODE", "LOG VERSION"},
         std::nullopt, true, true},
        {"single antenna MB2",
         {.model = "SINGLE", .receiver = "MB2", .extended = true},
         Lines{"LOG VERSION", "NMEATALKER AUTO", "UNDULATION EGM96"} + kPsrLogs + Lines{"LOG VERSION"}, "MB2", true},
        {"single antenna u-blox",
         {.model = "SINGLE", .receiver = "PUBX"},
         {"$PUBX,40,GGA,1,1,1,1", "$PUBX,40,GSA,1,1,1,1", "$PUBX,40,GSV,1,1,1,1", "$PUBX,40,GLL,1,1,1,1",
          "$PUBX,40,GST,1,1,1,1", "$PUBX,40,RMC,1,1,1,1", "$PUBX,40,VTG,1,1,1,1"},
         std::nullopt, true},
        {"single-antenna RTK, empty receiver: the single and the RTK2 scripts in turn",
         {.model = "RTK", .receiver = ""},
         Lines{"LOG VERSION", "NMEATALKER AUTO", "UNDULATION EGM96", "SBASCONTROL DISABLE AUTO 0 NONE",
               "PDPMODE RELATIVE AUTO", "ECUTOFF 10", "GLOECUTOFF 10"} +
             kPsrLogs + kSettingsLogs + Lines{"LOG VERSION"} +
             Lines{"LOG VERSION", "COM COM2 9600", "INTERFACEMODE COM2 AUTO NOVATEL OFF", "RTKTIMEOUT 60",
                   "RTKDYNAMICS AUTO"} +
             kRtk2NotHighHead + Lines{"NMEATALKER AUTO"} + kPsrLogs + kSettingsLogs +
             Lines{"LOG BSLNXYZA ONCHANGED", "LOG VERSION"},
         "", true},
        {"dual-antenna RTK of the second family: RTK2 then the heading set-up",
         {.model = "RTK DOUBLE", .receiver = "UB", .sendBaseCfg = true},
         Lines{"LOG VERSION", "COM COM2 9600", "INTERFACEMODE COM2 AUTOMATIC AUTOMATIC OFF", "NMEATALKER AUTO"} +
             kPsrLogs +
             Lines{"LOG REFSTATIONA ONTIME 5", "LOG VERSION", "INTERFACEMODE COM2 AUTOMATIC AUTOMATIC OFF",
                   "HEADINGMODE FIXLENGTH", "LOG HEADINGA ONCHANGED", "LOG HEADINGA ONTIME 1"},
         "UB", true},
        {"third family: the single script without NovAtel settings, then the PMCAG line three times",
         {.model = "SINGLE", .modello = "SSII 1-2-3", .receiver = "COM"},
         Lines{"LOG VERSION", "NMEATALKER AUTO", "UNDULATION EGM96"} + kPsrLogs +
             Lines{"LOG VERSION", "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001",
                   "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001",
                   "$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001"},
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The checks below sit on the same source lines for all cases, so the name is what tells a
        // failing one apart.
        SCOPED_TRACE(c.name);
        const auto r = ScriptCanalePrincipale(ingresso(c.setup));
        EXPECT_EQ(r.Righe, c.righe);
        // Compares optionals: a missing model does not match an empty one.
        EXPECT_EQ(r.Modello, c.modello);
        EXPECT_EQ(r.AzzeraFreqLatenza, c.azzera);
        EXPECT_EQ(r.ConfRicev, c.confRicev);
    }
}

TEST(ScriptRicevitore, Rtk2BaseForwarding)
{
    // Commands meant for the base are wrapped in SEND COM2 "...". The SLEEP_PORT# entries travel
    // in the same list, so their place between the commands is checked too. The 19200 in the last
    // line comes from radioSpeed.
    const Lines forwardRtca = {"SEND COM2 \"INTERFACEMODE COM2 NOVATEL RTCA OFF\"",
                               "SEND COM2 \"POSAVE\"",
                               "SLEEP_PORT#1000",
                               "SLEEP_PORT#300",
                               "SEND COM2 \"SBASCONTROL ENABLE AUTO\"",
                               "SEND COM2 \"LOG COM2 RTCAOBS2 ONTIME 1\"",
                               "SEND COM2 \"LOG COM2 RTCAREF ONTIME 10\"",
                               "SEND COM2 \"UNASSIGNALL\"",
                               "SEND COM2 \"COM COM2 19200 N 8 1 N OFF\""};
    // Designated initialisers must follow the order of the fields in Impianto; those left out keep
    // their defaults.
    const Impianto oemv1{.model = "RTK", .receiver = "OEMV1", .sendBaseCfg = true, .radioSpeed = 19200, .extended = true};
    RisultatoScript r;
    VKImpostaNovatelOEMVRTK2(ingresso(oemv1), "RTK2", r);
    // The forwarded block stands between the receiver's own COM2 set-up and its remaining
    // settings. COM2 of the receiver itself stays at 9600 although radioSpeed is 19200, and "LOG
    // PASSTOPASSMODE" is there because extended is set.
    const Lines atteso = Lines{"LOG VERSION", "COM COM2 9600", "INTERFACEMODE COM2 RTCA NOVATEL OFF"} + forwardRtca +
                         kRtk2NotHighHead + Lines{"NMEATALKER AUTO"} + kPsrLogs + kSettingsLogs +
                         Lines{"SLEEP_PORT#300", "LOG PASSTOPASSMODE", "LOG BSLNXYZA ONCHANGED", "LOG VERSION"};
    EXPECT_EQ(r.Righe, atteso);
    EXPECT_EQ(r.Modello, "OEMV1");

    // RTCM 3 variant.
    RisultatoScript r20;
    // The script function is called directly, so no model is needed; "RTK20" as the variant
    // selects RTCM messages for the base in place of RTCA.
    VKImpostaNovatelOEMVRTK2(ingresso({.receiver = "OEM6", .sendBaseCfg = true}), "RTK20", r20);
    // Only the lines that distinguish this variant are looked up, so neither their order nor the
    // rest of the list is fixed here.
    const Lines atteso20 = {"SEND COM2 \"INTERFACEMODE COM2 NOVATEL RTCMV3 OFF\"",
                            "SEND COM2 \"LOG COM2 RTCM1002 ONTIME 1\"", "SEND COM2 \"LOG COM2 RTCM1005 ONTIME 10\""};
    for (const auto& l : atteso20)
        EXPECT_NE(std::find(r20.Righe.begin(), r20.Righe.end(), l), r20.Righe.end()) << l;
    EXPECT_NE(std::find(r20.Righe.begin(), r20.Righe.end(), "INTERFACEMODE COM2 AUTO NOVATEL OFF"), r20.Righe.end());

    // Base disabled under NTRIP: nothing for COM2 and nothing for the base.
    RisultatoScript nb;
    // The copy still has sendBaseCfg set, so the test shows that a base disabled under NTRIP
    // overrides the request to forward.
    auto s = oemv1;
    s.disabilitaBase = true;
    s.ntrip = true;
    VKImpostaNovatelOEMVRTK2(ingresso(s), "RTK2", nb);
    for (const auto& l : nb.Righe) {
        EXPECT_EQ(l.find("COM2"), std::string::npos) << l;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(l.rfind("SEND", 0), std::string::npos) << l;
    }
    // A receiver of the second family forwards nothing even when asked.
    RisultatoScript ub;
    VKImpostaNovatelOEMVRTK2(ingresso({.receiver = "UB", .sendBaseCfg = true}), "RTK2", ub);
    EXPECT_EQ(std::count_if(ub.Righe.begin(), ub.Righe.end(), [](const auto& l) { return l.rfind("SEND", 0) == 0; }), 0);
    EXPECT_EQ(std::find(ub.Righe.begin(), ub.Righe.end(), "UNLOGALL USB1"), ub.Righe.end());
    // Must be an ASSERT: with a shorter list the unsigned size() - 2 below would wrap and index
    // out of bounds.
    ASSERT_GE(ub.Righe.size(), 2u);
    EXPECT_EQ(ub.Righe[ub.Righe.size() - 2], "LOG REFSTATIONA ONTIME 5");
    EXPECT_EQ(ub.Righe.back(), "LOG VERSION");
}

TEST(ScriptRicevitore, QueuedBehindWhatIsWaiting)
{
    // The line already waiting must stay in front, with the script's lines behind it in their own
    // order.
    TZRCanalCom canal;
    canal.MsgToSend.Accoda("LOG GPGGA ONTIME 1");
    RisultatoScript r;
    VKImpostaUnicoreHeading(ingresso({}), r);
    AccodaScript(canal, r);
    EXPECT_EQ(canal.MsgToSend.Righe(), (Lines{"LOG GPGGA ONTIME 1", "INTERFACEMODE COM2 AUTOMATIC AUTOMATIC OFF",
                                              "HEADINGMODE FIXLENGTH", "LOG HEADINGA ONCHANGED",
                                              "LOG HEADINGA ONTIME 1"}));
}

TEST(ScriptRicevitore, SecondaryReceivers)
{
    // The secondary script sets the COM2 speed before UNLOGALL, at 115200 for Unicore and 9600 for
    // NovAtel. The parentheses around Lines{...} keep the macro from splitting the list at its
    // commas.
    EXPECT_EQ(ScriptCanaleSecondario(ingresso({.model = "M UNICORE DOUBLE"})).Righe,
              (Lines{"COM COM2 115200", "UNLOGALL", "LOG GPGGA ONTIME 1", "LOG GPGST ONTIME 1"}));
    EXPECT_EQ(ScriptCanaleSecondario(ingresso({.model = "D NOVATEL DOUBLE"})).Righe,
              (Lines{"COM COM2 9600", "UNLOGALL", "LOG GPGGA ONTIME 1", "LOG GPGST ONTIME 1"}));
    // As on the main channel, NTRIP together with a disabled base drops the COM2 line.
    EXPECT_EQ(ScriptCanaleSecondario(ingresso({.model = "M UNICORE", .disabilitaBase = true, .ntrip = true})).Righe,
              (Lines{"UNLOGALL", "LOG GPGGA ONTIME 1", "LOG GPGST ONTIME 1"}));
}

// Two checksum forms are kept apart: GetStrChecksum writes the XOR without a leading zero,
// AggiungiChecksumNMEA pads it to two digits, so "$AK" ends in *A from the first and *0A from the
// second.
TEST(ChecksumDispositivi, TextChecksums)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The value is the XOR of the characters. For "AB*", 0x41 ^ 0x42 is 0x03, and 0x03 ^ 0x2A
    // gives 0x29. Empty text stays empty, with no "*" added.
    const Case cases[] = {
        {"", ""},
        {"$A", "$A*41"},
        {"A", "A*41"},
        {"$AK", "$AK*A"},       // 0x41 ^ 0x4B = 0x0A: one digit
        {"$$AK$", "$$AK$*A"},   // every "$" is skipped
        {"AB*", "AB*" "*29"},   // a "*" is an ordinary character: 0x41^0x42^0x2A
        {"$PMCAG,005", "$PMCAG,005*41"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetStrChecksum(c.in), c.out) << c.in;

    // Sentences for GNSS receivers: NMEA 0183, two digits.
    EXPECT_EQ(AggiungiChecksumNMEA("$AK"), "$AK*0A");
    // The XOR over "PUBX,40,GGA" is already 0x5A; the four commas and four "1" that follow cancel
    // out in pairs.
    EXPECT_EQ(AggiungiChecksumNMEA("$PUBX,40,GGA,1,1,1,1"), "$PUBX,40,GGA,1,1,1,1*5A");
    // A sentence that already has a "*" is passed on unchanged and its digits are not checked: the
    // XOR of GPGGA would be 56.
    EXPECT_EQ(AggiungiChecksumNMEA("$GPGGA*12"), "$GPGGA*12");
    // Text that does not start with "$" is a plain command and gets no checksum.
    EXPECT_EQ(AggiungiChecksumNMEA("LOG VERSION"), "LOG VERSION");
    EXPECT_EQ(AggiungiChecksumNMEA(""), "");
}

TEST(ChecksumDispositivi, ByteSumAndCrc)
{
    using B = std::vector<std::uint8_t>;
    // The first byte is left out of the sum: 0x01 + 0x02 gives 0x03, whatever the 0xAA in front.
    EXPECT_EQ(GetByteCheckSum({0xAA, 0x01, 0x02}), (B{0xAA, 0x01, 0x02, 0x03}));
    EXPECT_EQ(GetByteCheckSum({0x00, 0xFF, 0x02}), (B{0x00, 0xFF, 0x02, 0x01})); // mod 256
    // With nothing after the first byte there is no sum, and no byte is appended.
    EXPECT_EQ(GetByteCheckSum({0x05}), (B{0x05}));
    EXPECT_EQ(GetByteCheckSum({}), B{});

    // The customary test input for CRC algorithms; CRC-16/MODBUS gives 0x4B37 for it.
    const std::string check = "123456789";
    EXPECT_EQ(CRC16Modbus(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x4B37);
    // The CRC 0xCDC5 is appended low byte first, as Modbus RTU sends it.
    EXPECT_EQ(GetCRC16({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), (B{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
    EXPECT_EQ(GetCRC16({}), B{});
}

TEST(ChecksumDispositivi, ValPosByte)
{
    struct Case {
        std::int32_t val, pos, lim;
        std::uint8_t out;
    };
    // Positions count from 1 at the highest byte, and those outside 1 to lim are held at the
    // nearest end: -3 reads as 1, and 3 with lim 2 reads as 2. A short value is padded in front,
    // so 0x12 in two bytes gives 0x00 and then 0x12. A value wider than lim is not cut first:
    // 0x12345678 with lim 2 still gives 0x12 at position 1. A lim of 0 gives the same result as 1.
    const Case cases[] = {
        {0x1234, 1, 2, 0x12}, {0x1234, 2, 2, 0x34}, {0x1234, 0, 2, 0x12}, {0x1234, -3, 2, 0x12},
        {0x1234, 3, 2, 0x34}, {0x12, 1, 2, 0x00},   {0x12, 2, 2, 0x12},   {0x12345678, 4, 4, 0x78},
        {0x12345678, 1, 4, 0x12}, {0x12345678, 1, 2, 0x12}, {-1, 1, 4, 0xFF}, {0xAB, 1, 0, 0xAB},
        {0xAB, 1, 1, 0xAB},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValPosByte(c.val, c.pos, c.lim), c.out) << std::hex << c.val << " " << c.pos << " " << c.lim;
}

} // namespace
} // namespace velkor
