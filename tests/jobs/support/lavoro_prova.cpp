#include "jobs/support/lavoro_prova.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "guidance/crea_sezioni.h"
#include "core/stringhe.h"
#include "jobs/codec_punti.h"
#include "platform/numbers.h"

namespace velkor::prova {

CartellaTemp::CartellaTemp()
{
    static std::atomic<int> n{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("velkor_jobs_" + std::to_string(::getpid()) + "_" + std::to_string(stamp) + "_" +
             std::to_string(n.fetch_add(1)));
    std::filesystem::create_directories(path_);
}

CartellaTemp::~CartellaTemp()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string LeggiFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TPunti PuntoProva(int i)
{
    TPunti p;
    p.Est = 500000.0 + i * 0.25;
    p.Nord = 4987000.0 + i * 0.125 - (i % 7) * 0.001;
    p.Quota = 120.0 + (i % 100) * 0.01;
    p.Dir = (i * 7) % 400 + 0.5;
    p.Nota = i % 50 == 0 ? "PASS_START" : "";
    p.Data = "20261217";
    p.Ora = "10:" + std::to_string(10 + i % 50) + ":00.00";
    p.Sat = static_cast<std::uint8_t>(5 + i % 20);
    p.Dop = 0.5f + static_cast<float>(i % 10) * 0.25f;
    p.Fila = i / 100;
    p.Fase = 2;
    p.LargAttStr = i % 3 == 0 ? "L1#R1" : "L1";
    p.Velocita = 7.5 + (i % 4) * 0.5;
    p.RunningColor = 0x00FF00 + i % 3;
    p.FinalColor = 0x008000;
    return p;
}

namespace {

TPunti punto(double e, double n, double q, double dir, const char* nota, int fila)
{
    TPunti p;
    p.Est = e;
    p.Nord = n;
    p.Quota = q;
    p.Dir = dir;
    p.Nota = nota;
    p.Data = "20261217";
    p.Ora = "10:11:12.50";
    p.Sat = 12;
    p.Dop = 1.25f;
    p.Fila = fila;
    p.Fase = 2;
    p.LargAttStr = "L1#R1";
    p.Velocita = 7.25;
    p.RunningColor = 65280;
    p.FinalColor = 32768;
    return p;
}

} // namespace

void RiempiLavoroGolden(TWork& w, ContestoScrittura& ctx)
{
    w.Nome = "Campo Nord";
    w.Descrizione = "Concimazione";
    w.Cliente = "Rossi";
    w.Operatore = "Mario";
    w.DataIniz = "20261217";
    w.SecTotali = 3600;
    w.Ver_BuildCrea = "812";
    w.Ver_BuildSave = "815";
    w.Ver_PrgName = "Velkor B 10.0 (815)";
    w.Ver_LangCode = "ITA";
    ctx.FusoUTM = 32;
    w.BaseRTK.Prevista = true;
    w.BaseRTK.Attiva = true;
    w.BaseRTK.X = 4400000.125;
    w.BaseRTK.Y = 700000.5;
    w.BaseRTK.Z = 4500000.0;
    w.BaseRTK.Est = 12.5;
    w.BaseRTK.Nord = -3.25;
    w.BaseRTK.Quota = 0.0;
    w.BaseRTK.TimeReadStr = "101112.00";
    w.Coltura = "Mais";
    w.TipoLav = "Semina";
    w.TipoMat = "Seme";
    w.Campo = "Podere";
    w.LatCentroCampo = 45.1234567;
    w.LonCentroCampo = 9.1234564;
    w.RaggioCampo = 150.0;
    w.Modalita = 6;
    w.SubModalita = 1;
    w.PassRifM2 = 2;
    w.NLast = 5;
    w.SumOffSetSx = -0.5;
    w.SumOffSetDx = 1.25;
    w.Fase = 2;
    w.SubFase = 1;
    w.FilaCorr = 3;
    w.ModPtA = punto(500000.0, 4987000.0, 120.0, 0.0, "A", 0);
    w.ModPtB = punto(500000.0, 4987100.0, 120.5, 0.0, "B", 0);
    w.Centro = punto(500050.0, 4987050.0, 0.0, 0.0, "", 0);
    w.Agganciato = 100;
    w.PInizFila = 7;
    w.IsWorking = true;
    w.InPausa = false;
    w.PausaX = 500010.0;
    w.PausaY = 4987600.5;
    w.PausaDir = 33.333;
    w.PausaLastX = 500011.0;
    w.PausaLastY = 4987601.0;
    w.PausaLastTC = 123456;
    w.IsLargIniz = true;
    ctx.TipoCoord = 1;
    ctx.ZoomJob = true;
    w.FreeSenzaCont = false;
    w.OffSetDist = 0.3;
    w.FileDXFImportato = "campo.dxf";
    w.FileDXFDisegnato = "";
    w.FileFatte = 2;
    w.PaliFatti = 14;
    w.Perimetro = 1234.5678;
    w.Area = 98765.43;
    w.AreaFatta.store(50000.0);
    w.DistFatta.store(2500.125);
    w.LitriTot = 300.0;
    w.LitriFatti = 120.5;
    w.RilMinX = 500000.0;
    w.RilMinY = 4987000.0;
    w.RilMaxX = 501000.0;
    w.RilMaxY = 4988000.0;
    ctx.IndiceAttrezzo = 1;
    TDatiAttrezzo& t = w.Campitor;
    t.Macchina = "Trattore";
    t.Attrezzatura = "Piantapali";
    t.DevMacchina = {"AUTOSTEER X", ""};
    t.DevAttrezzatura = {"PIANTAPALI", "", "", ""};
    t.LargMax = 6.0;
    t.LargSezStr = "";
    t.SezioniMax = 1;
    t.SezioniMin = 0;
    t.SezPrimaPass = "<ALL>";
    t.SezAttiveStr = "<ALL>";
    t.RaggioSM = 1.0;
    t.GPSDistPtLavoro = 2.5;
    t.GPSModelView = "UBLOX RTK";
    t.GPSDistAsseSterzo = 1.2;
    t.GPSDistLaterale = 0.0;
    t.GPSDistAvanti = 0.5;
    t.GPSAltezzaAnt = 3.0;

    w.LPunti.push_back(punto(500000.4567, 4987000.3211, 123.4, 45.5, "PASS_START", 1));
    w.LPunti.push_back(punto(500001.0, 4987001.0, 123.4, 45.5, "", 1));
    w.LContInt.push_back(punto(500002.0, 4987002.0, 0.0, 0.0, "", 0));
    w.LContEst.push_back(punto(500003.0, 4987003.0, 0.0, 0.0, "", 0));

    TFile c;
    c.Num = -100000;
    c.PT1 = punto(500000.0, 4987000.0, 0.0, 0.0, "", 0);
    c.PT2 = punto(500000.0, 4987100.0, 0.0, 0.0, "", 0);
    c.DistSx = 1.5;
    c.DistDx = 1.5;
    c.Fatta = 0;
    w.LPassateCont.push_back(c);

    TFile f;
    f.Num = 1;
    f.PT1 = punto(500003.0, 4987000.0, 0.0, 0.0, "", 1);
    f.PT2 = punto(500003.0, 4987100.0, 0.0, 0.0, "", 1);
    f.First = punto(500003.0, 4987001.0, 0.0, 0.0, "", 1);
    f.Last = punto(500003.0, 4987099.0, 0.0, 0.0, "", 1);
    f.DistSx = 3.0;
    f.DistDx = 3.0;
    f.Pezzo = 0;
    f.LPtPrg.push_back(punto(500003.0, 4987050.0, 0.0, 0.0, "", 1));
    TPassataSez s;
    s.DstAssMin = -3.0;
    s.DstAssMax = 0.0;
    s.DstAssMed = -1.5;
    TProgPassSez ps;
    ps.ProgIniz = 0.0;
    ps.ProgFine = 25.5;
    ps.PIniz = punto(500003.0, 4987001.0, 0.0, 0.0, "", 1);
    ps.PFine = punto(500003.0, 4987026.5, 0.0, 0.0, "", 1);
    s.LProgSez.push_back(ps);
    s.CodSez = "L1";
    f.LInfoSez.push_back(s);
    f.Fatta = 1;
    w.LFile.push_back(f);

    ROgg o;
    o.Tipo = "_PT_TEXT_R";
    o.X1 = 500000.0;
    o.Y1 = 4987000.0;
    o.Dir1 = 1.5708;
    o.DimX = 2.0;
    o.DimY = 2.0;
    o.ColIn = 255;
    o.ColOut = 0;
    o.Trasp = 255;
    o.Testo = "A";
    ctx.Oggetti.push_back(o);
    ctx.Poligono.push_back(RPolygon{1, 500000.0, 4987000.0, 0.0, "V1"});

    w.ExtraInclin = "2.5";
    w.ExtraVolt = "12.6";
    w.ExtraPiante = "140";

    EntPPali e;
    e.Numero = 1;
    e.Est = 500100.0;
    e.Nord = 4987100.0;
    e.Raggio = 0.3;
    e.Fila = 1;
    e.Palo = 1;
    e.DistAP = 0.0;
    e.Testo = "TODO";
    e.Quota = 0.0;
    w.LstPPali.push_back(e);
    ctx.PiantaPaliTestata = true;
    w.Punti_ABPPali = {{{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}, {7.0, 8.0}}};
}

void RiempiLavoroGrande(TWork& w, ContestoScrittura& ctx, int modalita, std::size_t punti)
{
    RiempiLavoroGolden(w, ctx);
    w.Modalita = modalita;
    w.LPunti.Svuota();
    for (std::size_t i = 0; i < punti; ++i)
        w.LPunti.push_back(PuntoProva(static_cast<int>(i)));
    for (int i = 0; i < 50; ++i) {
        w.LContInt.push_back(PuntoProva(1000 + i));
        w.LContEst.push_back(PuntoProva(2000 + i));
    }
    w.LFile.clear();
    for (int n = 0; n < 30; ++n) {
        TFile f;
        f.Num = n == 0 ? -100000 : n - 15;
        f.PT1 = PuntoProva(n);
        f.PT2 = PuntoProva(n + 1);
        f.First = PuntoProva(n + 2);
        f.Last = PuntoProva(n + 3);
        f.DistSx = n * 0.5;
        f.DistDx = n * 0.25;
        f.Pezzo = n % 3;
        f.Fatta = static_cast<std::uint8_t>(n % 2);
        for (int k = 0; k < n % 5; ++k)
            f.LPtPrg.push_back(PuntoProva(n * 10 + k));
        for (int b = 0; b < n % 4; ++b) {
            TPassataSez s;
            s.DstAssMin = -b;
            s.DstAssMax = b;
            s.DstAssMed = b * 0.5;
            s.CodSez = "S" + std::to_string(b);
            for (int q = 0; q < b; ++q)
                s.LProgSez.emplace_back(q * 10.0, q * 10.0 + 5.0, 1.0 * q, 2.0 * q, 3.0 * q, 4.0 * q);
            f.LInfoSez.push_back(s);
        }
        w.LFile.push_back(f);
        TFile c = f;
        c.Num = n + 1000;
        w.LPassateCont.push_back(c);
    }
    for (int i = 0; i < 20; ++i) {
        ROgg o;
        o.Tipo = "DXF_LINE";
        o.X1 = i;
        o.Y1 = i * 2;
        o.Z1 = 0.5;
        o.X2 = i + 1;
        o.Y2 = i * 2 + 1;
        o.Z2 = 0.25;
        o.Dir1 = 0.1;
        o.DimX = 1;
        o.DimY = 2;
        o.DistWarn = 3;
        o.ColIn = i;
        o.ColOut = -i;
        o.Trasp = 100;
        o.Testo = "linea " + std::to_string(i);
        ctx.Oggetti.push_back(o);
        ctx.Poligono.push_back(RPolygon{i, i * 1.5, i * 2.5, 0.0, "v" + std::to_string(i)});
    }
    for (int i = 0; i < 25; ++i) {
        EntPPali e;
        e.Numero = i;
        e.Est = 500000 + i;
        e.Nord = 4987000 + i;
        e.Raggio = 0.3;
        e.Fila = i / 5;
        e.Palo = i % 5;
        e.DistAP = i * 3.0;
        e.Testo = i % 2 ? "FATTO" : "";
        e.Quota = 1.5;
        w.LstPPali.push_back(e);
    }
    w.DXFTracciamento = 2;
    w.DXFNomeTracc = "tratto 1";
    for (int i = 0; i < 5; ++i) {
        w.DXFDrawList.push_back("disegno" + std::to_string(i) + "|B|0");
        w.DXFLineList.push_back("1|" + std::to_string(i) + "|2|3");
        w.DXFVertexPolylineList.push_back("p|" + std::to_string(i));
        w.DXFPointList.push_back("pt|" + std::to_string(i));
        w.DXFTextList.push_back("testo|" + std::to_string(i));
        w.DXFTraccList.push_back("tr|" + std::to_string(i));
    }
    if (modalita != 6 && modalita != 7 && modalita != 8)
        ctx.Pandrel = std::vector<std::string>{"BLOCCO1=1.000|2.000|3.000|4.000", "PARCELLA1_OK=1|2|"};
}

namespace {

TDatiAttrezzo attrezzoLetto(const TDatiAttrezzo& t)
{
    TDatiAttrezzo r;
    r.Macchina = TestoLibero(t.Macchina);
    r.Attrezzatura = TestoLibero(t.Attrezzatura);
    for (std::size_t i = 0; i < 2; ++i)
        r.DevMacchina[i] = TestoLibero(t.DevMacchina[i]);
    for (std::size_t i = 0; i < 4; ++i)
        r.DevAttrezzatura[i] = TestoLibero(t.DevAttrezzatura[i]);
    if (ToolTypeSection_Str(t.LargSezStr) != 0) {
        r.LargSezStr = TestoLibero(t.LargSezStr);
        r.LargMax = 0.0;
    } else {
        r.LargMax = t.LargMax;
        r.LargSezStr.clear();
    }
    r.SezPrimaPass = TestoLibero(t.SezPrimaPass);
    r.SezAttiveStr = TestoLibero(t.SezAttiveStr);
    r.RaggioSM = t.RaggioSM;
    r.GPSDistPtLavoro = t.GPSDistPtLavoro;
    ToolExtensionCalc(r);
    return r;
}

// Three decimals, as the file keeps them.
double r3(double v) { return FVal(platform::formatFixed(v, 3)); }

void expectPunto(const TPunti& a, const TPunti& b, bool latLon, const std::string& dove)
{
    SCOPED_TRACE(dove);
    TPunti atteso = Stringa2Punto(Punto2Stringa(a));
    if (latLon) {
        atteso.Lat = a.Lat;
        atteso.Lon = a.Lon;
    } else {
        atteso.Lat = b.Lat;
        atteso.Lon = b.Lon;
    }
    EXPECT_EQ(atteso, b) << Punto2Stringa(a) << "\n" << Punto2Stringa(b);
}

template <class L>
void expectPunti(const L& a, const L& b, bool latLon, const std::string& dove)
{
    ASSERT_EQ(a.size(), b.size()) << dove;
    for (std::size_t i = 0; i < a.size(); ++i) {
        expectPunto(a[i], b[i], latLon, dove + " " + std::to_string(i));
        if (::testing::Test::HasFailure())
            return;
    }
}

void expectPassate(const std::vector<TFile>& a, const std::vector<TFile>& b, const std::string& dove)
{
    ASSERT_EQ(a.size(), b.size()) << dove;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(dove + " pass " + std::to_string(i));
        const TFile& x = a[i];
        const TFile& y = b[i];
        EXPECT_EQ(x.Num, y.Num);
        expectPunto(x.PT1, y.PT1, false, "PT1");
        expectPunto(x.PT2, y.PT2, false, "PT2");
        expectPunto(x.First, y.First, false, "FIRST");
        expectPunto(x.Last, y.Last, false, "LAST");
        EXPECT_EQ(r3(x.DistSx), y.DistSx);
        EXPECT_EQ(r3(x.DistDx), y.DistDx);
        EXPECT_EQ(x.Pezzo, y.Pezzo);
        EXPECT_EQ(x.Fatta, y.Fatta);
        expectPunti(x.LPtPrg, y.LPtPrg, false, "PTPRJ");
        ASSERT_EQ(x.LInfoSez.size(), y.LInfoSez.size());
        for (std::size_t s = 0; s < x.LInfoSez.size(); ++s) {
            const TPassataSez& p = x.LInfoSez[s];
            const TPassataSez& q = y.LInfoSez[s];
            EXPECT_EQ(TestoLibero(p.CodSez), q.CodSez);
            EXPECT_EQ(r3(p.DstAssMin), q.DstAssMin);
            EXPECT_EQ(r3(p.DstAssMax), q.DstAssMax);
            EXPECT_EQ(r3(p.DstAssMed), q.DstAssMed);
            ASSERT_EQ(p.LProgSez.size(), q.LProgSez.size());
            for (std::size_t k = 0; k < p.LProgSez.size(); ++k) {
                EXPECT_EQ(r3(p.LProgSez[k].ProgIniz), q.LProgSez[k].ProgIniz);
                EXPECT_EQ(r3(p.LProgSez[k].ProgFine), q.LProgSez[k].ProgFine);
                expectPunto(p.LProgSez[k].PIniz, q.LProgSez[k].PIniz, false, "PTBEG");
                expectPunto(p.LProgSez[k].PFine, q.LProgSez[k].PFine, false, "PTEND");
            }
        }
    }
}

} // namespace

void ExpectStessoContenuto(const TWork& a, const TWork& b, bool latLon)
{
    auto t = [](const std::string& s) { return TestoLibero(s); };
    EXPECT_EQ(t(a.Nome), b.Nome);
    EXPECT_EQ(t(a.Descrizione), b.Descrizione);
    EXPECT_EQ(t(a.Cliente), b.Cliente);
    EXPECT_EQ(t(a.Operatore), b.Operatore);
    EXPECT_EQ(t(a.DataIniz), b.DataIniz);
    EXPECT_EQ(a.SecTotali, b.SecTotali);
    EXPECT_EQ(t(a.Ver_BuildCrea), b.Ver_BuildCrea);
    EXPECT_EQ(t(a.Ver_BuildSave), b.Ver_BuildSave);
    EXPECT_EQ(t(a.Ver_PrgName), b.Ver_PrgName);
    EXPECT_EQ(t(a.Ver_LangCode), b.Ver_LangCode);
    EXPECT_EQ(a.BaseRTK.Prevista, b.BaseRTK.Prevista);
    if (a.BaseRTK.Prevista) {
        EXPECT_EQ(a.BaseRTK.Attiva, b.BaseRTK.Attiva);
        EXPECT_EQ(r3(a.BaseRTK.X), b.BaseRTK.X);
        EXPECT_EQ(r3(a.BaseRTK.Y), b.BaseRTK.Y);
        EXPECT_EQ(r3(a.BaseRTK.Z), b.BaseRTK.Z);
        EXPECT_EQ(r3(a.BaseRTK.Est), b.BaseRTK.Est);
        EXPECT_EQ(r3(a.BaseRTK.Nord), b.BaseRTK.Nord);
        EXPECT_EQ(r3(a.BaseRTK.Quota), b.BaseRTK.Quota);
        EXPECT_EQ(t(a.BaseRTK.TimeReadStr), b.BaseRTK.TimeReadStr);
    }
    EXPECT_EQ(t(a.Coltura), b.Coltura);
    EXPECT_EQ(t(a.TipoLav), b.TipoLav);
    EXPECT_EQ(t(a.TipoMat), b.TipoMat);
    EXPECT_EQ(t(a.Campo), b.Campo);
    EXPECT_NEAR(a.LatCentroCampo, b.LatCentroCampo, 5e-7);
    EXPECT_NEAR(a.LonCentroCampo, b.LonCentroCampo, 5e-7);
    EXPECT_EQ(r3(a.RaggioCampo), b.RaggioCampo);
    EXPECT_EQ(a.Modalita, b.Modalita);
    EXPECT_EQ(a.SubModalita, b.SubModalita);
    EXPECT_EQ(a.PassRifM2, b.PassRifM2);
    EXPECT_EQ(2, b.NLast) << "NUMLINES is written, not read";
    EXPECT_EQ(r3(a.SumOffSetSx), b.SumOffSetSx);
    EXPECT_EQ(r3(a.SumOffSetDx), b.SumOffSetDx);
    EXPECT_EQ(a.Fase, b.Fase);
    EXPECT_EQ(a.SubFase, b.SubFase);
    EXPECT_EQ(a.FilaCorr, b.FilaCorr);
    expectPunto(a.ModPtA, b.ModPtA, false, "A");
    expectPunto(a.ModPtB, b.ModPtB, false, "B");
    if (a.PassRifM2 == 2)
        expectPunto(a.Centro, b.Centro, false, "centre");
    EXPECT_EQ(a.Agganciato, b.Agganciato);
    EXPECT_EQ(a.PInizFila, b.PInizFila);
    EXPECT_EQ(a.IsWorking, b.IsWorking);
    EXPECT_EQ(a.InPausa, b.InPausa);
    EXPECT_EQ(r3(a.PausaX), b.PausaX);
    EXPECT_EQ(r3(a.PausaY), b.PausaY);
    EXPECT_EQ(r3(a.PausaDir), b.PausaDir);
    EXPECT_EQ(r3(a.PausaLastX), b.PausaLastX);
    EXPECT_EQ(r3(a.PausaLastY), b.PausaLastY);
    EXPECT_EQ(a.PausaLastTC, b.PausaLastTC);
    EXPECT_EQ(a.IsLargIniz, b.IsLargIniz);
    EXPECT_EQ(a.FreeSenzaCont, b.FreeSenzaCont);
    EXPECT_EQ(r3(a.OffSetDist), b.OffSetDist);
    EXPECT_EQ(t(a.FileDXFImportato), b.FileDXFImportato);
    EXPECT_EQ(t(a.FileDXFDisegnato), b.FileDXFDisegnato);
    EXPECT_EQ(a.FileFatte, b.FileFatte);
    EXPECT_EQ(a.PaliFatti, b.PaliFatti);
    EXPECT_EQ(r3(a.Perimetro), b.Perimetro);
    EXPECT_EQ(r3(a.Area), b.Area);
    EXPECT_EQ(r3(a.AreaFatta.load()), b.AreaFatta.load());
    EXPECT_EQ(r3(a.DistFatta.load()), b.DistFatta.load());
    EXPECT_EQ(r3(a.LitriTot), b.LitriTot);
    EXPECT_EQ(r3(a.LitriFatti), b.LitriFatti);
    EXPECT_EQ(r3(a.RilMinX), b.RilMinX);
    EXPECT_EQ(r3(a.RilMinY), b.RilMinY);
    EXPECT_EQ(r3(a.RilMaxX), b.RilMaxX);
    EXPECT_EQ(r3(a.RilMaxY), b.RilMaxY);
    EXPECT_EQ(attrezzoLetto(a.Campitor), b.Campitor);
    for (auto m : {&TWork::ExtraInclin, &TWork::ExtraVolt, &TWork::ExtraPress, &TWork::ExtraPross,
                   &TWork::ExtraUltras, &TWork::ExtraInclMtr, &TWork::ExtraLitri, &TWork::ExtraLivello,
                   &TWork::ExtraSezione, &TWork::ExtraTemps, &TWork::ExtraGasolio, &TWork::ExtraCont,
                   &TWork::ExtraKili, &TWork::ExtraBalle, &TWork::ExtraPiante})
        EXPECT_EQ(t(a.*m), b.*m);

    expectPunti(a.LPunti, b.LPunti, latLon, "track");
    expectPunti(a.LContInt, b.LContInt, false, "inner contour");
    expectPunti(a.LContEst, b.LContEst, false, "outer contour");
    expectPassate(a.LPassateCont, b.LPassateCont, "contour passes");
    expectPassate(a.LFile, b.LFile, "passes");

    if (a.Modalita == 6 || a.Modalita == 8) {
        ASSERT_EQ(a.LstPPali.size(), b.LstPPali.size());
        for (std::size_t i = 0; i < a.LstPPali.size(); ++i) {
            EntPPali e = a.LstPPali[i];
            e.Testo = TestoLiberoSenzaVirgole(e.Testo);
            for (double* d : {&e.Est, &e.Nord, &e.Raggio, &e.DistAP, &e.Quota})
                *d = r3(*d);
            EXPECT_EQ(e, b.LstPPali[i]) << i;
        }
    } else {
        EXPECT_TRUE(b.LstPPali.empty());
    }
    if (a.Modalita == 7) {
        auto lista = [&](const std::vector<std::string>& x, const std::vector<std::string>& y) {
            ASSERT_EQ(x.size(), y.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                EXPECT_EQ(t(x[i]), y[i]);
        };
        lista(a.DXFDrawList, b.DXFDrawList);
        lista(a.DXFLineList, b.DXFLineList);
        lista(a.DXFVertexPolylineList, b.DXFVertexPolylineList);
        lista(a.DXFPointList, b.DXFPointList);
        lista(a.DXFTextList, b.DXFTextList);
        lista(a.DXFTraccList, b.DXFTraccList);
        EXPECT_EQ(t(a.DXFNomeTracc), b.DXFNomeTracc);
        EXPECT_EQ(a.DXFTracciamento, b.DXFTracciamento);
    } else {
        EXPECT_TRUE(b.DXFDrawList.empty());
    }
}

} // namespace velkor::prova
