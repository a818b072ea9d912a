#include "positioning/qt/ntrip_profili_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>

namespace velkor {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QStringList lista(const std::vector<std::string>& v)
{
    QStringList l;
    for (const std::string& s : v)
        l << qs(s);
    return l;
}

void riempi(QComboBox* box, const std::vector<std::string>& voci, const std::string& testo)
{
    const QSignalBlocker blocco(box);
    box->clear();
    box->addItems(lista(voci));
    box->setEditText(qs(testo));
}

void impostaTesto(QLineEdit* box, const std::string& valore)
{
    if (box->text() != qs(valore))
        box->setText(qs(valore));
}

} // namespace

TFinMountPointFinestraDialog::TFinMountPointFinestraDialog(TMountPoint& mountPoint,
                                                           const std::filesystem::path& fileInf,
                                                           ArchivioCredenziali& credenziali,
                                                           std::function<void()> mostraTastiera, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      modello_(mountPoint, fileInf, credenziali), mostraTastiera_(std::move(mostraTastiera))
{
    setWindowTitle(QStringLiteral("NTRIP"));
    setModal(true);

    CbName = new QComboBox(this);
    CbName->setEditable(true);
    CbName->setInsertPolicy(QComboBox::NoInsert);
    SbAddName = new QPushButton(QStringLiteral("+"), this);
    SbDelName = new QPushButton(QStringLiteral("-"), this);
    CbBase = new QComboBox(this);
    CbBase->setEditable(true);
    CbBase->setInsertPolicy(QComboBox::NoInsert);
    CbBase->setAutoFillBackground(true);
    SbListBase = new QPushButton(QStringLiteral("..."), this);
    EdServer = new QLineEdit(this);
    EdPort = new QLineEdit(this);
    EdUsername = new QLineEdit(this);
    EdPassword = new QLineEdit(this);
    EdPassword->setEchoMode(QLineEdit::Password);
    SbKeyboard = new QPushButton(QStringLiteral("Keyboard"), this);
    SbKeyboard->setVisible(static_cast<bool>(mostraTastiera_));
    ImgSave = new QPushButton(QStringLiteral("Save"), this);
    TmrBase = new QTimer(this);
    TmrBase->setInterval(500);

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    g->addWidget(CbName, 0, 1);
    g->addWidget(SbAddName, 0, 2);
    g->addWidget(SbDelName, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Mount Point:"), this), 1, 0);
    g->addWidget(CbBase, 1, 1);
    g->addWidget(SbListBase, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Server:"), this), 2, 0);
    g->addWidget(EdServer, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Port:"), this), 3, 0);
    g->addWidget(EdPort, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Username:"), this), 4, 0);
    g->addWidget(EdUsername, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("Password:"), this), 5, 0);
    g->addWidget(EdPassword, 5, 1);
    g->addWidget(SbKeyboard, 6, 0);
    g->addWidget(ImgSave, 6, 1, 1, 3);

    auto& c = modello_.campi();
    connect(CbName, &QComboBox::editTextChanged, this, [&c](const QString& t) { c.Name = t.toStdString(); });
    connect(CbName, &QComboBox::textActivated, this, [this, &c](const QString& t) {
        c.Name = t.toStdString();
        modello_.CaricaNome();
        mostra();
    });
    connect(CbBase, &QComboBox::editTextChanged, this, [&c](const QString& t) { c.Base = t.toStdString(); });
    connect(EdServer, &QLineEdit::textEdited, this, [&c](const QString& t) { c.Server = t.toStdString(); });
    connect(EdPort, &QLineEdit::textEdited, this, [&c](const QString& t) { c.Port = t.toStdString(); });
    connect(EdUsername, &QLineEdit::textEdited, this, [&c](const QString& t) { c.UserName = t.toStdString(); });
    connect(EdPassword, &QLineEdit::textEdited, this, [&c](const QString& t) { c.Password = t.toStdString(); });
    connect(SbAddName, &QPushButton::clicked, this, [this] {
        modello_.SbAddNameClick();
        mostra();
    });
    connect(SbDelName, &QPushButton::clicked, this, [this] {
        modello_.SbDelNameClick();
        mostra();
    });
    connect(SbListBase, &QPushButton::clicked, this, [this] {
        modello_.SbListBaseClick();
        mostra();
        TmrBase->start();
    });
    connect(TmrBase, &QTimer::timeout, this, [this] {
        if (modello_.TmrBaseTick()) {
            TmrBase->stop();
            mostra();
        }
    });
    connect(SbKeyboard, &QPushButton::clicked, this, [this] {
        if (mostraTastiera_)
            mostraTastiera_();
    });
    connect(ImgSave, &QPushButton::clicked, this, [this] {
        TmrBase->stop();
        std::string errore;
        if (!modello_.ImgSaveClick(&errore))
            QMessageBox::warning(this, windowTitle(), qs("The caster profiles could not be saved: " + errore));
        accept();
    });
}

void TFinMountPointFinestraDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    modello_.FormShow();
    mostra();
    // Centred across the screen, at the top edge of the main window.
    if (const QScreen* schermo = screen()) {
        const QRect r = schermo->availableGeometry();
        const int y = parentWidget() != nullptr ? parentWidget()->window()->geometry().top() : r.top();
        move(r.left() + (r.width() - width()) / 2, y);
    }
}

void TFinMountPointFinestraDialog::coloreBasi()
{
    QPalette p = CbBase->palette();
    p.setColor(QPalette::Base, modello_.ListaOliva() ? QColor(128, 128, 0) : palette().color(QPalette::Base));
    CbBase->setPalette(p);
}

void TFinMountPointFinestraDialog::mostra()
{
    const CampiMountPoint& c = modello_.campi();
    riempi(CbName, c.Nomi, c.Name);
    riempi(CbBase, c.Basi, c.Base);
    impostaTesto(EdServer, c.Server);
    impostaTesto(EdPort, c.Port);
    impostaTesto(EdUsername, c.UserName);
    impostaTesto(EdPassword, c.Password);
    coloreBasi();
}

int F_MountPointFinestra(TMountPoint& mountPoint, const std::filesystem::path& fileInf,
                         ArchivioCredenziali& credenziali, std::function<void()> mostraTastiera, QWidget* parent)
{
    TFinMountPointFinestraDialog finestra(mountPoint, fileInf, credenziali, std::move(mostraTastiera), parent);
    return finestra.exec();
}

} // namespace velkor
