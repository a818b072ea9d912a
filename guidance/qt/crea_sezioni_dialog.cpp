/*
 * Shows a section bar model in a modal window and lets the user edit it by buttons. The dialog
 * works on its own copy, m_: a step, action or panel click changes m_ and then calls disegna,
 * which rebuilds the coloured panels and rewrites the labels from it. Nothing reaches the
 * implement while the window is open. F_CreaSezioni opens the model from the current implement and
 * hands the edited copy back only when the dialog ends as Accepted.
 */
#include "guidance/qt/crea_sezioni_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

#include "core/attrezzo.h"
#include "core/suoni.h"
#include "core/traduzioni.h"

namespace velkor {

namespace {

// Bar size in pixels. The width also goes to Pannelli, so the Left and Width it returns are used
// directly as coordinates inside PnlBarra.
constexpr int kLarghezzaBarra = 480;
constexpr int kAltezzaBarra = 37;

QString qsSez(const std::string& s) { return QString::fromStdString(s); }

const char* coloreSezione(PannelloSezione::Colore c)
{
    switch (c) {
    case PannelloSezione::Colore::Centro:
        return "green";
    case PannelloSezione::Colore::Sinistra:
        return "teal";
    case PannelloSezione::Colore::Destra:
        return "lime";
    case PannelloSezione::Colore::Selezionato:
        return "yellow";
    }
    // Reached only by a value outside the four cases; such a panel would blend into the bar, which
    // is black too.
    return "black";
}

} // namespace

TFCreaSezDialog::TFCreaSezDialog(TFCreaSez modello, QWidget* parent) : QDialog(parent), m_(std::move(modello))
{
    setModal(true);
    setFixedSize(611, 296);
    const std::string titolo = Trad_Fai("StrCreaModificaSezioni");
    setWindowTitle(qsSez(titolo.empty() ? "Sections manager" : titolo));
    auto* g = new QGridLayout(this);
    LbDatiGen = new QLabel(this);
    LbDatiGen->setObjectName(QStringLiteral("LbDatiGen"));
    LbDatiGen->setAlignment(Qt::AlignCenter);
    g->addWidget(LbDatiGen, 0, 0, 1, 6);
    LbSx = new QLabel(this);
    LbSx->setObjectName(QStringLiteral("LbSx"));
    LbDx = new QLabel(this);
    LbDx->setObjectName(QStringLiteral("LbDx"));
    g->addWidget(LbSx, 1, 0, 1, 3);
    g->addWidget(LbDx, 1, 3, 1, 3);
    PnlBarra = new QFrame(this);
    PnlBarra->setObjectName(QStringLiteral("PnlBarra"));
    PnlBarra->setFixedSize(kLarghezzaBarra, kAltezzaBarra);
    // The #PnlBarra selector keeps the black background on the frame itself; a bare rule would
    // cascade to the panel buttons inside it.
    PnlBarra->setStyleSheet(QStringLiteral("#PnlBarra { background: black; }"));
    g->addWidget(PnlBarra, 2, 0, 1, 6, Qt::AlignCenter);
    LbSel = new QLabel(this);
    LbSel->setObjectName(QStringLiteral("LbSel"));
    g->addWidget(LbSel, 3, 0, 1, 6);
    LBLargSez = new QLabel(this);
    LBLargSez->setObjectName(QStringLiteral("LBLargSez"));
    g->addWidget(LBLargSez, 4, 0, 1, 6, Qt::AlignCenter);
    struct Passo {
        const char* nome;
        const char* testo;
        double d;
    } passi[] = {{"SBSubBig", "-1", -1}, {"SBSubLittle", "-0.1", -0.1}, {"SBSubMicro", "-0.01", -0.01},
                 {"SBAddMicro", "+0.01", 0.01}, {"SBAddLittle", "+0.1", 0.1}, {"SBAddBig", "+1", 1}};
    int col = 0;
    for (const Passo& p : passi) {
        QPushButton* b = bottone(p.nome, QString::fromLatin1(p.testo));
        g->addWidget(b, 5, col++);
        // The handler needs its own copy of the step, since passi is gone once the constructor
        // returns. Pressing "-0.1" calls Passo(-0.1).
        const double d = p.d;
        connect(b, &QPushButton::clicked, this, [this, d] {
            VKSuona(101);
            m_.Passo(d);
            disegna();
        });
    }
    QPushButton* fissa = bottone("TBBarraFissa", QStringLiteral("[ ]"));
    QPushButton* sezioni = bottone("TBBarraSezDispari", QStringLiteral("[|]"));
    SBSezNuova = bottone("SBSezNuova", QStringLiteral("+"));
    SBSezDel = bottone("SBSezDel", QStringLiteral("-"));
    QPushButton* annulla = bottone("SBAnnulla", QStringLiteral("X"));
    QPushButton* avanti = bottone("SBAvanti", QStringLiteral("OK"));
    g->addWidget(fissa, 6, 0);
    g->addWidget(sezioni, 6, 1);
    g->addWidget(SBSezNuova, 6, 2);
    g->addWidget(SBSezDel, 6, 3);
    g->addWidget(annulla, 6, 4);
    g->addWidget(avanti, 6, 5);
    // Wires a button to a TFCreaSez method without arguments. The inner lambda copies f, so the
    // connection outlives this local helper.
    auto azione = [this](QPushButton* b, void (TFCreaSez::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] {
            VKSuona(101);
            (m_.*f)();
            disegna();
        });
    };
    azione(fissa, &TFCreaSez::BarraFissa);
    azione(sezioni, &TFCreaSez::BarraSezioni);
    azione(SBSezNuova, &TFCreaSez::NuovaSezione);
    azione(SBSezDel, &TFCreaSez::EliminaSezione);
    connect(annulla, &QPushButton::clicked, this, [this] {
        m_.Annulla();
        reject();
    });
    connect(avanti, &QPushButton::clicked, this, [this] {
        VKSuona(101);
        accept();
    });
    disegna();
}

QPushButton* TFCreaSezDialog::bottone(const char* nome, const QString& testo)
{
    auto* b = new QPushButton(testo, this);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// Redraws everything from m_; it must run after each model change. Old panels are deleted first,
// found by their PNLB_ name prefix, otherwise they would pile up under the new ones.
void TFCreaSezDialog::disegna()
{
    for (QPushButton* p : PnlBarra->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (p->objectName().startsWith(QStringLiteral("PNLB_")))
            delete p;
    for (const PannelloSezione& p : m_.Pannelli(kLarghezzaBarra)) {
        auto* b = new QPushButton(qsSez(p.Caption), PnlBarra);
        b->setObjectName(QStringLiteral("PNLB_%1").arg(p.Indice));
        b->setFlat(true);
        // Panels sit in no layout, so this geometry stays as set. The height is 37 - 3 = 34 from y
        // = 2, leaving a black edge above and below, and a section that scales to 0 pixels still
        // gets 1.
        b->setGeometry(p.Left, 2, std::max(p.Width, 1), kAltezzaBarra - 3);
        b->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(coloreSezione(p.Tinta))));
        const int indice = p.Indice;
        connect(b, &QPushButton::clicked, this, [this, indice] {
            VKSuona(101);
            m_.SezIndex = indice;
            disegna();
        });
        // A child created after its parent is on screen stays hidden until shown explicitly, as
        // happens on each redraw after the first.
        b->show();
    }
    SBSezNuova->setVisible(m_.TipoBarra > 0);
    SBSezDel->setVisible(m_.TipoBarra > 0);
    LbSel->setText(qsSez(m_.TestoSel()));
    LbDatiGen->setText(qsSez(m_.TestoDatiGen()));
    LbSx->setText(qsSez(m_.TestoSx()));
    LbDx->setText(qsSez(m_.TestoDx()));
    char buf[32];
    // Two decimals padded to ten characters, then trimmed: 3.5 becomes "3.50".
    std::snprintf(buf, sizeof buf, "%10.2f", m_.LarghezzaSelezionata());
    LBLargSez->setText(QString::fromLatin1(buf).trimmed());
}

// Without a current implement it returns before any window appears. The model is read from w while
// w is still in scope, because Modello returns a reference into the dialog.
void F_CreaSezioni(TAttrezzo& attrezzo, QWidget* parent)
{
    const auto corrente = attrezzo.Corrente();
    if (!corrente)
        return;
    TFCreaSezDialog w(TFCreaSez::Apri(*corrente), parent);
    if (w.exec() == QDialog::Accepted)
        ApplicaCreaSezioni(attrezzo, w.Modello());
}

} // namespace velkor
