// The seven pick lists of the tool folder: reading the files, the crops from
// the translations, the caps for files from outside, the Add routines and
// the editor's atomic rewrite, and the pick-list editor's codes.
// labels: tools

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "core/traduzioni.h"
#include "platform/text_encoding.h"
#include "support/temp_dir.h"
#include "tools/file_di_testo.h"
#include "tools/pick_lists.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

std::string utf16(std::string_view utf8) { return platform::encodeText(utf8, platform::TextEncoding::Utf16LE); }

template <class V>
std::vector<std::string> nomi(const V& v)
{
    std::vector<std::string> out;
    for (const auto& e : v)
        out.push_back(e.Nome);
    return out;
}

// The crop names as the new-job page registers them.
void registraColture(Traduzioni& t)
{
    const char* crops[] = {"Maize", "Grain",     "Barley", "Wheat", "Soya",     "Herb",  "Rape",
                           "Sunflower", "Beet", "Chicory", "Beans", "Tomatoes", "Shrub", "Weed"};
    int n = 0;
    for (const char* c : crops)
        t.Trad_AddVoice("Culture" + std::to_string(++n), c);
}

TEST(PickLists, FilesAsTheyStand)
{
    TempDir dir;
    writeBytes(dir / "WORKS.INF", "A\r\n\r\nB");
    writeBytes(dir / "MATERIALS.INF", utf16("Concime città\r\n  Urea 46 \r\n"));
    writeBytes(dir / "companies.inf", "Az. Rossi\nAz. Bianchi\n");  // any case, LF ends
    writeBytes(dir / "FIELDS.INF",
               "Campo nord;45.123456;9.654321;250.5\r\n"
               "Solo nome\r\n"
               "Virgola;45,5;9.5;100\r\n"
               "Mezzo;44.5\r\n"
               ";1;2;3\r\n");
    writeBytes(dir / "MACHINE.INF", platform::encodeText("Trattore più\r\n", platform::TextEncoding::Ansi));
    writeBytes(dir / "TOOLS.INF", "\xEF\xBB\xBFSeminatrice\r\nErpice\r\n");
    Traduzioni trad;
    registraColture(trad);

    TListePick liste;
    liste.ToolFileInfLoadList(dir.path(), trad);
    const auto l = liste.Liste();
    EXPECT_EQ(nomi(l->ListaFileLavori), (std::vector<std::string>{"", "A", "", "B"}));
    EXPECT_EQ(nomi(l->ListaFileMateriali), (std::vector<std::string>{"", "Concime città", "  Urea 46 "}));
    EXPECT_EQ(nomi(l->ListaFileAziende), (std::vector<std::string>{"", "Az. Rossi", "Az. Bianchi"}));
    EXPECT_EQ(nomi(l->ListaFileMacchine), (std::vector<std::string>{"Trattore più"}));
    EXPECT_EQ(nomi(l->ListaFileAttrezzature), (std::vector<std::string>{"Seminatrice", "Erpice"}));

    struct Field {
        std::string nome;
        double lat, lon, raggio;
    };
    const std::vector<Field> fields = {{"", 0, 0, 0},
                                       {"Campo nord", 45.123456, 9.654321, 250.5},
                                       {"Solo nome", 0, 0, 0},
                                       {"Virgola", 0, 9.5, 100},
                                       {"Mezzo", 44.5, 0, 0},
                                       {"", 1, 2, 3}};
    ASSERT_EQ(l->ListaFileCampi.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(l->ListaFileCampi[i].Nome, fields[i].nome) << i;
        EXPECT_DOUBLE_EQ(l->ListaFileCampi[i].Lat, fields[i].lat) << i;
        EXPECT_DOUBLE_EQ(l->ListaFileCampi[i].Lon, fields[i].lon) << i;
        EXPECT_DOUBLE_EQ(l->ListaFileCampi[i].Raggio, fields[i].raggio) << i;
    }
}

TEST(PickLists, CropsFromTheTranslationsOnlyWithoutAFile)
{
    Traduzioni trad;
    registraColture(trad);
    trad.Trad_AddVoice("Culture16", "After a gap");  // never reached: Culture15 is empty

    TempDir none;
    TListePick a;
    a.ToolFileInfLoadList(none.path(), trad);
    const auto crops = nomi(a.Liste()->ListaFileColture);
    ASSERT_EQ(crops.size(), 15u);
    EXPECT_EQ(crops[0], "");
    EXPECT_EQ(crops[1], "Maize");
    EXPECT_EQ(crops[14], "Weed");
    // Without files: only the leading entries.
    EXPECT_EQ(nomi(a.Liste()->ListaFileLavori), std::vector<std::string>{""});
    EXPECT_EQ(a.Liste()->ListaFileCampi.size(), 1u);
    EXPECT_TRUE(a.Liste()->ListaFileMacchine.empty());
    EXPECT_TRUE(a.Liste()->ListaFileAttrezzature.empty());

    TempDir empty;
    writeBytes(empty / "CULTURE.INF", "");
    TListePick b;
    b.ToolFileInfLoadList(empty.path(), trad);
    EXPECT_EQ(nomi(b.Liste()->ListaFileColture), std::vector<std::string>{""});

    // A crop file that cannot be read gives the crops of the language too.
    TempDir broken;
    fs::create_directory(broken / "CULTURE.INF");
    TListePick c;
    c.ToolFileInfLoadList(broken.path(), trad);
    EXPECT_EQ(c.Liste()->ListaFileColture.size(), 15u);
    EXPECT_TRUE(c.Esiste(ListaPick::Colture));
}

TEST(PickLists, ASecondLoadChangesNothing)
{
    TempDir dir;
    writeBytes(dir / "WORKS.INF", "Aratura\r\n");
    Traduzioni trad;
    TListePick liste;
    liste.ToolFileInfLoadList(dir.path(), trad);
    const auto first = liste.Liste();
    EXPECT_TRUE(liste.Esiste(ListaPick::Lavori));

    writeBytes(dir / "WORKS.INF", "Semina\r\nRaccolta\r\n");
    writeBytes(dir / "TOOLS.INF", "Erpice\r\n");
    liste.ToolFileInfLoadList(dir.path(), trad);
    EXPECT_EQ(liste.Liste(), first);
    EXPECT_EQ(nomi(liste.Liste()->ListaFileLavori), (std::vector<std::string>{"", "Aratura"}));
}

TEST(PickLists, FilesFromOutsideAreCapped)
{
    TempDir dir;
    std::string many;
    for (std::size_t i = 0; i < kMaxVociLista + 5; ++i)
        many += "W" + std::to_string(i) + "\r\n";
    writeBytes(dir / "WORKS.INF", many);
    writeBytes(dir / "TOOLS.INF", "Erpice\r\n");
    fs::resize_file(dir / "TOOLS.INF", kMaxDimensioneFileLista + 1);
    writeBytes(dir / "FIELDS.INF", "F;1;2;3\r\n");
    fs::resize_file(dir / "FIELDS.INF", kMaxDimensioneFileLista + 1);

    TListePick liste;
    liste.ToolFileInfLoadList(dir.path(), Traduzioni());
    const auto l = liste.Liste();
    ASSERT_EQ(l->ListaFileLavori.size(), kMaxVociLista + 1);  // with the leading entry
    EXPECT_EQ(l->ListaFileLavori.back().Nome, "W" + std::to_string(kMaxVociLista - 1));
    EXPECT_TRUE(l->ListaFileAttrezzature.empty());
    ASSERT_EQ(l->ListaFileCampi.size(), 1u);
    EXPECT_EQ(l->ListaFileCampi[0].Nome, "");
}

TEST(PickLists, AddAndEmptyForTheEditor)
{
    TListePick liste;
    const auto before = liste.Liste();
    // A list not loaded yet is created with its leading entry first.
    liste.AddListaFileAziende("Az. Verdi");
    liste.AddListaFileMacchine("");
    liste.AddListaFileCampi("Campo", 45.5, 9.25, 120);
    const auto l = liste.Liste();
    EXPECT_EQ(nomi(l->ListaFileAziende), (std::vector<std::string>{"", "Az. Verdi"}));
    EXPECT_EQ(nomi(l->ListaFileMacchine), std::vector<std::string>{""});
    ASSERT_EQ(l->ListaFileCampi.size(), 2u);
    EXPECT_DOUBLE_EQ(l->ListaFileCampi[1].Raggio, 120);
    EXPECT_TRUE(before->ListaFileAziende.empty()) << "a reader keeps what it took";

    // The load leaves the created lists alone.
    TempDir dir;
    writeBytes(dir / "COMPANIES.INF", "Az. Neri\r\n");
    liste.ToolFileInfLoadList(dir.path(), Traduzioni());
    EXPECT_EQ(nomi(liste.Liste()->ListaFileAziende), (std::vector<std::string>{"", "Az. Verdi"}));

    liste.SvuotaLista(ListaPick::Aziende);
    liste.SvuotaLista(ListaPick::Attrezzature);
    EXPECT_EQ(nomi(liste.Liste()->ListaFileAziende), std::vector<std::string>{""});
    EXPECT_TRUE(liste.Liste()->ListaFileAttrezzature.empty());
    liste.AddListaFileLavori("X");
    liste.AddListaFileMateriali("Y");
    liste.AddListaFileColture("Z");
    liste.AddListaFileAttrezzature("T");
    EXPECT_EQ(nomi(liste.Liste()->ListaFileLavori), (std::vector<std::string>{"", "X"}));
    EXPECT_EQ(nomi(liste.Liste()->ListaFileMateriali), (std::vector<std::string>{"", "Y"}));
    EXPECT_EQ(nomi(liste.Liste()->ListaFileColture), (std::vector<std::string>{"", "Z"}));
    EXPECT_EQ(nomi(liste.Liste()->ListaFileAttrezzature), std::vector<std::string>{"T"});
}

TEST(PickLists, TheTableOfLists)
{
    EXPECT_EQ(fileListaPick(ListaPick::Lavori), "WORKS.INF");
    EXPECT_EQ(fileListaPick(ListaPick::Attrezzature), "TOOLS.INF");
    EXPECT_EQ(codiceEditorListaPick(ListaPick::Campi), "NJ_CAMP");
    EXPECT_EQ(codiceEditorListaPick(ListaPick::Macchine), "TL_NAME");
    EXPECT_TRUE(voceVuotaIniziale(ListaPick::Aziende));
    EXPECT_FALSE(voceVuotaIniziale(ListaPick::Macchine));
}

TEST(PickLists, EditorSaveIsUtf16AndReadsBackTheSame)
{
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    const bool italian = std::setlocale(LC_ALL, "it_IT.UTF-8") != nullptr;
    std::locale oldGlobal;
    if (italian)
        oldGlobal = std::locale::global(std::locale("it_IT.UTF-8"));
    const std::string field = rigaDaCampo(TListaFileCampi{"Campo sud", 45.5, -9.125, 1250.25});
    if (italian) {
        std::locale::global(oldGlobal);
        std::setlocale(LC_ALL, oldC.c_str());
    }
    EXPECT_EQ(field, "Campo sud;45.500000;-9.125000;1250.250");

    TempDir dir;
    writeBytes(dir / "fields.inf", "old\r\n");
    const std::vector<std::string> righe = {field, "", "Two\r\nlines", "Città"};
    std::string error;
    ASSERT_TRUE(SalvaFileLista(dir.path(), ListaPick::Campi, righe, &error)) << error;
    EXPECT_FALSE(fs::exists(dir / "FIELDS.INF") && !fs::equivalent(dir / "FIELDS.INF", dir / "fields.inf"));
    const std::string bytes = readBytes(dir / "fields.inf");
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(platform::decodeText(bytes).utf8, field + "\r\n\r\nTwo  lines\r\nCittà\r\n");

    TListePick liste;
    liste.ToolFileInfLoadList(dir.path(), Traduzioni());
    const auto& campi = liste.Liste()->ListaFileCampi;
    ASSERT_EQ(campi.size(), 5u);
    EXPECT_EQ(campi[1].Nome, "Campo sud");
    EXPECT_DOUBLE_EQ(campi[1].Lon, -9.125);
    EXPECT_DOUBLE_EQ(campi[1].Raggio, 1250.25);
    EXPECT_EQ(campi[2].Nome, "");
    EXPECT_EQ(campi[3].Nome, "Two  lines");
    EXPECT_EQ(campi[4].Nome, "Città");

    EXPECT_FALSE(SalvaFileLista(dir / "missing", ListaPick::Lavori, righe, &error));
    EXPECT_FALSE(error.empty());
}

// The editor by its codes: what it shows, what saving leaves in the file
// and in the list, and a failed write that changes neither.
TEST(PickLists, EditorCodesShowAndSave)
{
    TempDir dir;
    writeBytes(dir / "WORKS.INF", "A\r\nB\r\n");
    writeBytes(dir / "MACHINE.INF", "T1\r\nT2\r\n");
    writeBytes(dir / "MALADIES.INF", "Rust\r\n");
    TListePick liste;
    liste.ToolFileInfLoadList(dir.path(), Traduzioni());

    // NJ_PROC shows its two entries without the leading empty one; saved
    // unchanged, the list is "", A, B and the file the two lines.
    const auto proc = RigheFileDiTesto("NJ_PROC", dir.path(), liste);
    EXPECT_EQ(proc, (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(SalvaFileDiTesto("NJ_PROC", dir.path(), liste, proc));
    EXPECT_EQ(nomi(liste.Liste()->ListaFileLavori), (std::vector<std::string>{"", "A", "B"}));
    EXPECT_EQ(platform::decodeText(readBytes(dir / "WORKS.INF")).utf8, "A\r\nB\r\n");

    // A field without a radius: radius 0, the line written as typed.
    const std::vector<std::string> campo = {"North;45.5;9.25"};
    ASSERT_TRUE(SalvaFileDiTesto("NJ_CAMP", dir.path(), liste, campo));
    ASSERT_EQ(liste.Liste()->ListaFileCampi.size(), 2u);
    EXPECT_EQ(liste.Liste()->ListaFileCampi[1].Nome, "North");
    EXPECT_DOUBLE_EQ(liste.Liste()->ListaFileCampi[1].Lon, 9.25);
    EXPECT_DOUBLE_EQ(liste.Liste()->ListaFileCampi[1].Raggio, 0.0);
    EXPECT_EQ(platform::decodeText(readBytes(dir / "FIELDS.INF")).utf8, "North;45.5;9.25\r\n");
    EXPECT_EQ(RigheFileDiTesto("NJ_CAMP", dir.path(), liste),
              (std::vector<std::string>{"North;45.500000;9.250000;0.000"}));

    // Every tractor deleted: the list is empty and MACHINE.INF too.
    EXPECT_EQ(RigheFileDiTesto("TL_NAME", dir.path(), liste), (std::vector<std::string>{"T1", "T2"}));
    ASSERT_TRUE(SalvaFileDiTesto("TL_NAME", dir.path(), liste, {}));
    EXPECT_TRUE(liste.Liste()->ListaFileMacchine.empty());
    EXPECT_EQ(platform::decodeText(readBytes(dir / "MACHINE.INF")).utf8, "");

    // MALADIES.INF is edited as a file; no list changes.
    const auto prima = liste.Liste();
    EXPECT_EQ(RigheFileDiTesto("MALADIES.INF", dir.path(), liste), (std::vector<std::string>{"Rust"}));
    ASSERT_TRUE(SalvaFileDiTesto("MALADIES.INF", dir.path(), liste, std::vector<std::string>{"Rust", "Mildew"}));
    EXPECT_EQ(platform::decodeText(readBytes(dir / "MALADIES.INF")).utf8, "Rust\r\nMildew\r\n");
    EXPECT_EQ(liste.Liste(), prima);

    // A code that would leave the tool folder names nothing.
    for (const char* codice : {"../VELKOR.INI", "sub/X.INF", "", ".."}) {
        EXPECT_TRUE(RigheFileDiTesto(codice, dir.path(), liste).empty()) << codice;
        EXPECT_FALSE(SalvaFileDiTesto(codice, dir.path(), liste, std::vector<std::string>{"x"})) << codice;
    }

    // A write that fails leaves the list as it was.
    const TempDir altro;
    TListePick vuote;
    vuote.AddListaFileLavori("Old");
    std::string errore;
    EXPECT_FALSE(SalvaFileDiTesto("NJ_PROC", altro / "missing", vuote, std::vector<std::string>{"New"}, &errore));
    EXPECT_FALSE(errore.empty());
    EXPECT_EQ(nomi(vuote.Liste()->ListaFileLavori), (std::vector<std::string>{"", "Old"}));
}

} // namespace
} // namespace velkor
