// labels: drawings
//
// The DXF manager page's lists from the drawing folder: the tracing form's
// groups and tracing files, the plain form by the edition's mode (DXF and
// KML, or DXF and job files), shapefiles kept in their own sub-folder, and
// a drawing folder that is missing or blank.

#include "jobs/lista_dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jobs/support/lavoro_prova.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using Nomi = std::vector<std::string>;

const TRect kPannelloListaDxf{0, 0, 1024, 768};

void tocca(const fs::path& f)
{
    fs::create_directories(f.parent_path());
    std::ofstream(f) << "x";
}

Nomi ordinati(Nomi v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(CreaDxfManArea, TracingFormListsGroupsAndTracingFiles)
{
    prova::CartellaTemp dir;
    for (const char* n : {"PLOT1_03_A_X.DXF", "PLOT1_03_B_X.TRK", "PLOT2_01_C_Y.dxf",
                          // not tracing files
                          "PLOT1_03_B_X.DXF", "PLOT1_03_A.DXF", "PLOT1_0_3_A_X.DXF", "PLOT1.1_03_A_X.DXF",
                          "field.kml"})
        tocca(dir.path() / n);
    fs::create_directories(dir.path() / "PLOT3_01_A_Z.DXF"); // a folder, not a file

    const auto a = CreaDxfManArea(kPannelloListaDxf, dir.path(), 7, true);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Tracciamento);
    EXPECT_EQ(ordinati(a->LstDxf1), (Nomi{"PLOT1", "PLOT2"}));
    EXPECT_EQ(ordinati(a->LstDxf2), (Nomi{"PLOT1_03_A_X", "PLOT1_03_B_X", "PLOT2_01_C_Y"}));
    EXPECT_EQ(a->SelDxf, 0);
}

TEST(CreaDxfManArea, PlainFormByTheEditionsMode)
{
    prova::CartellaTemp dir;
    for (const char* n : {"a.DXF", "b.dxf", "c.KML", "d.VKW", "e.txt", ".hidden.DXF", "f.dxf.bak", "FIELD/FIELD.DBF",
                          "FIELD/FIELD.SHP", "FIELD/FIELD.SHX", "ROADS/roads.dbf", "ROADS/roads.shp",
                          "ROADS/roads.shx", "HALF/HALF.DBF", "HALF/HALF.SHP"})
        tocca(dir.path() / n);
    struct Caso {
        int modalita;
        Nomi attesi;
    };
    for (const Caso& c : {Caso{7, {"FIELD.SHP", "ROADS.SHP", "a.DXF", "b.dxf", "c.KML", "f.dxf.bak"}},
                          Caso{4, {"FIELD.SHP", "ROADS.SHP", "a.DXF", "b.dxf", "c.KML", "f.dxf.bak"}},
                          Caso{2, {"a.DXF", "b.dxf", "d.VKW", "f.dxf.bak"}},
                          Caso{1, {"a.DXF", "b.dxf", "d.VKW", "f.dxf.bak"}}}) {
        const auto a = CreaDxfManArea(kPannelloListaDxf, dir.path(), c.modalita, false);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->Tracciamento);
        EXPECT_EQ(ordinati(a->LstDxf1), c.attesi) << "mode " << c.modalita;
        EXPECT_TRUE(a->LstDxf2.empty());
    }
}

TEST(CreaDxfManArea, MissingFolderIsMadeBlankOneGivesNothing)
{
    prova::CartellaTemp dir;
    const fs::path nuova = dir.path() / "drawings" / "new";
    const auto a = CreaDxfManArea(kPannelloListaDxf, nuova, 7, false);
    EXPECT_TRUE(fs::is_directory(nuova));
    EXPECT_TRUE(a->LstDxf1.empty());
    EXPECT_EQ(a->Selezionato(), "");

    const auto vuota = CreaDxfManArea(kPannelloListaDxf, fs::path("  "), 7, false);
    EXPECT_TRUE(vuota->LstDxf1.empty());
    EXPECT_FALSE(fs::exists("  "));
    // The areas are there all the same: the page draws empty lists.
    EXPECT_EQ(vuota->AreaTot.Right, 1022);
}

} // namespace
} // namespace velkor
