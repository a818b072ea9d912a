#include "positioning/qt/calibrazione_inclinometri_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace velkor {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The refresh of the live readings: as often as the window allows without
// keeping the window thread busy.
constexpr int kRefreshMs = 50;

QPushButton* bottone(QWidget* padre, const QString& testo, const QString& nome, std::function<void()> azione)
{
    auto* b = new QPushButton(testo, padre);
    b->setObjectName(nome);
    QObject::connect(b, &QPushButton::clicked, padre, [azione = std::move(azione)] { azione(); });
    return b;
}

QString passoTesto(double passo, int decimali)
{
    return (passo > 0 ? QStringLiteral("+") : QString()) + QString::number(passo, 'f', decimali);
}

void impostaSpunta(QPushButton* b, bool acceso)
{
    b->setCheckable(true);
    b->setChecked(acceso);
}

QString asseTesto(int asse) { return asse == 0 ? QStringLiteral("Horizontal") : QStringLiteral("Vertical"); }

// The common parts of axis panel `a`: the use switch above the panel, the
// axis caption (row 0), the live reading with the set-level button (row 1)
// and the reverse switch (row 5). The page adds its own rows to the grid.
template <class Modello>
QGridLayout* pannelloAsse(QDialog* d, Modello& m, PannelloAsse& p, int a, QHBoxLayout* riga,
                          const std::function<void()>& mostra)
{
    p.Riquadro = new QWidget(d);
    auto* g = new QGridLayout(p.Riquadro);
    const QString n = QString::number(a);
    if (m.MostraRigaAsse())
        g->addWidget(new QLabel(asseTesto(a), p.Riquadro), 0, 0, 1, 7);
    p.LbLettura = new QLabel(p.Riquadro);
    p.LbLettura->setObjectName(QStringLiteral("LbLettura") + n);
    p.BtLivello = bottone(p.Riquadro, QStringLiteral("(o)"), QStringLiteral("BtLivello") + n, [&m, a, mostra] {
        m.ImpostaLivello(a);
        mostra();
    });
    g->addWidget(p.LbLettura, 1, 0, 1, 4);
    g->addWidget(p.BtLivello, 1, 4, 1, 3);
    p.BtInv = bottone(p.Riquadro, qs(TestoInclinometri("StrReverse")), QStringLiteral("BtInv") + n, [&m, a, mostra] {
        m.CambiaInv(a);
        mostra();
    });
    g->addWidget(p.BtInv, 5, 0, 1, 3);
    auto* colonna = new QVBoxLayout;
    if (m.MostraUsa()) {
        p.BtUsa = bottone(d, asseTesto(a), QStringLiteral("BtUsa") + n, [&m, a, mostra] {
            m.CambiaUsa(a);
            mostra();
        });
        colonna->addWidget(p.BtUsa);
    }
    colonna->addWidget(p.Riquadro);
    colonna->addStretch();
    riga->addLayout(colonna);
    return g;
}

template <class Modello>
void mostraAsse(const Modello& m, PannelloAsse& p, int a)
{
    if (p.BtUsa)
        impostaSpunta(p.BtUsa, m.Asse(a).Usa);
    impostaSpunta(p.BtInv, m.Asse(a).Inv);
    p.Riquadro->setVisible(m.PannelloVisibile(a));
    p.LbLettura->setText(qs(m.Etichetta(a)));
}

// The live readings and the caption, at every tick of the timer.
template <class Modello, class Pannelli>
void aggiornaLetture(QDialog* d, Modello& m, Pannelli& pannelli)
{
    m.Aggiorna();
    for (int a = 0; a < m.NumeroAssi(); ++a)
        pannelli[static_cast<std::size_t>(a)].LbLettura->setText(qs(m.Etichetta(a)));
    d->setWindowTitle(qs(m.Titolo()));
}

// The panels' row, the exit button, and the timer of the live readings.
void completaPagina(QDialog* d, QHBoxLayout* riga, QTimer& timer, const std::function<void()>& aggiorna)
{
    auto* layout = new QVBoxLayout(d);
    layout->addLayout(riga);
    layout->addWidget(bottone(d, QStringLiteral("OK"), QStringLiteral("ImgEsci"), [d] { d->accept(); }));
    QObject::connect(&timer, &QTimer::timeout, d, aggiorna);
    QObject::connect(d, &QDialog::finished, &timer, &QTimer::stop);
    timer.start(kRefreshMs);
    aggiorna();
}

} // namespace

// ---- Raw-value page -------------------------------------------------------------

TFinSettaggiInclinometriDialog::TFinSettaggiInclinometriDialog(TAttrezzo& attrezzo, int Tipo, SorgenteLetture letture,
                                                               bool dueAssi, QWidget* parent)
    : QDialog(parent), m_(attrezzo, Tipo, std::move(letture), dueAssi)
{
    setModal(true);
    using V = TFinSettaggiInclinometri::Valore;
    auto* riga = new QHBoxLayout;
    for (int a = 0; a < m_.NumeroAssi(); ++a) {
        Pannello& p = pannelli_[static_cast<std::size_t>(a)];
        QGridLayout* g = pannelloAsse(this, m_, p, a, riga, [this] { mostra(); });
        const std::pair<V, QString> righe[3] = {{V::Bolla, QStringLiteral("0°")},
                                                {V::Min, QStringLiteral("-45°")},
                                                {V::Max, QStringLiteral("+45°")}};
        const QString nomi[3] = {QStringLiteral("Bolla"), QStringLiteral("Min"), QStringLiteral("Max")};
        for (int r = 0; r < 3; ++r) {
            const V v = righe[r].first;
            g->addWidget(new QLabel(righe[r].second, p.Riquadro), 2 + r, 0);
            int colonna = 1;
            for (int k = 2; k >= 0; --k, ++colonna) {
                const std::int32_t passo = -kPassiGrezzi[k];
                g->addWidget(bottone(p.Riquadro, passoTesto(passo, 0),
                                     QStringLiteral("Bt%1Giu%2_%3").arg(nomi[r]).arg(k).arg(a), [this, a, v, passo] {
                                         m_.Passo(a, v, passo);
                                         mostra();
                                     }),
                             2 + r, colonna);
            }
            p.LbValori[static_cast<std::size_t>(r)] = new QLabel(p.Riquadro);
            p.LbValori[static_cast<std::size_t>(r)]->setObjectName(QStringLiteral("Lb%1%2").arg(nomi[r]).arg(a));
            g->addWidget(p.LbValori[static_cast<std::size_t>(r)], 2 + r, colonna++);
            for (int k = 0; k < 3; ++k, ++colonna) {
                const std::int32_t passo = kPassiGrezzi[k];
                g->addWidget(bottone(p.Riquadro, passoTesto(passo, 0),
                                     QStringLiteral("Bt%1Su%2_%3").arg(nomi[r]).arg(k).arg(a), [this, a, v, passo] {
                                         m_.Passo(a, v, passo);
                                         mostra();
                                     }),
                             2 + r, colonna);
            }
        }
        if (m_.MostraCanale()) {
            p.BtCanale = bottone(p.Riquadro, {}, QStringLiteral("BtCanale%1").arg(a), [this, a] {
                m_.CambiaCanale(a);
                mostra();
            });
            g->addWidget(p.BtCanale, 5, 4, 1, 3);
        }
    }
    mostra();
    completaPagina(this, riga, timer_, [this] { aggiornaLetture(this, m_, pannelli_); });
}

void TFinSettaggiInclinometriDialog::mostra()
{
    for (int a = 0; a < m_.NumeroAssi(); ++a) {
        Pannello& p = pannelli_[static_cast<std::size_t>(a)];
        const AsseGrezzo& v = m_.Asse(a);
        mostraAsse(m_, p, a);
        if (p.BtCanale)
            p.BtCanale->setText(QString::number(v.Canale));
        p.LbValori[0]->setText(QString::number(v.Bolla));
        p.LbValori[1]->setText(QString::number(v.Min));
        p.LbValori[2]->setText(QString::number(v.Max));
    }
    setWindowTitle(qs(m_.Titolo()));
}

// ---- Degree page -----------------------------------------------------------------

TFinSettaggiInclinGradiDialog::TFinSettaggiInclinGradiDialog(TAttrezzo& attrezzo, int Tipo, int SubTipo,
                                                             std::vector<std::string> ListaSx,
                                                             std::vector<std::string> ListaDx,
                                                             SorgenteLetture letture, bool dueAssi, QWidget* parent)
    : QDialog(parent), m_(attrezzo, Tipo, SubTipo, std::move(ListaSx), std::move(ListaDx), std::move(letture), dueAssi)
{
    setModal(true);
    auto* riga = new QHBoxLayout;
    for (int a = 0; a < m_.NumeroAssi(); ++a) {
        Pannello& p = pannelli_[static_cast<std::size_t>(a)];
        QGridLayout* g = pannelloAsse(this, m_, p, a, riga, [this] { mostra(); });
        int colonna = 0;
        for (int k = 2; k >= 0; --k, ++colonna) {
            const double passo = -kPassiGradi[k];
            g->addWidget(bottone(p.Riquadro, passoTesto(passo, 2), QStringLiteral("BtBollaGiu%1_%2").arg(k).arg(a),
                                 [this, a, passo] {
                                     m_.Passo(a, passo);
                                     mostra();
                                 }),
                         2, colonna);
        }
        p.LbBolla = new QLabel(p.Riquadro);
        p.LbBolla->setObjectName(QStringLiteral("LbBolla%1").arg(a));
        g->addWidget(p.LbBolla, 2, colonna++);
        for (int k = 0; k < 3; ++k, ++colonna) {
            const double passo = kPassiGradi[k];
            g->addWidget(bottone(p.Riquadro, passoTesto(passo, 2), QStringLiteral("BtBollaSu%1_%2").arg(k).arg(a),
                                 [this, a, passo] {
                                     m_.Passo(a, passo);
                                     mostra();
                                 }),
                         2, colonna);
        }
        if (!m_.MostraScelte())
            continue;
        if (m_.MostraNA()) {
            g->addWidget(new QLabel(QStringLiteral("N"), p.Riquadro), 3, 0, 1, 3);
            g->addWidget(new QLabel(QStringLiteral("A"), p.Riquadro), 3, 4, 1, 3);
        }
        p.LbSx = new QLabel(p.Riquadro);
        p.LbSx->setObjectName(QStringLiteral("LbSx%1").arg(a));
        p.LbDx = new QLabel(p.Riquadro);
        p.LbDx->setObjectName(QStringLiteral("LbDx%1").arg(a));
        const std::pair<bool, QLabel*> scelte[2] = {{false, p.LbSx}, {true, p.LbDx}};
        for (const auto& [destra, etichetta] : scelte) {
            const int c0 = destra ? 4 : 0;
            const QString lato = destra ? QStringLiteral("Dx") : QStringLiteral("Sx");
            for (const bool su : {false, true}) {
                g->addWidget(bottone(p.Riquadro, su ? QStringLiteral(">") : QStringLiteral("<"),
                                     QStringLiteral("Bt%1%2%3").arg(lato, su ? QStringLiteral("Su") : QStringLiteral("Giu")).arg(a),
                                     [this, a, destra = destra, su] {
                                         m_.Scelta(a, destra, su);
                                         mostra();
                                     }),
                             4, su ? c0 + 2 : c0);
            }
            g->addWidget(etichetta, 4, c0 + 1);
        }
    }
    mostra();
    completaPagina(this, riga, timer_, [this] { aggiornaLetture(this, m_, pannelli_); });
}

void TFinSettaggiInclinGradiDialog::mostra()
{
    for (int a = 0; a < m_.NumeroAssi(); ++a) {
        Pannello& p = pannelli_[static_cast<std::size_t>(a)];
        const AsseGradi& v = m_.Asse(a);
        mostraAsse(m_, p, a);
        p.LbBolla->setText(qs(TFinSettaggiInclinGradi::Formato(v.Bolla)));
        if (p.LbSx)
            p.LbSx->setText(qs(v.Sx));
        if (p.LbDx)
            p.LbDx->setText(qs(v.Dx));
    }
    setWindowTitle(qs(m_.Titolo()));
}

// ---- Steering-angle sensor page ---------------------------------------------------

TFinSettaggiSensoreAngolareDialog::TFinSettaggiSensoreAngolareDialog(TAttrezzo& attrezzo, int NSensAng,
                                                                     SorgenteSensore lettura, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_(attrezzo, NSensAng, std::move(lettura))
{
    setModal(true);
    setFixedSize(480, 480);
    setStyleSheet(QStringLiteral("QDialog { background: grey; } QLabel { color: white; font: bold 32px; }"));

    // A step frame: caption, value, and its up and down buttons.
    auto frame = [this](const QString& nome, const QString& caption, QLabel*& valore,
                        std::function<void(std::int32_t)> passo, bool soloMedio) {
        auto* w = new QWidget(this);
        auto* g = new QGridLayout(w);
        g->addWidget(new QLabel(caption, w), 0, 0, 1, 3);
        valore = new QLabel(w);
        valore->setObjectName(QStringLiteral("Lb") + nome);
        g->addWidget(valore, 1, 0, 1, 3);
        for (int k = 0; k < 3; ++k) {
            if (soloMedio && k != 1)
                continue;
            const std::int32_t s = soloMedio ? 1 : kPassiSensore[k];
            g->addWidget(bottone(w, QStringLiteral("+"), QStringLiteral("Bt%1Su%2").arg(nome).arg(k),
                                 [this, passo, s] {
                                     passo(s);
                                     mostra();
                                 }),
                         2, k);
            g->addWidget(bottone(w, QStringLiteral("-"), QStringLiteral("Bt%1Giu%2").arg(nome).arg(k),
                                 [this, passo, s] {
                                     passo(-s);
                                     mostra();
                                 }),
                         3, k);
        }
        return w;
    };
    auto* g = new QGridLayout(this);
    g->addWidget(frame(QStringLiteral("Rot"), qs(TestoInclinometri("StrCalibration")), LbRot,
                       [this](std::int32_t s) { m_.PassoRot(s); }, false),
                 0, 0);
    g->addWidget(frame(QStringLiteral("Cnl"), QStringLiteral("Output"), LbCnl,
                       [this](std::int32_t s) { m_.PassoCanale(s); }, true),
                 0, 2);
    LbAngle = new QLabel(this);
    LbAngle->setObjectName(QStringLiteral("LbAngle"));
    LbAngle->setStyleSheet(QStringLiteral("background: #202020; font: bold 40px;"));
    LbAngle->setAlignment(Qt::AlignCenter);
    g->addWidget(LbAngle, 1, 0, 1, 3);
    g->addWidget(frame(QStringLiteral("Min"), QStringLiteral("45° (Min)"), LbMin,
                       [this](std::int32_t s) { m_.PassoMin(s); }, false),
                 2, 0);
    g->addWidget(bottone(this, QStringLiteral("<<"), QStringLiteral("ImgCaptureMin"),
                         [this] {
                             m_.CatturaMin();
                             mostra();
                         }),
                 2, 1);
    g->addWidget(frame(QStringLiteral("Max"), QStringLiteral("45° (Max)"), LbMax,
                       [this](std::int32_t s) { m_.PassoMax(s); }, false),
                 2, 2);
    g->addWidget(bottone(this, QStringLiteral(">>"), QStringLiteral("ImgCaptureMax"),
                         [this] {
                             m_.CatturaMax();
                             mostra();
                         }),
                 3, 2);
    auto* annulla = bottone(this, QStringLiteral("X"), QStringLiteral("ImgAnnulla"), [this] { reject(); });
    auto* salva = bottone(this, QStringLiteral("OK"), QStringLiteral("ImgSalva"), [this] {
        m_.Salva();
        accept();
    });
    for (QPushButton* b : {annulla, salva})
        b->setFixedSize(80, 80);
    g->addWidget(annulla, 4, 0, Qt::AlignLeft | Qt::AlignBottom);
    g->addWidget(salva, 4, 2, Qt::AlignRight | Qt::AlignBottom);

    m_.Aggiorna();
    mostra();
    connect(&TmrAngle, &QTimer::timeout, this, [this] {
        m_.Aggiorna();
        LbAngle->setText(qs(m_.LbAngle()));
    });
    connect(this, &QDialog::finished, &TmrAngle, &QTimer::stop);
    TmrAngle.start(kRefreshMs);
}

void TFinSettaggiSensoreAngolareDialog::mostra()
{
    LbRot->setText(QString::number(m_.SensAngRot()));
    LbMin->setText(QString::number(m_.SensAngMin()));
    LbMax->setText(QString::number(m_.SensAngMax()));
    LbCnl->setText(QString::number(m_.SensAngCnl()));
    LbAngle->setText(qs(m_.LbAngle()));
}

void F_SettaggiInclinometri(TAttrezzo& attrezzo, int Tipo, SorgenteLetture letture, bool dueAssi, QWidget* parent)
{
    TFinSettaggiInclinometriDialog finestra(attrezzo, Tipo, std::move(letture), dueAssi, parent);
    if (finestra.Modello().Valido())
        finestra.exec();
}

void F_SettaggiInclinGradi(TAttrezzo& attrezzo, int Tipo, int SubTipo, std::vector<std::string> ListaSx,
                           std::vector<std::string> ListaDx, SorgenteLetture letture, bool dueAssi, QWidget* parent)
{
    TFinSettaggiInclinGradiDialog finestra(attrezzo, Tipo, SubTipo, std::move(ListaSx), std::move(ListaDx),
                                           std::move(letture), dueAssi, parent);
    if (finestra.Modello().Valido())
        finestra.exec();
}

bool F_SettaggiSensoreAngolare(TAttrezzo& attrezzo, int NSensAng, SorgenteSensore lettura, QWidget* parent)
{
    TFinSettaggiSensoreAngolareDialog finestra(attrezzo, NSensAng, std::move(lettura), parent);
    return finestra.exec() == QDialog::Accepted;
}

} // namespace velkor
