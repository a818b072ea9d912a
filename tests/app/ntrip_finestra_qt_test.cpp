// labels: ntrip
//
// The caster profiles window over its logic, off-screen: it shows the
// client's fields with the password masked, Escape does not close it, and
// the save button stores the typed profile and closes.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "app/support/qt_app.h"
#include "core/credenziali.h"
#include "core/ini_file.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/ntrip_client.h"
#include "positioning/qt/ntrip_profili_dialog.h"

namespace velkor {
namespace {

namespace fs = std::filesystem;

template <class T>
T* figlio(QWidget* w, const QString& testo = {})
{
    for (T* c : w->findChildren<T*>()) {
        if constexpr (std::is_same_v<T, QPushButton>) {
            if (c->text() == testo)
                return c;
        } else {
            return c;
        }
    }
    return nullptr;
}

TEST(FinestraMountPoint, ShowsMaskedAndSavesThroughItsButtonOnly)
{
    static std::atomic<int> n{0};
    const fs::path dir = fs::temp_directory_path() /
                         ("velkor_mpqt_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
    fs::create_directories(dir);
    std::ofstream(dir / "VELKOR.INI") << "[MountPoint]\r\nName=Casa\r\nMountPoint=MNT1\r\nServer=127.0.0.1\r\n"
                                         "Port=2101\r\nUserName=usr\r\nPassword=pwd\r\n";
    ArchivioCredenziali cred(dir / "VELKOR.CRED");
    CorrezioniNtrip code;
    TMountPoint mp(code, dir / "VELKOR.INI", cred);

    bool visto = false;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        auto edits = w->findChildren<QLineEdit*>();
        QLineEdit* password = nullptr;
        for (QLineEdit* e : edits)
            if (e->echoMode() == QLineEdit::Password)
                password = e;
        ASSERT_NE(password, nullptr) << "the password is shown masked";
        EXPECT_EQ(password->text(), QStringLiteral("pwd"));
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()) << "only the save button closes the window";

        QComboBox* nome = w->findChildren<QComboBox*>().at(0);
        nome->setEditText(QStringLiteral("Nuovo"));
        QPushButton* aggiungi = figlio<QPushButton>(w, QStringLiteral("+"));
        ASSERT_NE(aggiungi, nullptr);
        aggiungi->click();
        EXPECT_EQ(nome->count(), 1);
        QPushButton* salva = figlio<QPushButton>(w, QStringLiteral("Save"));
        ASSERT_NE(salva, nullptr);
        visto = true;
        salva->click();
    });
    EXPECT_EQ(F_MountPointFinestra(mp, dir / "MOUNTPOINT.INF", cred), QDialog::Accepted);
    EXPECT_TRUE(visto);

    IniFile inf;
    ASSERT_TRUE(inf.load(dir / "MOUNTPOINT.INF"));
    EXPECT_EQ(inf.readString("MountPoint_1", "Name", ""), "Nuovo");
    EXPECT_EQ(inf.readString("MountPoint_1", "Server", ""), "127.0.0.1");
    EXPECT_EQ(inf.readString("MountPoint_1", "Password", "?"), "");
    EXPECT_EQ(mp.Parametri().Name, "Nuovo");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace velkor
