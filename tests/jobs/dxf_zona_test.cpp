// labels: drawings mend
//
// A DXF's coordinates are plane coordinates as they stand: a drawing that
// cannot lie in the job's coordinate zone (a CAD drawing round the origin, a
// drawing of another zone or hemisphere) is refused with a message and
// nothing of it reaches the job or the map; a drawing inside the zone loads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lavoro.h"
#include "core/view_porta.h"
#include "jobs/dxf_lavoro.h"
#include "jobs/support/lavoro_prova.h"

namespace velkor {
namespace {

// One LINE from (e1, n1) to (e2, n2).
std::string linea(const char* e1, const char* n1, const char* e2, const char* n2)
{
    return std::string("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n") + e1 + "\n 20\n" + n1 + "\n 11\n" + e2 +
           "\n 21\n" + n2 + "\n  0\nENDSEC\n  0\nEOF\n";
}

TEST(DxfZona, ThePlaneExtentOfAZone)
{
    struct Caso {
        int sistema;
        double e, n;
        bool dentro;
    } const casi[] = {
        {0, 500000, 5000000, true},   {0, 166000, 0, true},       {0, 834000, 9999999, true},
        {0, 10, 20, false},           {0, 50000, 5000000, false}, {0, 950000, 5000000, false},
        {0, 500000, -5, false},       {0, 500000, 10000001, false}, {1, 10, 20, true},
        {1, -1, 500000, false},       {2, 600000, 10000001, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(DentroZonaPiana(c.sistema, c.e, c.n), c.dentro) << c.sistema << " " << c.e << " " << c.n;
    EXPECT_FALSE(DentroZonaPiana(0, std::nan(""), 5000000));
}

TEST(DxfZona, ADrawingOutsideTheZoneIsRefusedWithAMessage)
{
    prova::CartellaTemp t;
    struct Caso {
        const char* nome;
        std::string testo;
        bool caricato;
    } const casi[] = {
        {"campo.dxf", linea("500000", "5000000", "500200", "5000100"), true},
        {"cad.dxf", linea("0", "0", "200", "100"), false},
        // Only the line's second point is outside.
        {"meta.dxf", linea("500000", "5000000", "1500000", "5000100"), false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::ofstream(t.path() / c.nome, std::ios::binary) << c.testo;
        std::vector<std::string> messaggi;
        ContestoDisegni k;
        k.DirDXF = t.path();
        k.Sistema = 0;
        k.Messaggio = [&messaggi](const std::string& m) { messaggi.push_back(m); };
        TViewPorta vista;
        k.Vista = &vista;

        TWork linee;
        linee.Modalita = 2;
        VKCaricaLineeDXF(linee, c.nome, k);
        TWork dxf;
        dxf.Modalita = 7;
        VKCaricaContornoDXF(dxf, c.nome, k);
        TWork mappa;
        mappa.Modalita = 4;
        VKCaricaContornoDXF(mappa, c.nome, k);
        std::size_t oggetti = 0;
        vista.VKElGr.Leggi([&oggetti](const auto& l) { oggetti = l.LOgg.size(); });

        EXPECT_EQ(linee.LFile.size(), c.caricato ? 1u : 0u);
        EXPECT_EQ(dxf.DXFLineList.size(), c.caricato ? 1u : 0u);
        EXPECT_EQ(oggetti, c.caricato ? 1u : 0u);
        if (c.caricato) {
            EXPECT_TRUE(messaggi.empty());
        } else {
            ASSERT_EQ(messaggi.size(), 3u);
            for (const std::string& m : messaggi)
                EXPECT_NE(m.find("outside the coordinate zone"), std::string::npos) << m;
        }
    }
}

TEST(DxfZona, ADrawingOfTheJobsGroupOutsideTheZoneIsLeftOutWithAMessage)
{
    prova::CartellaTemp t;
    std::ofstream(t.path() / "CAMPO_NORD_A_1.DXF", std::ios::binary) << linea("500000", "5000000", "500200", "5000100");
    std::ofstream(t.path() / "CAMPO_CAD_A_2.DXF", std::ios::binary) << linea("0", "0", "200", "100");
    std::vector<std::string> messaggi;
    ContestoDisegni k;
    k.DirDXF = t.path();
    k.Sistema = 0;
    k.Messaggio = [&messaggi](const std::string& m) { messaggi.push_back(m); };

    TWork w;
    w.Modalita = 7;
    w.Nome = "CAMPO_1";
    VKAggiungiDatiDXF(w, k);

    ASSERT_EQ(w.DXFDrawList.size(), 1u);
    EXPECT_TRUE(w.DXFDrawList.front().starts_with("CAMPO_NORD_A_1|")) << w.DXFDrawList.front();
    EXPECT_EQ(w.DXFLineList.size(), 1u);
    ASSERT_EQ(messaggi.size(), 1u);
    EXPECT_NE(messaggi.front().find("CAMPO_CAD_A_2: "), std::string::npos) << messaggi.front();
    EXPECT_NE(messaggi.front().find("outside the coordinate zone"), std::string::npos) << messaggi.front();
}

} // namespace
} // namespace velkor
