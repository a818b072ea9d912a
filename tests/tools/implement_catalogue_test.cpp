// The built-in implement catalogue: its size and shape, what each edition is
// offered, and the picture tidy-up that goes with the numbered device names.
// labels: tools

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/temp_dir.h"
#include "tools/device_names.h"
#include "tools/implement_catalogue.h"
#include "tools/tool_pictures.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Pins the totals and the order of the built-in list, so adding, removing or moving an implement
// or device means updating the numbers here too.
TEST(ImplementCatalogue, SizeAndShape)
{
    const auto& cat = ListaAttrezzatureUsate();
    // Fatal on a mismatch, because the checks further down index cat[43] and call front() and
    // back(), which would be undefined on a shorter or empty list.
    ASSERT_EQ(cat.size(), 72u);
    std::size_t devices = 0;
    std::set<std::string> categories;
    std::set<std::string> letters;
    for (const RAttrezzaturaUsata& a : cat) {
        // Category and edition letters belong to the device records. The implement's own Nota and
        // Lettere stay empty, so an implement is offered or hidden through its devices.
        EXPECT_TRUE(a.Nota.empty()) << a.Nome;
        EXPECT_TRUE(a.Lettere.empty()) << a.Nome;
        EXPECT_FALSE(a.ListaDispositiviUsati.empty()) << a.Nome;
        for (const RDispositivoUsato& d : a.ListaDispositiviUsati) {
            // Counts records, not distinct names: a device listed under nine implements adds nine
            // to the total.
            ++devices;
            categories.insert(d.Nota);
            EXPECT_FALSE(d.Lettere.empty()) << d.Nome;
            // The sets collect the union over the whole catalogue, so the comparisons below fail
            // on a missing value as well as on a new or misspelt one.
            letters.insert(d.Lettere.begin(), d.Lettere.end());
        }
    }
    EXPECT_EQ(devices, 171u);
    // Written out as literal text instead of the kCat constants, so a changed category string in
    // the catalogue shows up here.
    EXPECT_EQ(categories, (std::set<std::string>{"PiantaPali", "Dispositivi 1", "Dispositivi 2", "Dispositivi PP",
                                                 "Industria 4.0"}));
    EXPECT_EQ(letters, (std::set<std::string>{"A", "B", "C", "D", "F", "H"}));

    EXPECT_EQ(cat.front().Nome, "Pandrel");
    EXPECT_EQ(cat[43].Nome, "Krone");
    EXPECT_EQ(cat.back().Nome, "Zunhammer");
    EXPECT_EQ(cat.back().ListaDispositiviUsati.front(),
              (RDispositivoUsato{"Botte - Zunhammer", "Industria 4.0", {"D"}}));
    // Compares the whole record, name, category and letters in their order, and also fixes the
    // device's position within its implement.
    EXPECT_EQ(cat[3].ListaDispositiviUsati[1],
              (RDispositivoUsato{"Sensore umidità", "Dispositivi 2", {"A", "B", "C", "D"}}));
    EXPECT_TRUE(ListaMacchineUsate().empty());
    // Built once: the same object every time.
    EXPECT_EQ(&ListaAttrezzatureUsate(), &ListaAttrezzatureUsate());
}

// The same device name may appear under several implements, each time as a separate record with
// its own category and letters. Merging them by name would lose entries.
TEST(ImplementCatalogue, RepeatedDeviceNamesAreRecordsOfTheirOwn)
{
    // These hold implement names, so a device repeated inside one implement would still count
    // once.
    std::set<std::string> withCentring;
    std::set<std::string> withVma3;
    for (const RAttrezzaturaUsata& a : ListaAttrezzatureUsate())
        for (const RDispositivoUsato& d : a.ListaDispositiviUsati) {
            if (d.Nome == "Scheda Centramento")
                withCentring.insert(a.Nome);
            if (d.Nome == "Atomizzatori - VMA 3")
                withVma3.insert(a.Nome);
        }
    EXPECT_EQ(withCentring.size(), 9u);
    EXPECT_EQ(withVma3, (std::set<std::string>{"Caffini", "Martignani", "MultiRow", "Nobili", "Ostervil"}));
}

// The catalogue seen through an edition: implement, edition, category and
// the device names offered.
struct EditionCase {
    const char* implement;
    char edition;
    std::string_view category;
    // The expected names in the order they are offered; an empty list means that nothing is
    // offered, which is a normal result and not an error.
    std::vector<std::string> names;
};

TEST(ImplementCatalogue, WhatEachEditionOffers)
{
    // Shared by two rows below, to show that "krone" and "Krone" give the same ten names in the
    // same order.
    const std::vector<std::string> krone = {
        "Rotopressa - Krone 1",        "Rotopressa - Krone 2",        "Rotopressa - Krone 3",
        "Pressa Quadra - Krone 4",     "Falciatrice - Krone 050-175", "Falciatrice - Krone 050-182",
        "Andanatore - Krone 050-195",  "Falciatrice - Krone 050-199", "Falciatrice - Krone 050-217",
        "VoltaFieno - Krone 050-218"};
    // Rows come in groups that change one input at a time. Pandrel under "Dispositivi 1" gives one
    // device in edition A and none in B, while Wendamo Pali in H gives three, one and one names
    // for three different categories. The unknown implement at the end gives an empty list.
    const std::vector<EditionCase> cases = {
        {"Krone", 'B', kCatIndustria40, {}},
        {"Krone", 'D', kCatIndustria40, krone},
        {"krone", 'D', kCatIndustria40, krone},  // implement names in any case
        {"Krone ", 'D', kCatIndustria40, {}},    // but not trimmed
        {"Pandrel", 'A', kCatDispositivi1, {"Semina Parcellare"}},
        {"Pandrel", 'B', kCatDispositivi1, {}},
        {"Parmindo", 'A', kCatIndustria40, {"Sarchiatrice - Parmindo"}},
        {"Parmindo", 'C', kCatIndustria40, {}},
        {"Vartelmo", 'A', kCatIndustria40, {"Piantatrice - Vartelmo"}},
        {"Vartelmo", 'D', kCatIndustria40, {}},
        {"Wendamo Pali", 'H', kCatPiantaPali, {"Wendamo 560 - 336", "Wendamo 544 - 336", "Wendamo 556 - 344"}},
        {"Wendamo Pali", 'H', kCatDispositivi1, {"Distanziometro"}},
        {"Wendamo Pali", 'H', kCatDispositivi2, {"050 - 327"}},
        {"Wendamo Pali", 'F', kCatPiantaPali, {}},
        {"Zantrel Pali", 'F', kCatPiantaPali, {"Zantrel Pali"}},
        {"Zantrel Pali", 'F', kCatDispositiviPP, {"Scheda Centramento"}},
        {"Zantrel Pali", 'H', kCatPiantaPali, {}},
        {"Zantrel Pali", 'A', kCatDispositiviPP, {}},
        {"Kolmira Viti", 'F', kCatPiantaPali, {"Kolmira Viti 1", "Kolmira Viti 2", "Kolmira Viti 3", "Kolmira EA01"}},
        {"Kolmira Viti", 'F', kCatIndustria40, {"Scheda Pistone 1"}},
        {"Escavatore Punta snodo", 'F', kCatDispositiviPP, {"Scheda Centramento", "Scheda 050 - 237"}},
        {"Escavatore Punta snodo", 'F', kCatPiantaPali, {}},
        {"Gregoire", 'A', kCatDispositivi1, {"Vendemmiatrice - Laser"}},
        {"Gregoire", 'A', kCatIndustria40, {}},
        {"Gregoire", 'D', kCatIndustria40,
         {"Vendemmiatrice - Gregoire 1", "Vendemmiatrice - Gregoire 2", "Vendemmiatrice - Gregoire 3"}},
        {"Mappe di Resa Mietitrebbia", 'C', kCatIndustria40, {"Mietitrebbia - Massey 1", "Mietitrebbia - Massey 2"}},
        {"Caterpillar", 'B', kCatDispositivi1, {"050 - 328", "551 - 344"}},
        {"Caterpillar", 'F', kCatDispositivi1, {}},
        {"Amazone", 'D', kCatIndustria40, {"ErpiceRotante - Amazone"}},
        {"Angeloni", 'B', kCatIndustria40,
         {"Aratro - Angeloni 050-176", "Ripuntatore - Angeloni 050-178", "Spandiconcime - Angeloni 050-188",
          "Dischiera - Angeloni 050-198", "RulloCostipatore - Angeloni 050-219"}},
        {"Angeloni", 'B', kCatDispositivi1, {}},
        {"Unknown implement", 'D', kCatIndustria40, {}},
    };
    for (const EditionCase& c : cases) {
        // The other two context fields keep the same values in every row, so the differences come
        // from the edition letter, the implement and the category.
        const ContestoEdizione ctx{c.edition, 1, 0};
        EXPECT_EQ(OttieniDispAttrezzature(ctx, c.implement, {c.category}), c.names)
            << c.implement << " / " << c.edition << " / " << c.category;
    }
}

TEST(ImplementCatalogue, MaschioOffersItsTwelveSeedDrillsInEveryTractorEditionAndAllInD)
{
    // The three editions are compared by count; the names at the ends of the list are checked for
    // D below.
    for (char edition : {'A', 'B', 'C'})
        EXPECT_EQ(OttieniDispAttrezzature({edition, 1, 0}, "Maschio", {kCatIndustria40}).size(), 12u) << edition;
    const auto d = OttieniDispAttrezzature({'D', 4, 0}, "Maschio", {kCatIndustria40});
    // Fatal, since front() and back() on an empty result would be undefined.
    ASSERT_EQ(d.size(), 23u);
    EXPECT_EQ(d.front(), "Rotopressa - Maschio 1");
    EXPECT_EQ(d.back(), "ErpiceRotante - Maschio 050-220");
    EXPECT_TRUE(OttieniDispAttrezzature({'F', 6, 0}, "Maschio", {kCatIndustria40}).empty());
}

// Returns a set because directory iteration has no defined order. Names keep their case, and
// subfolders are listed along with files but not entered.
std::set<std::string> namesIn(const fs::path& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

struct PictureCase {
    const char* what;
    std::vector<std::string> files;  // each holds its own name as content
    // The complete folder listing expected afterwards, so a leftover or an extra file fails the
    // case too.
    std::set<std::string> after;
    // Because each file starts out holding its own name, the content tells which original ended up
    // under a name. "Rotopressa - Krone1.bmp" containing "Rotopressa - Krone.bmp" proves a move,
    // and "X1.bmp" still containing "X1.bmp" proves that the existing picture was not overwritten
    // by X.
    std::vector<std::pair<std::string, std::string>> contents;  // file -> content after
};

TEST(ToolPictures, NumberedPicturesShareOneName)
{
    // A numbered X2 or "X 2" is what triggers the tidy-up, and the new name follows its spelling:
    // "Foo2.BMP" with "foo.bmp" gives "Foo1.bmp", with the capital F of the numbered file. A blank
    // before the number is kept.
    const std::vector<PictureCase> cases = {
        {"X and X2, no X1: X becomes X1",
         {"Rotopressa - Krone.bmp", "Rotopressa - Krone2.bmp"},
         {"Rotopressa - Krone1.bmp", "Rotopressa - Krone2.bmp"},
         {{"Rotopressa - Krone1.bmp", "Rotopressa - Krone.bmp"}}},
        {"X1 already there: X is deleted",
         {"X.bmp", "X1.bmp", "X2.bmp"},
         {"X1.bmp", "X2.bmp"},
         {{"X1.bmp", "X1.bmp"}}},
        {"X blank 2: the trimmed X moves to X blank 1",
         {"Rotopressa - Krone 2.bmp", "Rotopressa - Krone.bmp"},
         {"Rotopressa - Krone 1.bmp", "Rotopressa - Krone 2.bmp"},
         {{"Rotopressa - Krone 1.bmp", "Rotopressa - Krone.bmp"}}},
        {"names and extensions in any case", {"Foo2.BMP", "foo.bmp"}, {"Foo1.bmp", "Foo2.BMP"},
         {{"Foo1.bmp", "foo.bmp"}}},
        {"no X: nothing happens", {"Y2.bmp", "Y1.bmp"}, {"Y1.bmp", "Y2.bmp"}, {}},
        {"other files are left alone", {"Z2.png", "Z.bmp", "Z2.txt"}, {"Z.bmp", "Z2.png", "Z2.txt"}, {}},
    };
    for (const PictureCase& c : cases) {
        // A new folder for each case, so files from one row cannot act as the X or X1 of the next.
        TempDir dir;
        for (const std::string& f : c.files)
            writeBytes(dir / f, f);
        ToolImagesLoadList(dir.path());
        EXPECT_EQ(namesIn(dir.path()), c.after) << c.what;
        // Rows with an empty list check the names alone.
        for (const auto& [file, content] : c.contents)
            EXPECT_EQ(readBytes(dir / file), content) << c.what;
    }
}

TEST(ToolPictures, MissingFolderAndSubfoldersAreHarmless)
{
    TempDir dir;
    // A missing folder counts as nothing to do: zero renames and no exception, which would fail
    // the test.
    EXPECT_EQ(ToolImagesLoadList(dir / "missing").rinominate, 0);
    // Paired with W2.bmp below, a regular file of this name would be renamed to W1.bmp, as in the
    // table above. Being a folder, it must be neither moved nor deleted.
    fs::create_directory(dir / "W.bmp");  // a folder, not a picture
    writeBytes(dir / "W2.bmp", "w2");
    const EsitoRiordinoImmagini esito = ToolImagesLoadList(dir.path());
    EXPECT_EQ(esito.rinominate + esito.eliminate, 0);
    EXPECT_TRUE(fs::is_directory(dir / "W.bmp"));
}

} // namespace
} // namespace velkor
