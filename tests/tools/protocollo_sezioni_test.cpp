// labels: sections
// The messages of the ten controller kinds as texts: what is sent for each
// state change, the status and dosing requests, the speed, and how the
// replies are read (XML elements, "Key=" lines, comma fields, the "$"
// sentence selection).
#include "tools/protocollo_sezioni.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

std::vector<std::string> testi(const std::vector<ComandoSezioni>& c)
{
    std::vector<std::string> out;
    for (const auto& x : c)
        out.push_back(x.Testo);
    return out;
}

TEST(ProtocolloSezioni, KindsAndTheirFlags)
{
    TipiSezioni t;
    EXPECT_FALSE(t.Attivo());
    t.Imposta(TipoSezioni::Sprayer4, true);
    EXPECT_TRUE(t.ModDosaggio());
    EXPECT_TRUE(t.ModUgelli());
    EXPECT_TRUE(t.ModSerial());
    EXPECT_FALSE(t.ModEthernet());
    EXPECT_FALSE(t.ModCheckSum());
    TipiSezioni g;
    g.Imposta(TipoSezioni::GeoSystem, true);
    EXPECT_TRUE(g.ModSpeed() && g.ModCheckSum() && g.ModSerial() && !g.ModDosaggio());
    TipiSezioni h;
    h.Imposta(TipoSezioni::Hydra, true);
    EXPECT_TRUE(h.ModCheckSum() && !h.ModSpeed());
    TipiSezioni p;
    p.Imposta(TipoSezioni::PointsMarker, true);
    EXPECT_TRUE(p.Attivo() && p.ModEthernet() && !p.ModSerial());
}

TEST(ProtocolloSezioni, RequestsAndSpeedTexts)
{
    struct Caso {
        TipoSezioni tipo;
        std::string stato, dosaggio;
    };
    const std::vector<Caso> casi = {
        {TipoSezioni::Sprayer1, "status", "cnt"},         {TipoSezioni::Sprayer2, "status", "a"},
        {TipoSezioni::Sprayer3, "01", "01AZZERAFLUX"},    {TipoSezioni::Sprayer4, "", "00AZZERAFLUX"},
        {TipoSezioni::SectionEth, "status", ""},          {TipoSezioni::PointsMarker, "status", ""},
        {TipoSezioni::Input8Eth, "status", ""},           {TipoSezioni::GeoSystem, "$PAVPBMT,V", ""},
        {TipoSezioni::Agromehanika, "$PAVPAGT,SWT", ""},  {TipoSezioni::Hydra, "$PMCESCT,I", ""},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(RichiestaStato(c.tipo), c.stato) << static_cast<int>(c.tipo);
        EXPECT_EQ(RichiestaDosaggio(c.tipo), c.dosaggio) << static_cast<int>(c.tipo);
    }
    EXPECT_EQ(ComandoVelocita(TipoSezioni::GeoSystem, 87), "$PAVPBMT,S,087");
    EXPECT_EQ(ComandoVelocita(TipoSezioni::Agromehanika, 9), "$PAVPAGT,SPD,009");
    EXPECT_EQ(ComandoVelocita(TipoSezioni::Hydra, 9), "");
    EXPECT_EQ(ComandoVelocita(TipoSezioni::Sprayer1, 9), "");
}

TEST(ProtocolloSezioni, SectionBoxesSendEverySectionInOneMessage)
{
    const std::vector<bool> s = {true, true, false, true};
    EXPECT_EQ(ComandiSezioni(TipoSezioni::SectionEth, s), (std::vector<ComandoSezioni>{{"/leds.cgi?mot=1101"}}));
    EXPECT_EQ(ComandiSezioni(TipoSezioni::GeoSystem, s),
              (std::vector<ComandoSezioni>{{"$PAVPBMT,V,1,1,0,1", true, false}}));
    EXPECT_EQ(ComandiSezioni(TipoSezioni::Agromehanika, s),
              (std::vector<ComandoSezioni>{{"$PAVPAGT,SCT,1,1,0,1", true, false}}));
    EXPECT_EQ(ComandiSezioni(TipoSezioni::Hydra, s),
              (std::vector<ComandoSezioni>{{"$PMCESCT,C,1,1,1,0,1", true, false}}));
    // Input boxes receive nothing.
    EXPECT_TRUE(ComandiSezioni(TipoSezioni::PointsMarker, s).empty());
    EXPECT_TRUE(ComandiSezioni(TipoSezioni::Input8Eth, s).empty());
}

TEST(ProtocolloSezioni, SprayerMessagesForTheChangesOfOneStep)
{
    TGestioneSezioniDev dev; // motors i + 2, relays i
    dev.SezSprayerN[0] = 5;
    dev.GeneraleAuto = true;
    dev.SezioniAuto = true;
    dev.ProporzionaleAuto = false;

    // Sprayer 1: seven entries go out as five and two.
    const std::vector<VariazioneSezione> sette = {
        {Valvola::Generale, 0, true},    {Valvola::Sezione, 1, true},  {Valvola::Sezione, 2, false},
        {Valvola::Sezione, 3, true},     {Valvola::Sezione, 4, true},  {Valvola::Aumento, 0, true},
        {Valvola::Diminuzione, 0, true},
    };
    EXPECT_EQ(testi(ComandiVariazioni(TipoSezioni::Sprayer1, sette, {}, dev, 1)),
              (std::vector<std::string>{
                  "/leds.cgi?mot1Orario=1&mot3Orario=1&mot4AntiOrario=1&mot5Orario=1&mot6Orario=1",
                  "/leds.cgi?mot2Orario=1&mot2AntiOrario=1"}));
    // The decrease always turns the motor back.
    EXPECT_EQ(testi(ComandiVariazioni(TipoSezioni::Sprayer1, {{Valvola::Diminuzione, 0, false}}, {}, dev, 1)),
              (std::vector<std::string>{"/leds.cgi?mot2AntiOrario=1"}));

    // Sprayer 2: one relay per request, three digits.
    EXPECT_EQ(testi(ComandiVariazioni(TipoSezioni::Sprayer2,
                                      {{Valvola::Sezione, 1, true}, {Valvola::Generale, 0, false},
                                       {Valvola::Aumento, 0, true}, {Valvola::Diminuzione, 0, false}},
                                      {}, dev, 1)),
              (std::vector<std::string>{"set-relay?id=005&value=001", "set-relay?id=000&value=000",
                                        "set-relay?id=101&value=001", "set-relay?id=102&value=000"}));

    // Sprayer 3: the whole state every step, changes or not.
    StatoBox stato;
    stato.Sezioni = {true, false, true};
    stato.Generale = true;
    const auto s3 = ComandiVariazioni(TipoSezioni::Sprayer3, {}, stato, dev, 1);
    EXPECT_EQ(testi(s3), (std::vector<std::string>{"01cmd=OAOOXX", "AutoGenONAutoSezONAutoPropOFF"}));
    ASSERT_EQ(s3.size(), 2u);
    EXPECT_TRUE(s3[0].Risposta && s3[1].Risposta);
    EXPECT_FALSE(s3[0].CheckSum);
    stato.Aumento = true;
    EXPECT_EQ(ComandiVariazioni(TipoSezioni::Sprayer3, {}, stato, dev, 1)[0].Testo, "01cmd=OAOOOX");
    stato.Aumento = false;
    stato.Diminuzione = true;
    stato.Generale = false;
    EXPECT_EQ(ComandiVariazioni(TipoSezioni::Sprayer3, {}, stato, dev, 1)[0].Testo, "01cmd=OAOAAX");

    // Sprayer 4, twin bodies: nozzle 3 is body 02 tip a, nozzle 4 body 02
    // tip b; every nozzle entry twice.
    EXPECT_EQ(testi(ComandiVariazioni(TipoSezioni::Sprayer4,
                                      {{Valvola::Generale, 0, true}, {Valvola::Sezione, 3, true},
                                       {Valvola::Sezione, 4, false}, {Valvola::Aumento, 0, false},
                                       {Valvola::Diminuzione, 0, true}},
                                      {}, dev, 2)),
              (std::vector<std::string>{"00Gen=ON", "02a1023", "02a1023", "02b0", "02b0", "00prop2A=OFF",
                                        "00prop2B=ON"}));
    // Quad bodies: nozzle 12 is body 03 tip d.
    EXPECT_EQ(ComandiVariazioni(TipoSezioni::Sprayer4, {{Valvola::Sezione, 12, true}}, {}, dev, 4)[0].Testo,
              "03d1023");
}

TEST(ProtocolloSezioni, SentenceSelection)
{
    struct Caso {
        const char* nome;
        std::string risposta, richiesta, attesa;
    };
    const std::vector<Caso> casi = {
        {"checksum dropped", "$PAVPBMT,V,0,0,0,1,0,1*5C\r\n", "$PAVPBMT,V", "PAVPBMT,V,0,0,0,1,0,1"},
        {"several sentences and partial lines",
         "MT,V,9,9\r\n$GPGGA,1,2*00\r\n$PAVPBMT,S,087*11\r\n$PAVPBMT,V,a,b,c,1,1,0*22\r\n$PAVP", "$PAVPBMT,V",
         "PAVPBMT,V,a,b,c,1,1,0"},
        {"no match keeps everything", "garbage\r\n", "$PAVPAGT,SWT", "garbage\r\n"},
        {"a request without $ keeps everything", "Out1=Orario\r\n", "01", "Out1=Orario\r\n"},
        {"empty", "", "$PMCESCT,I", ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(SelezionaFrase(c.risposta, c.richiesta), c.attesa) << c.nome;

    // The answering sentence's checksum, in the boards' form (one digit
    // below 16) or with two digits; a wrong one makes it no answer.
    // "$PAVPBMT,V,ap" has the XOR 0x0B; "$PAVPBMT,V,0,0,1,0,1" 0x2A.
    EXPECT_TRUE(ChecksumFraseValido("$PAVPBMT,V,ap*B\r\n", "$PAVPBMT,V"));
    EXPECT_TRUE(ChecksumFraseValido("$PAVPBMT,V,ap*0B\r\n", "$PAVPBMT,V"));
    EXPECT_TRUE(ChecksumFraseValido("$GPGGA,1*00\r\n$PAVPBMT,V,0,0,1,0,1*2A\r\n", "$PAVPBMT,V"));
    EXPECT_FALSE(ChecksumFraseValido("$PAVPBMT,V,0,0,1,1,1*2A\r\n", "$PAVPBMT,V"));
    EXPECT_FALSE(ChecksumFraseValido("$PAVPBMT,V,0,0,1,0,1*\r\n", "$PAVPBMT,V"));
    EXPECT_TRUE(ChecksumFraseValido("$PAVPBMT,V,0,0,1,0,1\r\n", "$PAVPBMT,V")); // none carried
    EXPECT_TRUE(ChecksumFraseValido("HYDR1,x,y,1", "$PMCESCT,I"));              // no answering sentence
}

TEST(ProtocolloSezioni, ReplyShapes)
{
    EXPECT_EQ(ElementoXml("<r><led1>1</led1><led12>0</led12></r>", "led12"), "0");
    EXPECT_EQ(ElementoXml("<r><led1>1</led1></r>", "led2"), "");
    EXPECT_EQ(ElementoXml("<r><led1>1", "led1"), ""); // not closed
    EXPECT_EQ(RigaChiave("A=1\r\nOut2 = Orario \r\n", "Out2"), "Orario");
    EXPECT_EQ(RigaChiave("A=1\r\n", "Out2"), std::nullopt);
    EXPECT_EQ(RigaChiave("Out2=Orario", "Out2"), "Orario"); // no CR at the end
    EXPECT_EQ(Campo("a,b,c", 1), "a");
    EXPECT_EQ(Campo("a,b,c", 3), "c");
    EXPECT_EQ(Campo("a,b,c", 4), "");
    EXPECT_EQ(Campo("a,b,c", 0), "");
    EXPECT_EQ(InteroDa(" 12 "), 12);
    EXPECT_EQ(InteroDa("1x"), 0);
    EXPECT_EQ(InteroDa(""), 0);
    EXPECT_EQ(RealeDa("2.5"), 2.5);
    EXPECT_EQ(RealeDa("abc"), 0.0);
    EXPECT_EQ(InteroArrotondato(88.5), 88);
    EXPECT_EQ(InteroArrotondato(89.5), 90);
    EXPECT_EQ(InteroArrotondato(1e300), 2147483647);
}

TEST(ProtocolloSezioni, StatusRepliesPerKind)
{
    TGestioneSezioniDev dev;
    dev.SezSprayerN[0] = 5;

    // GeoSystem: fields 5, 6, 7 are sections 1, 2, 3; they are the box's
    // switches; the checksum does not spoil the last one.
    const std::string geo = SelezionaFrase("$PAVPBMT,V,0,0,1,0,1*5C\r\n", "$PAVPBMT,V");
    const StatoLetto g = LeggiStato(TipoSezioni::GeoSystem, geo, 3, dev);
    EXPECT_TRUE(g.Interruttori);
    EXPECT_EQ(g.Sezioni, (std::vector<std::optional<bool>>{true, false, true}));
    // A short reply reads closed.
    EXPECT_EQ(LeggiStato(TipoSezioni::Agromehanika, "PAVPAGT,SWT,0,0,1", 3, dev).Sezioni,
              (std::vector<std::optional<bool>>{true, false, false}));

    // Hydra: the fifth character must be "1"; field i + 3 is section i.
    EXPECT_EQ(LeggiStato(TipoSezioni::Hydra, "HYDR1,x,y,1,0,1", 3, dev).Sezioni,
              (std::vector<std::optional<bool>>{true, false, true}));
    EXPECT_EQ(LeggiStato(TipoSezioni::Hydra, "HYDR0,x,y,1,0,1", 3, dev).Sezioni,
              (std::vector<std::optional<bool>>{false, false, false}));

    // Sprayer 2: relay 5 drives section 1; a page without it reads closed.
    const StatoLetto s2 = LeggiStato(TipoSezioni::Sprayer2,
                                     "<s><relay_5>true</relay_5><relay_0>true</relay_0><relay_102>true</relay_102></s>",
                                     2, dev);
    EXPECT_EQ(s2.Sezioni, (std::vector<std::optional<bool>>{true, false}));
    EXPECT_EQ(s2.Generale, true);
    EXPECT_EQ(s2.Aumento, false);
    EXPECT_EQ(s2.Diminuzione, true);
    EXPECT_EQ(LeggiStato(TipoSezioni::Sprayer2, "<s></s>", 1, dev).Sezioni[0], false);

    // Sprayer 3: "Key=" lines; a missing line tells nothing.
    const StatoLetto s3 = LeggiStato(
        TipoSezioni::Sprayer3, "OutGen=Orario\r\nOut1=Orario\r\nOut2=AntiOrario\r\nOutVolumetrico1=AntiOrario\r\n", 3,
        dev);
    EXPECT_EQ(s3.Generale, true);
    EXPECT_EQ(s3.Sezioni, (std::vector<std::optional<bool>>{true, false, std::nullopt}));
    EXPECT_EQ(s3.Aumento, false);
    EXPECT_EQ(s3.Diminuzione, true);

    // Sections box Ethernet, points marker, 8 input box.
    EXPECT_EQ(LeggiStato(TipoSezioni::SectionEth, "<x><led1>1</led1><led2>0</led2><led3>x</led3></x>", 4, dev).Sezioni,
              (std::vector<std::optional<bool>>{true, false, false, false}));
    EXPECT_EQ(LeggiStato(TipoSezioni::PointsMarker, "<x><btn1>dn</btn1><btn2>up</btn2></x>", 2, dev).Sezioni,
              (std::vector<std::optional<bool>>{true, false}));
    EXPECT_EQ(LeggiStato(TipoSezioni::Input8Eth, "<x><btn2>dn</btn2></x>", 2, dev).Sezioni,
              (std::vector<std::optional<bool>>{false, true}));

    // Sprayer 1 and 4 report nothing.
    const StatoLetto s1 = LeggiStato(TipoSezioni::Sprayer1, "<x><led1>1</led1></x>", 1, dev);
    EXPECT_EQ(s1.Sezioni[0], std::nullopt);
    EXPECT_EQ(s1.Generale, std::nullopt);
}

TEST(ProtocolloSezioni, DosingReplies)
{
    EXPECT_EQ(LeggiDosaggio(TipoSezioni::Sprayer1, "<r><cntLt>1234</cntLt></r>").Contatore, 1234);
    EXPECT_EQ(LeggiDosaggio(TipoSezioni::Sprayer1, "<r></r>").Contatore, 0); // missing reads 0
    EXPECT_EQ(
        LeggiDosaggio(TipoSezioni::Sprayer2, "<r><FLUSSOMETRO_AZZERA><v n=\"77\"/></FLUSSOMETRO_AZZERA></r>").Impulsi,
        77);
    EXPECT_EQ(LeggiDosaggio(TipoSezioni::Sprayer2, "<r></r>").Impulsi, 0);
    const DosaggioLetto d = LeggiDosaggio(TipoSezioni::Sprayer3, "Flux=12.5\r\nPress=2.5\r\n");
    EXPECT_EQ(d.Impulsi, 12); // rounded, halves to even
    EXPECT_EQ(d.Pressione, 2.5);
    EXPECT_EQ(d.Livello, std::nullopt);
    EXPECT_EQ(LeggiDosaggio(TipoSezioni::Sprayer4, "Litri=abc\r\n").Livello, 0.0);
}

} // namespace
} // namespace velkor
