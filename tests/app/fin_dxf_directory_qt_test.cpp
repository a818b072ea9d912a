// labels: drawings
//
// The drawing folder chooser off-screen: it opens on the drawing folder
// with its sub-folders (hidden ones left out), a touch walks into a folder
// and ".." back out, save gives the folder shown with a trailing "/",
// cancel gives nothing, and a folder that cannot be shown is ignored.

#include "app/fin_dxf_directory.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/support/qt_app.h"
#include "core/qt/aspetto_qt.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

struct CartellaChooser {
    CartellaChooser()
    {
        dir = fs::temp_directory_path() / ("velkor_dxfdir_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (const char* d : {"fields/north", "roads", ".cache"})
            fs::create_directories(dir / d);
        dir = fs::canonical(dir);
    }
    ~CartellaChooser() { fs::remove_all(dir); }
    fs::path dir;
};

std::vector<std::string> voci(QListWidget* l)
{
    std::vector<std::string> v;
    for (int i = 0; i < l->count(); ++i)
        v.push_back(testoStd(l->item(i)->text()));
    return v;
}

void tocca(QListWidget* l, const std::string& nome)
{
    const auto trovati = l->findItems(testoQt(nome), Qt::MatchExactly);
    ASSERT_EQ(trovati.size(), 1) << nome;
    emit l->itemClicked(trovati.front());
}

TEST(TFinDxfDirectory, WalksTheFoldersAndSavesTheOneShown)
{
    CartellaChooser c;
    TFinDxfDirectory f(c.dir);
    auto* lista = f.findChild<QListWidget*>(QStringLiteral("DlbDXF"));
    ASSERT_TRUE(lista);
    EXPECT_EQ(f.Cartella(), c.dir);
    EXPECT_EQ(voci(lista), (std::vector<std::string>{"..", "fields", "roads"}));

    tocca(lista, "fields");
    EXPECT_EQ(f.Cartella(), c.dir / "fields");
    EXPECT_EQ(voci(lista), (std::vector<std::string>{"..", "north"}));
    tocca(lista, "..");
    EXPECT_EQ(f.Cartella(), c.dir);
    tocca(lista, "roads");

    EXPECT_FALSE(f.MostraCartella(c.dir / "missing"));
    EXPECT_EQ(f.Cartella(), c.dir / "roads");

    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("ImgSalva")), Qt::LeftButton);
    ASSERT_TRUE(f.Risultato());
    EXPECT_EQ(f.Risultato()->string(), (c.dir / "roads").string() + "/");
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST(TFinDxfDirectory, CancelGivesNothingAndAMissingFolderIsIgnored)
{
    CartellaChooser c;
    TFinDxfDirectory f(c.dir / "not there");
    EXPECT_FALSE(f.Cartella().empty()) << "the list starts at a mount point";
    EXPECT_TRUE(fs::is_directory(f.Cartella()));
    QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("ImgAnnulla")), Qt::LeftButton);
    EXPECT_FALSE(f.Risultato());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

} // namespace
} // namespace velkor
