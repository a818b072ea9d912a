/*
 * Builds a fixed-size modal window whose controls hold no settings of their own: each handler
 * passes the operator's action to modello_ or to a callback in i_, then calls aggiorna(), which
 * redraws the controls from the model. The constructor creates and lays out the widgets, calls
 * Mostra() on the model, connects the signals and ends with a first aggiorna(). The OK and X
 * buttons call Conferma() or Annulla() on the model before they end the dialog. F_SetLavrendo()
 * wraps all this in one blocking call.
 */
#include "tools/qt/fin_lavrendo_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/attrezzo.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/traduzioni.h"
#include "tools/fin_campitor.h"

namespace velkor {

namespace {

QString tradLavrendo(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }

QPushButton* bottoneLavrendo(QWidget* p, const char* nome, const QString& testo)
{
    auto* b = new QPushButton(testo, p);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumHeight(44);
    return b;
}

// The label starts empty; aggiorna() gives it its text once there is a current tool.
QLabel* valoreLavrendo(QWidget* p, const char* nome)
{
    auto* l = new QLabel(p);
    l->setObjectName(QString::fromLatin1(nome));
    l->setStyleSheet(QStringLiteral("background-color: #ffffe1; padding: 4px"));
    return l;
}

} // namespace

TFinLavrendoDialog::TFinLavrendoDialog(DipendenzeFinLavrendo d, InterazioniLavrendo i, QWidget* parent)
    : QDialog(parent), i_(std::move(i)), modello_(std::move(d))
{
    setObjectName(QStringLiteral("FinLavrendo"));
    setModal(true);
    setFixedSize(800, 600);
    // Fills in the missing editor before any button can be pressed, so the two distance handlers
    // call i_.Valore without testing it. CreaSezioni and ApriDosaggio get no such default and are
    // tested at each click.
    if (!i_.Valore)
        i_.Valore = [](double v, double mn, double mx, bool segno, QWidget* p) {
            return F_AggiornaValoreDouble(v, mn, mx, 0.01, 0.1, 1, 2, true, segno, false, p);
        };
    auto* titolo = new QLabel(tradLavrendo("StrSetting"), this);
    titolo->setObjectName(QStringLiteral("LbPageTitle"));
    QFont f = titolo->font();
    f.setPointSize(16);
    f.setBold(true);
    titolo->setFont(f);
    LbRimossi = new QLabel(this);
    LbRimossi->setObjectName(QStringLiteral("LbRimossi"));
    LbRimossi->setStyleSheet(QStringLiteral("color: darkred"));
    LbRimossi->setWordWrap(true);
    CbGPSPort = new QComboBox(this);
    CbGPSPort->setObjectName(QStringLiteral("CbGPSPort"));
    LbAntSteerDist = valoreLavrendo(this, "LbAntSteerDist");
    LbAntDistPtWork = valoreLavrendo(this, "LbAntDistPtWork");
    LbSections = valoreLavrendo(this, "LbSections");
    auto* setSteer = bottoneLavrendo(this, "ImgSetAntSteerDist", QStringLiteral("…"));
    auto* setWork = bottoneLavrendo(this, "ImgSetAntDistPtWork", QStringLiteral("…"));
    ImgSetSections = bottoneLavrendo(this, "ImgSetSections", QStringLiteral("…"));
    // Created without a caption because the text is the sprayer's name, which aggiorna() takes
    // from the model.
    ImgActSprayer = bottoneLavrendo(this, "ImgActSprayer", QString());
    ImgActSprayer->setCheckable(true);
    ImgSetSprayer = bottoneLavrendo(this, "ImgSetSprayer", QStringLiteral("…"));
    auto* ok = bottoneLavrendo(this, "ImgOK", QStringLiteral("OK"));
    auto* annulla = bottoneLavrendo(this, "ImgCancel", QStringLiteral("X"));
    ok->setFixedSize(80, 80);
    annulla->setFixedSize(80, 80);

    auto* g = new QGridLayout;
    g->setColumnStretch(1, 1);
    g->addWidget(new QLabel(tradLavrendo("StrPort"), this), 0, 0);
    // Spans columns 1 and 2, since the port row has no "…" button to fill the last one.
    g->addWidget(CbGPSPort, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("1"), this), 1, 0);
    g->addWidget(LbAntSteerDist, 1, 1);
    g->addWidget(setSteer, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("2"), this), 2, 0);
    g->addWidget(LbAntDistPtWork, 2, 1);
    g->addWidget(setWork, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("3"), this), 3, 0);
    g->addWidget(LbSections, 3, 1);
    g->addWidget(ImgSetSections, 3, 2);
    g->addWidget(ImgActSprayer, 4, 1);
    g->addWidget(ImgSetSprayer, 4, 2);
    auto* piede = new QHBoxLayout;
    piede->addStretch(1);
    piede->addWidget(annulla);
    piede->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titolo);
    layout->addWidget(LbRimossi);
    layout->addLayout(g);
    layout->addStretch(1);
    layout->addLayout(piede);

    // Must come before the aggiorna() that ends the constructor, which reads the ports, the tool
    // and the removal list from the model.
    modello_.Mostra();
    // QComboBox emits activated only when the operator picks a row, not when code sets the index,
    // so the refill in aggiorna() does not come back through this handler.
    connect(CbGPSPort, &QComboBox::activated, this, [this](int r) {
        modello_.PortaCambiata(r);
        aggiorna();
    });
    connect(setSteer, &QPushButton::clicked, this, [this] {
        // The editor starts from the "v" property and not from the label's text, which is rounded:
        // a distance of 1.234 shows as 1.23 but is edited as 1.234. If no tool has been shown yet
        // the property is unset and reads as 0.
        modello_.ImpostaDistanzaAsseSterzo(i_.Valore(LbAntSteerDist->property("v").toDouble(), 0, 100, false, this));
        aggiorna();
    });
    connect(setWork, &QPushButton::clicked, this, [this] {
        // Unlike the steering axle distance, which runs from 0 to 100, this one may be negative,
        // so the range starts at -100 and the sign argument is true.
        modello_.ImpostaDistanzaPtLavoro(i_.Valore(LbAntDistPtWork->property("v").toDouble(), -100, 100, true, this));
        aggiorna();
    });
    connect(ImgSetSections, &QPushButton::clicked, this, [this] {
        if (i_.CreaSezioni)
            i_.CreaSezioni(this);
        // CreaSezioni returns nothing, so whatever it changed becomes visible only by reading the
        // model again.
        aggiorna();
    });
    // A checkable button flips its own state when clicked; aggiorna() then sets it to what the
    // model answers, so a click the model does not take up leaves no false check mark.
    connect(ImgActSprayer, &QPushButton::clicked, this, [this] {
        modello_.SprayerClick();
        aggiorna();
    });
    connect(ImgSetSprayer, &QPushButton::clicked, this, [this] {
        // ApreDosaggio() stands first so that the model is asked at every click, even when no
        // ApriDosaggio callback was given; swapping the two tests would skip that call.
        if (modello_.ApreDosaggio() && i_.ApriDosaggio)
            i_.ApriDosaggio(this);
        aggiorna();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The model finishes before accept() ends exec(), so the caller of F_SetLavrendo() gets
        // its result only after Conferma() has run.
        modello_.Conferma();
        accept();
    });
    connect(annulla, &QPushButton::clicked, this, [this] {
        modello_.Annulla();
        reject();
    });
    aggiorna();
}

// Runs at the end of the constructor and after each handler that leaves the window open. It
// redraws everything instead of tracking what changed, because one choice may affect several
// controls.
void TFinLavrendoDialog::aggiorna()
{
    const auto& porte = modello_.Porte();
    {
        // Clearing and refilling would emit index changes for rows nobody chose. The inner block
        // ends the silence as soon as the list is complete.
        const QSignalBlocker b(CbGPSPort);
        CbGPSPort->clear();
        for (const std::string& p : porte)
            CbGPSPort->addItem(QString::fromStdString(p));
        // Set last, because adding the first row to an empty combo box selects row 0 by itself.
        CbGPSPort->setCurrentIndex(modello_.PortaScelta());
    }
    // Without a current tool the three labels keep what they showed before.
    if (const auto t = modello_.Corrente()) {
        LbAntSteerDist->setText(QString::number(t->GPSDistAsseSterzo, 'f', 2));
        // Keeps the unrounded number for the edit button; text and property must be updated
        // together.
        LbAntSteerDist->setProperty("v", t->GPSDistAsseSterzo);
        LbAntDistPtWork->setText(QString::number(t->GPSDistPtLavoro, 'f', 2));
        LbAntDistPtWork->setProperty("v", t->GPSDistPtLavoro);
        LbSections->setText(QString::fromStdString(TestoSezioni(t->LargMax, t->Sections)));
    }
    QString rimossi;
    // The prefix goes in only while the text is empty: names A and B give "OK: − A, B", and no
    // names leave it empty, which hides the label below.
    for (const std::string& r : modello_.DaRimuovere())
        rimossi += (rimossi.isEmpty() ? QStringLiteral("OK: − ") : QStringLiteral(", ")) + QString::fromStdString(r);
    LbRimossi->setText(rimossi);
    LbRimossi->setVisible(!rimossi.isEmpty());
    ImgActSprayer->setText(QString::fromStdString(NomeDispositivoVisibile(modello_.NomeSprayer())));
    // setChecked() can emit toggled but not clicked, so this does not run SprayerClick() again.
    ImgActSprayer->setChecked(modello_.SprayerSpuntato());
    // The casts give the braced list a single element type, as it mixes a label with buttons.
    for (QWidget* w : {static_cast<QWidget*>(LbSections), static_cast<QWidget*>(ImgSetSections),
                       static_cast<QWidget*>(ImgActSprayer)})
        w->setVisible(modello_.RigheSezioniVisibili());
    ImgSetSprayer->setVisible(modello_.ImpostaSprayerVisibile());
}

// Blocks until the window closes and returns QDialog::Accepted or QDialog::Rejected. The window
// and its model are local, so both are gone when the caller sees the result.
int F_SetLavrendo(DipendenzeFinLavrendo d, InterazioniLavrendo i, QWidget* parent)
{
    TFinLavrendoDialog w(std::move(d), std::move(i), parent);
    return w.exec();
}

} // namespace velkor
