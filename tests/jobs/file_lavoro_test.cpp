// The job file: golden fixture both ways (ANSI and UTF-16), the reader's
// rules, the pass runs, the round trip of large jobs in every mode, free
// texts that would break the file.
// labels: jobfile
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "jobs/codec_punti.h"
#include "jobs/file_lavoro.h"
#include "jobs/support/lavoro_prova.h"
#include "platform/process.h"
#include "platform/text_encoding.h"

namespace velkor {
namespace {

using prova::CartellaTemp;
using prova::LeggiFile;

const std::filesystem::path kGolden = std::filesystem::path(VELKOR_SOURCE_DIR) / "tests/jobs/data/lavoro_golden.VKW";

std::vector<std::string> righe(const std::string& s)
{
    std::vector<std::string> r;
    std::size_t from = 0;
    while (from < s.size()) {
        const std::size_t at = s.find("\r\n", from);
        if (at == std::string::npos) {
            r.push_back(s.substr(from) + "<no CR LF>");
            break;
        }
        r.push_back(s.substr(from, at - from));
        from = at + 2;
    }
    return r;
}

void expectStesseRighe(const std::string& atteso, const std::string& scritto)
{
    const auto a = righe(atteso);
    const auto b = righe(scritto);
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        EXPECT_EQ(a[i], b[i]) << "line " << i + 1;
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(atteso, scritto);
}

// The golden file as UTF-16LE with a BOM, made by iconv.
std::string goldenUtf16()
{
    const auto r = platform::runProcess("/usr/bin/iconv", {"-f", "WINDOWS-1252", "-t", "UTF-16LE", kGolden.string()},
                                        std::chrono::seconds(30));
    EXPECT_TRUE(r.started) << "iconv (package libc-bin) is needed: " << r.error;
    EXPECT_EQ(0, r.exitCode) << r.error;
    return std::string("\xFF\xFE", 2) + r.output;
}

TEST(FileLavoroGolden, WriterGivesTheHandMadeFileLineByLine)
{
    TWork w;
    ContestoScrittura ctx;
    prova::RiempiLavoroGolden(w, ctx);
    const std::string testo = ComponiFileLavoro(w, ctx);
    const std::string ansi = platform::encodeText(testo, platform::TextEncoding::Ansi);
    expectStesseRighe(LeggiFile(kGolden), ansi);
}

TEST(FileLavoroGolden, Utf16WriterEqualsIconv)
{
    TWork w;
    ContestoScrittura ctx;
    prova::RiempiLavoroGolden(w, ctx);
    CartellaTemp dir;
    CodificaFile cod;
    cod.ScritteAnsi = false; // a language such as Russian
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path(), cod));
    const std::string scritto = LeggiFile(dir.path() / "Campo Nord.VKW");
    EXPECT_EQ(goldenUtf16(), scritto);
}

void expectGoldenLetto(const std::filesystem::path& file, platform::TextEncoding codifica)
{
    TWork atteso;
    ContestoScrittura ctx;
    prova::RiempiLavoroGolden(atteso, ctx);

    TViewPorta vp;
    ContestoLettura cl;
    cl.AllData = true;
    cl.ViewPorta = &vp;
    TWork letto;
    const EsitoLettura e = VKCaricaLavoro(letto, file, cl);
    ASSERT_TRUE(e.Aperto) << e.Errore;
    EXPECT_TRUE(e.FineTrovata);
    EXPECT_EQ(codifica, e.Codifica);
    EXPECT_FALSE(e.Demo);
    prova::ExpectStessoContenuto(atteso, letto);
    EXPECT_EQ(atteso.Punti_ABPPali, letto.Punti_ABPPali);
    EXPECT_EQ(1, vp.TipoCoord.load());
    EXPECT_EQ(ZT_Job, vp.Zoom_Type.load());
    const CElemVK::Liste l = vp.VKElGr.Copia();
    ROgg o = ctx.Oggetti.at(0);
    o.Dir1 = 1.571;
    EXPECT_EQ(std::vector<ROgg>{o}, l.LOgg);
    EXPECT_EQ(ctx.Poligono, l.LPolygon);
}

TEST(FileLavoroGolden, ReaderGivesTheJobBackFromAnsi) { expectGoldenLetto(kGolden, platform::TextEncoding::Ansi); }

TEST(FileLavoroGolden, ReaderGivesTheJobBackFromIconvUtf16)
{
    CartellaTemp dir;
    const auto f = dir.path() / "golden16.VKW";
    std::ofstream(f, std::ios::binary) << goldenUtf16();
    expectGoldenLetto(f, platform::TextEncoding::Utf16LE);
}

TEST(FileLavoroGolden, RussianSaveIsUtf16AndTheNextItalianSaveAnsi)
{
    TWork w;
    ContestoScrittura ctx;
    prova::RiempiLavoroGolden(w, ctx);
    w.Descrizione = "\xD0\x9F\xD0\xBE\xD0\xBB\xD0\xB5"; // "Поле"
    CartellaTemp dir;
    CodificaFile ru;
    ru.ScritteAnsi = false;
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path(), ru));
    const auto file = dir.path() / "Campo Nord.VKW";
    EXPECT_EQ(0u, LeggiFile(file).rfind("\xFF\xFE", 0));

    TWork letto;
    const EsitoLettura e = VKCaricaLavoro(letto, file, ContestoLettura{});
    ASSERT_TRUE(e.Aperto);
    EXPECT_EQ(w.Descrizione, letto.Descrizione);
    ASSERT_TRUE(VKSalvaLavoro(letto, ctx, dir.path(), CodificaFile{}));
    const std::string ansi = LeggiFile(file);
    EXPECT_NE(0u, ansi.rfind("\xFF\xFE", 0));
    EXPECT_EQ(0u, ansi.rfind("[INFO]\r\n", 0));
    EXPECT_NE(std::string::npos, ansi.find("DESCRIPT=????\r\n")); // not in the ANSI code page
}

// A minimal file around some lines.
EsitoLettura leggi(TWork& w, const std::string& righe, ContestoLettura cl = {})
{
    return LeggiTestoLavoro(w, righe, cl);
}

TEST(FileLavoroLettura, RulesOfSingleKeys)
{
    struct Caso {
        const char* righe;
        bool daBox;
        std::function<void(const TWork&)> verifica;
    };
    const Caso casi[] = {
        {"[STATUS]\r\nISWORKIN=1\r\nINPAUSE=1", false,
         [](const TWork& w) {
             EXPECT_TRUE(w.IsWorking);
             EXPECT_TRUE(w.InPausa);
         }},
        {"[STATUS]\r\nISWORKIN=2\r\nINPAUSE=01", false,
         [](const TWork& w) {
             EXPECT_FALSE(w.IsWorking);
             EXPECT_FALSE(w.InPausa);
         }},
        {"[STATUS]\r\nHOOKED=100", false, [](const TWork& w) { EXPECT_EQ(100, w.Agganciato); }},
        {"[STATUS]\r\nHOOKED=100", true, [](const TWork& w) { EXPECT_EQ(0, w.Agganciato); }},
        {"[TOOL]\r\nWIDTHTOT=6.000", false,
         [](const TWork& w) {
             EXPECT_EQ(0, ToolTypeSection_Str(w.Campitor.LargSezStr));
             EXPECT_EQ(6.0, w.Campitor.LargMax);
         }},
        {"[TOOL]\r\nWIDTHTOT=3#3", false, [](const TWork& w) { EXPECT_EQ("3#3", w.Campitor.LargSezStr); }},
        {"[INFO]\r\nDESCRIPT=a=b=c\r\nCLIENT=", false,
         [](const TWork& w) {
             EXPECT_EQ("a", w.Descrizione);
             EXPECT_EQ("", w.Cliente);
         }},
        // keys are exact and case-sensitive; headers are trimmed and any case
        {"  [info]  \r\ndescript=x\r\n WNAME=nome \r\nCLIENT", false,
         [](const TWork& w) {
             EXPECT_EQ("", w.Descrizione);
             EXPECT_EQ("nome", w.Nome);
             EXPECT_EQ("", w.Cliente);
         }},
        // lines before the first header, unknown keys and MODPTDIR change nothing
        {"WNAME=prima\r\n[STATUS]\r\nMODPTDIR=1.2345678901\r\nNUMLINES=9\r\nXYZ=1", false,
         [](const TWork& w) {
             EXPECT_EQ("", w.Nome);
             EXPECT_EQ(2, w.NLast);
         }},
        // a key met twice: the last wins
        {"[STATUS]\r\nWORKMOD=3\r\nWORKMOD=4", false, [](const TWork& w) { EXPECT_EQ(4, w.Modalita); }},
        // numbers that do not parse read as 0
        {"[STATISTICS]\r\nAREATOT=1,5\r\nPASSDONE=x\r\nWLIMIT=1;2", false,
         [](const TWork& w) {
             EXPECT_EQ(0.0, w.Area);
             EXPECT_EQ(0, w.FileFatte);
             EXPECT_EQ(1.0, w.RilMinX);
             EXPECT_EQ(2.0, w.RilMinY);
             EXPECT_EQ(0.0, w.RilMaxX);
         }},
        // a lone CR or LF ends a line too
        {"[INFO]\rWNAME=a\nCLIENT=b", false,
         [](const TWork& w) {
             EXPECT_EQ("a", w.Nome);
             EXPECT_EQ("b", w.Cliente);
         }},
        {"[DATUM]\r\nTYPE=1\r\nRTK_Enable=1\r\nRTK_TIMEBASE=  12 ", false,
         [](const TWork& w) {
             EXPECT_TRUE(w.BaseRTK.Prevista);
             EXPECT_TRUE(w.BaseRTK.Attiva);
             EXPECT_EQ("12", w.BaseRTK.TimeReadStr);
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.righe);
        TWork w;
        ContestoLettura cl;
        cl.AbilitaAggancioDaBox = c.daBox;
        const EsitoLettura e = leggi(w, c.righe, cl);
        EXPECT_FALSE(e.FineTrovata); // read as far as it goes
        c.verifica(w);
    }
}

TEST(FileLavoroLettura, ViewSettingsOnlyInAFullRead)
{
    const std::string testo = "[STATUS]\r\nZOOMCOORD=1\r\nZOOMTYPE=J\r\n[OBJECTS2]\r\nOBJ=X\r\n[POLYGON]\r\nPLGN=1\r\n[END]";
    TViewPorta vp;
    ROgg vecchio;
    vecchio.Tipo = "OLD";
    vp.VKElGr.AddObjRecord(vecchio);
    vp.VKElGr.AddPolygonPoint(9, 1, 2, 3, "old");
    ContestoLettura riassunto;
    riassunto.ViewPorta = &vp;
    TWork w1;
    EXPECT_TRUE(leggi(w1, testo, riassunto).FineTrovata);
    EXPECT_EQ(0, vp.TipoCoord.load());
    EXPECT_EQ(ZT_Tractor, vp.Zoom_Type.load());
    EXPECT_EQ("OLD", vp.VKElGr.Copia().LOgg.at(0).Tipo);
    EXPECT_EQ(1u, vp.VKElGr.Copia().LPolygon.size());

    ContestoLettura completa = riassunto;
    completa.AllData = true;
    TWork w2;
    leggi(w2, testo, completa);
    EXPECT_EQ(1, vp.TipoCoord.load());
    EXPECT_EQ(ZT_Job, vp.Zoom_Type.load());
    const auto l = vp.VKElGr.Copia();
    ASSERT_EQ(1u, l.LOgg.size());
    EXPECT_EQ("X", l.LOgg[0].Tipo);
    EXPECT_EQ(0, l.LOgg[0].Trasp) << "missing fields read as 0";
    EXPECT_EQ("", l.LOgg[0].Testo);
    ASSERT_EQ(1u, l.LPolygon.size());
    EXPECT_EQ(1, l.LPolygon[0].N);

    TWork w3;
    leggi(w3, "[STATUS]\r\nZOOMTYPE=j", completa);
    EXPECT_EQ(ZT_Tractor, vp.Zoom_Type.load()) << "anything but J is the tractor view";
}

TEST(FileLavoroLettura, OlderObjectSection)
{
    TViewPorta vp;
    ContestoLettura cl;
    cl.AllData = true;
    cl.ViewPorta = &vp;
    TWork w;
    leggi(w,
          "[OBJECTS]\r\nX1=5\r\nTEXT=lost\r\nTYPE= DXF_TEXT \r\nX1=1.5\r\nY2=2\r\nDIR1=0.5\r\nCOLIN=255\r\nTRANSP=100\r\n"
          "TEXT= ciao \r\nTYPE=UNFINISHED\r\n",
          cl);
    const auto l = vp.VKElGr.Copia();
    ASSERT_EQ(1u, l.LOgg.size());
    EXPECT_EQ((ROgg{.Tipo = "DXF_TEXT", .Testo = "ciao", .X1 = 1.5, .Dir1 = 0.5, .Y2 = 2, .ColIn = 255, .Trasp = 100}),
              l.LOgg[0]);
}

// The pass lines of one pass with one block of one part.
std::string passa(int num, bool conDone = true, bool conCodsec = true, bool conPtEnd = true)
{
    const std::string pt = Punto2Stringa(prova::PuntoProva(num));
    std::string s = "NUM=" + std::to_string(num) + "\r\nPT1=" + pt + "\r\nDSTLEFT=1.5\r\nPTPRJ=" + pt +
                    "\r\nINFSEC_DSTAXMIN=-1\r\nINFSEC_DSTAXMAX=1\r\nINFSEC_PART_PRBEG=0\r\nINFSEC_PART_PREND=5\r\n" +
                    "INFSEC_PART_PTBEG=" + pt + "\r\n";
    if (conPtEnd)
        s += "INFSEC_PART_PTEND=" + pt + "\r\n";
    if (conCodsec)
        s += "INFSEC_CODSEC=L1\r\n";
    if (conDone)
        s += "DONE=1\r\n";
    return s;
}

TEST(FileLavoroLettura, RunsOfPassLines)
{
    struct Caso {
        std::string nome;
        std::string righe;
        std::vector<int> passate;   // numbers kept
        std::size_t blocchi;        // blocks of the first pass
        std::size_t parti;          // parts of its first block
    };
    const Caso casi[] = {
        {"complete", passa(1) + passa(-100000), {1, -100000}, 1, 1},
        {"no DONE: dropped", passa(1, false) + passa(2), {2}, 1, 1},
        {"no DONE at the end", passa(1) + passa(2, false), {1}, 1, 1},
        {"no CODSEC: block dropped", passa(1, true, false), {1}, 0, 0},
        {"no PTEND: part dropped", passa(1, true, true, false), {1}, 1, 0},
        {"lines before NUM ignored", "DSTLEFT=9\r\nDONE=1\r\nINFSEC_DSTAXMIN=1\r\nINFSEC_CODSEC=X\r\n" + passa(3), {3}, 1, 1},
        {"block lines before DSTAXMIN ignored",
         "NUM=4\r\nINFSEC_DSTAXMAX=1\r\nINFSEC_PART_PRBEG=0\r\nINFSEC_PART_PTEND=1\r\nINFSEC_CODSEC=X\r\nDONE=0\r\n", {4}, 0, 0},
        {"part lines before PRBEG ignored",
         "NUM=5\r\nINFSEC_DSTAXMIN=1\r\nINFSEC_PART_PREND=3\r\nINFSEC_PART_PTEND=1\r\nINFSEC_CODSEC=X\r\nDONE=0\r\n", {5}, 1, 0},
        {"a header in between drops the open pass", passa(6, false) + "[INFO]\r\n[PASS]\r\nDONE=1\r\n", {}, 0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const char* sezione : {"[PASS]", "[COUNTOURPASS]"}) {
            TWork w;
            leggi(w, std::string(sezione) + "\r\n" + c.righe);
            const std::vector<TFile>& l = std::string(sezione) == "[PASS]" ? w.LFile : w.LPassateCont;
            EXPECT_TRUE((std::string(sezione) == "[PASS]" ? w.LPassateCont : w.LFile).empty());
            std::vector<int> numeri;
            for (const TFile& f : l)
                numeri.push_back(f.Num);
            EXPECT_EQ(c.passate, numeri) << sezione;
            if (!l.empty()) {
                EXPECT_EQ(c.blocchi, l[0].LInfoSez.size());
                if (!l[0].LInfoSez.empty()) {
                    EXPECT_EQ(c.parti, l[0].LInfoSez[0].LProgSez.size());
                }
            }
        }
    }
}

TEST(FileLavoroLettura, ModeSectionsAndSeederHandOver)
{
    TWork w;
    std::vector<std::pair<std::string, std::string>> progetto;
    ContestoLettura cl;
    cl.CaricaProgetto = [&](std::string_view k, std::string_view v) { progetto.emplace_back(k, v); };
    leggi(w,
          "[DRAW_DXF]\r\nDRAW=a|B|1\r\nDRAW=b|A|1\r\nDRAW=c|C\r\nLINE=l\r\nPT=p\r\nTRACK=\r\n"
          "[ALARMZONE]\r\nAPT=1,2.5,3.5,0.3,4,5,6.5, FATTO ,7.5\r\nAPT=2\r\n"
          "[DRAW_PPALI]\r\nTEST1=1|2|3|4\r\nTEST2=5|6\r\n"
          "[PANDREL]\r\nBLOCCO1=1|2|3|4\r\nPARCELLA1_OK=1|\r\n",
          cl);
    EXPECT_EQ(1, w.DXFTracciamento) << "an \"A\" drawing means tracing even without TRACK";
    EXPECT_EQ(1, w.DXFStrade);
    EXPECT_EQ(3u, w.DXFDrawList.size());
    EXPECT_EQ(std::vector<std::string>{"l"}, w.DXFLineList);
    EXPECT_EQ(std::vector<std::string>{"p"}, w.DXFTraccList);
    ASSERT_EQ(2u, w.LstPPali.size());
    EXPECT_EQ((EntPPali{1, 4, 5, 2.5, 3.5, 7.5, 0.3, 6.5, "FATTO"}), w.LstPPali[0]);
    EntPPali secondo;
    secondo.Numero = 2;
    EXPECT_EQ(secondo, w.LstPPali[1]);
    EXPECT_EQ((std::array<std::array<double, 2>, 4>{{{1, 2}, {3, 4}, {5, 6}, {0, 0}}}), w.Punti_ABPPali);
    const std::vector<std::pair<std::string, std::string>> atteso{{"BLOCCO1", "1|2|3|4"}, {"PARCELLA1_OK", "1|"}};
    EXPECT_EQ(atteso, progetto);

    TWork w2;
    leggi(w2, "[DRAW_DXF]\r\nTRACK=giro\r\n[PANDREL]\r\nBLOCCO1=1|2|3|4\r\n");
    EXPECT_EQ(2, w2.DXFTracciamento);
    EXPECT_EQ("giro", w2.DXFNomeTracc);
}

TEST(FileLavoroLettura, DemoLine)
{
    TWork w;
    const EsitoLettura e = leggi(w, "[INFO]\r\nWNAME=prova\r\nDEMO=3\r\n");
    ASSERT_TRUE(e.Demo);
    EXPECT_EQ(3, *e.Demo);

    CartellaTemp dir;
    std::int32_t attivo = 0;
    std::filesystem::path nome;
    VKApplicaDemo(3, dir.path(), "prova", attivo, nome);
    EXPECT_EQ(-3, attivo) << "no track file";
    EXPECT_EQ(dir.path() / "prova.VKD", nome);
    std::ofstream(dir.path() / "prova.VKD") << "x";
    attivo = 0;
    VKApplicaDemo(3, dir.path(), "prova", attivo, nome);
    EXPECT_EQ(3, attivo);
    attivo = 2; // a replay is configured: nothing changes
    VKApplicaDemo(5, dir.path(), "altro", attivo, nome);
    EXPECT_EQ(2, attivo);
    EXPECT_EQ(dir.path() / "prova.VKD", nome);
}

TEST(FileLavoroScrittura, SectionsByContentAndMode)
{
    TWork w;
    ContestoScrittura ctx;
    w.Nome = "vuoto";
    w.Modalita = 6;
    const std::string s6 = ComponiFileLavoro(w, ctx);
    EXPECT_EQ(std::string::npos, s6.find("[POINTS]"));
    EXPECT_EQ(std::string::npos, s6.find("[PASS]"));
    EXPECT_EQ(std::string::npos, s6.find("CENTERPT="));
    EXPECT_NE(std::string::npos, s6.find("[PTFIX]\r\nMABPTA="));
    EXPECT_NE(std::string::npos, s6.find("PIANTE=\r\n[ALARMZONE]\r\n[DRAW_PPALI]\r\n[END]\r\n"));

    w.Modalita = 7;
    EXPECT_NE(std::string::npos, ComponiFileLavoro(w, ctx).find("PIANTE=\r\n[DRAW_DXF]\r\n[END]\r\n"));
    w.Modalita = 1;
    EXPECT_NE(std::string::npos, ComponiFileLavoro(w, ctx).find("PIANTE=\r\n[END]\r\n"));
    ctx.Pandrel = std::vector<std::string>{"BLOCCO1=1|2|3|4"};
    EXPECT_NE(std::string::npos, ComponiFileLavoro(w, ctx).find("[PANDREL]\r\nBLOCCO1=1|2|3|4\r\n[END]\r\n"));

    TWork letto;
    leggi(letto, s6);
    EXPECT_TRUE(letto.LPunti.empty());
    EXPECT_EQ(6, letto.Modalita);
}

TEST(FileLavoroScrittura, SaveRulesAndNames)
{
    CartellaTemp dir;
    TWork w;
    ContestoScrittura ctx;
    w.Nome = "ripreso";
    w.Ripreso = 1;
    EXPECT_TRUE(VKSalvaLavoro(w, ctx, dir.path(), CodificaFile{}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ripreso.VKW"));
    for (const char* nome : {"", "..", "../fuori", "a/b", "a\\b"}) {
        TWork x;
        x.Nome = nome;
        std::string errore;
        EXPECT_FALSE(VKSalvaLavoro(x, ctx, dir.path() / "sotto", CodificaFile{}, {}, &errore)) << nome;
        EXPECT_FALSE(errore.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fuori.VKW"));

    TWork missing;
    const EsitoLettura e = VKCaricaLavoro(missing, dir.path() / "nessuno.VKW", ContestoLettura{});
    EXPECT_FALSE(e.Aperto);
    EXPECT_FALSE(e.Errore.empty());
}

TEST(FileLavoroScrittura, FreeTextsRoundTripWithoutShiftingFields)
{
    TWork w;
    ContestoScrittura ctx;
    prova::RiempiLavoroGolden(w, ctx);
    const std::string cattivo = "a=b\xC2\xA7" "c\r\nd";
    w.Descrizione = cattivo;
    w.Cliente = "Bianchi = Verdi";
    w.Operatore = "x\ny";
    w.Campitor.Attrezzatura = "Erpice=4m";
    w.ExtraVolt = "12=V";
    TPunti p = prova::PuntoProva(5);
    p.Nota = cattivo;
    p.Data = "=";
    w.LPunti.push_back(p);
    w.LFile.at(0).LInfoSez.at(0).CodSez = "L1=\xC2\xA7";
    w.LstPPali.at(0).Testo = "a,b=c";
    ctx.Oggetti.at(0).Testo = "nota \xC2\xA7 1=2";
    ctx.Poligono.at(0).T = "v\xC2\xA7";

    CartellaTemp dir;
    ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path(), CodificaFile{}));
    TViewPorta vp;
    ContestoLettura cl;
    cl.AllData = true;
    cl.ViewPorta = &vp;
    TWork letto;
    ASSERT_TRUE(VKCaricaLavoro(letto, dir.path() / "Campo Nord.VKW", cl).FineTrovata);
    EXPECT_EQ("a-b-c  d", letto.Descrizione);
    EXPECT_EQ("Bianchi - Verdi", letto.Cliente);
    EXPECT_EQ("x y", letto.Operatore);
    EXPECT_EQ("a;b-c", letto.LstPPali.at(0).Testo);
    EXPECT_EQ("a-b-c  d", letto.LPunti.at(2).Nota.str());
    prova::ExpectStessoContenuto(w, letto);
    const auto l = vp.VKElGr.Copia();
    EXPECT_EQ("nota - 1-2", l.LOgg.at(0).Testo);
    EXPECT_EQ(255, l.LOgg.at(0).Trasp);
    EXPECT_EQ("v-", l.LPolygon.at(0).T);
}

TEST(FileLavoroScrittura, LargeJobsOfEveryModeRoundTrip)
{
    for (int modo = 1; modo <= 8; ++modo) {
        SCOPED_TRACE("mode " + std::to_string(modo));
        TWork w;
        ContestoScrittura ctx;
        prova::RiempiLavoroGrande(w, ctx, modo, modo == 1 ? 20000 : 1500);
        CartellaTemp dir;
        CodificaFile cod;
        cod.ScritteAnsi = modo % 2 == 0;
        ASSERT_TRUE(VKSalvaLavoro(w, ctx, dir.path(), cod));

        TViewPorta vp;
        std::vector<std::string> progetto;
        ContestoLettura cl;
        cl.AllData = true;
        cl.ViewPorta = &vp;
        cl.CaricaProgetto = [&](std::string_view k, std::string_view v) {
            progetto.push_back(std::string(k) + "=" + std::string(v));
        };
        TWork letto;
        const EsitoLettura e = VKCaricaLavoro(letto, dir.path() / "Campo Nord.VKW", cl);
        ASSERT_TRUE(e.FineTrovata);
        prova::ExpectStessoContenuto(w, letto);
        const auto l = vp.VKElGr.Copia();
        ASSERT_EQ(ctx.Oggetti.size(), l.LOgg.size());
        for (std::size_t i = 0; i < l.LOgg.size(); ++i) {
            EXPECT_EQ(ctx.Oggetti[i].Testo, l.LOgg[i].Testo);
            EXPECT_EQ(ctx.Oggetti[i].X2, l.LOgg[i].X2);
            EXPECT_EQ(ctx.Oggetti[i].ColOut, l.LOgg[i].ColOut);
        }
        EXPECT_EQ(ctx.Poligono, l.LPolygon);
        if (ctx.Pandrel)
            EXPECT_EQ(*ctx.Pandrel, progetto);
        else
            EXPECT_TRUE(progetto.empty());
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace velkor
