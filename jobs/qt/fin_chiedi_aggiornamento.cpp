/*
 * Asks a yes or no question in a modal window and returns the answer as a bool. The constructor
 * lays out the labels and buttons at fixed pixel positions and connects the two buttons;
 * F_ChiediAggiornamento runs the dialog and then reads OK, which only the accept button sets.
 */
#include "jobs/qt/fin_chiedi_aggiornamento.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "core/suoni.h"
#include "core/titolo_tastiera.h"

namespace velkor {

namespace {

QString chiediTesto(const char* codice, const char* inglese)
{
    return QString::fromStdString(TestoOppure(codice, inglese));
}

} // namespace

TFinChiediAggiornamento::TFinChiediAggiornamento(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName("FinChiediAggiornamento");
    setFixedSize(320, 480);
    // Whatever no child widget paints stays see-through, which is why both text labels carry their
    // own white background.
    setAttribute(Qt::WA_TranslucentBackground);

    ImgLimite = new QLabel(this);
    ImgLimite->setGeometry(64, 0, 192, 192);
    LbSoftwareUpdate = new QLabel(chiediTesto("StrSoftwareUpdate", "SOFTWARE UPDATE"), this);
    LbSoftwareUpdate->setGeometry(0, 200, 320, 80);
    LbSoftwareUpdate->setAlignment(Qt::AlignCenter);
    LbSoftwareUpdate->setStyleSheet("background: white;");
    QFont grassetto = LbSoftwareUpdate->font();
    grassetto.setBold(true);
    grassetto.setPixelSize(32);
    LbSoftwareUpdate->setFont(grassetto);
    LbTakeFewTime = new QLabel(chiediTesto("StrItWillTakeFewTime", "It will take few time"), this);
    LbTakeFewTime->setGeometry(0, 280, 320, 40);
    LbTakeFewTime->setAlignment(Qt::AlignCenter);
    LbTakeFewTime->setStyleSheet("background: white;");
    BtnAccept = new QPushButton(chiediTesto("StrAccept", "ACCEPT"), this);
    BtnAccept->setObjectName("BtnAccept");
    BtnAccept->setGeometry(64, 328, 192, 68);
    BtnContinue = new QPushButton(chiediTesto("StrContinueWithoutUpdate", "CONTINUE WITHOUT UPDATE"), this);
    BtnContinue->setObjectName("BtnContinue");
    BtnContinue->setGeometry(64, 404, 192, 68);

    connect(BtnAccept, &QPushButton::clicked, this, [this] {
        VKSuona(101);
        // Set before accept() ends the modal loop, since the caller reads this field and not the
        // result of exec().
        OK = true;
        accept();
    });
    connect(BtnContinue, &QPushButton::clicked, this, [this] {
        VKSuona(101);
        // OK keeps its initial false, as it does when the dialog is dismissed with Escape.
        reject();
    });
}

bool F_ChiediAggiornamento(QWidget* parent)
{
    TFinChiediAggiornamento f(parent);
    f.exec();
    return f.OK;
}

} // namespace velkor
