/*
 * Drives a modal window over a calibration model that the dialog owns, and guards its opening with
 * a function that checks the type and the model. A step or switch click changes the model first
 * and then calls mostra(), which copies captions, texts and flags back to the widgets, so the
 * labels hold no state of their own. The frame index ties it together: it picks the object name,
 * the label slots and, by cast, the model's Valore. OK runs the model's Salva() before accept(),
 * while both X buttons reject without calling it.
 */
#include "devices/qt/calibrazione_canali_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <functional>

namespace velkor {
namespace {

using V = TFinSettaggiDspCalibrazione::Valore;

QString qsCal(const std::string& s) { return QString::fromStdString(s); }

// padre owns the button and is also the context of the connection, so the action is disconnected
// when padre goes away and cannot outlive the widgets it refers to.
QPushButton* bottoneCal(QWidget* padre, const QString& testo, const QString& nome, std::function<void()> azione)
{
    auto* b = new QPushButton(testo, padre);
    b->setObjectName(nome);
    QObject::connect(b, &QPushButton::clicked, padre, [azione = std::move(azione)] { azione(); });
    return b;
}

// The position in this table is cast to Valore, so reordering the names without the enum would put
// an object name on a different value. The first two entries are the ones whose steps are labelled
// in tenths.
constexpr const char* kNomi[5] = {"Limite1Dbl", "Limite2Dbl", "Limite1Int", "Limite2Int", "Limite3Int"};
constexpr const char* kDimensioni[3] = {"Small", "Medium", "Big"};

} // namespace

// These window flags leave out the title bar's close button, so the window is left through its own
// buttons or the Escape key, which QDialog turns into reject().
TFinSettaggiDspCalibrazioneDialog::TFinSettaggiDspCalibrazioneDialog(TAttrezzo& attrezzo, int tipo,
                                                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_(attrezzo, tipo)
{
    setModal(true);
    setFixedSize(600, 600);
    setStyleSheet(QStringLiteral("QDialog { background: grey; } QLabel { color: white; font: bold 22px; }"
                                 " QPushButton:checked { background: #30a030; color: white; }"));
    auto* g = new QGridLayout(this);
    g->addWidget(bottoneCal(this, QStringLiteral("X"), QStringLiteral("ImgChiudi"), [this] { reject(); }), 0, 2,
                 Qt::AlignRight | Qt::AlignTop);
    for (int f = 0; f < 5; ++f) {
        auto* w = new QWidget(this);
        auto* fg = new QGridLayout(w);
        const QString nome = QString::fromLatin1(kNomi[f]);
        caption_[static_cast<std::size_t>(f)] = new QLabel(w);
        caption_[static_cast<std::size_t>(f)]->setObjectName(QStringLiteral("Cap") + nome);
        valore_[static_cast<std::size_t>(f)] = new QLabel(w);
        valore_[static_cast<std::size_t>(f)]->setObjectName(QStringLiteral("Lb") + nome);
        fg->addWidget(caption_[static_cast<std::size_t>(f)], 0, 0, 1, 3);
        fg->addWidget(valore_[static_cast<std::size_t>(f)], 1, 0, 1, 3);
        const V v = static_cast<V>(f);
        const bool cm = f < 2;
        for (int d = 0; d < 3; ++d)
            for (bool su : {true, false}) {
                const std::int32_t passo = TFinSettaggiDspCalibrazione::PassoBottone(d, su);
                // The sign shown comes from su and the digits from the magnitude of passo. In the
                // first two frames a step of 5 reads 0.5 and one of 100 reads 10; from 10 upwards
                // no decimal is printed, so only multiples of ten are shown exactly.
                const QString testo =
                    (su ? QStringLiteral("+") : QStringLiteral("-")) +
                    (cm ? QString::number(std::abs(passo) / 10.0, 'f', std::abs(passo) < 10 ? 1 : 0)
                        : QString::number(std::abs(passo)));
                fg->addWidget(bottoneCal(w, testo,
                                         QStringLiteral("Bt%1%2%3")
                                             .arg(nome, QString::fromLatin1(kDimensioni[d]),
                                                  su ? QStringLiteral("Up") : QStringLiteral("Down")),
                                         [this, v, passo] {
                                             m_.Passo(v, passo);
                                             mostra();
                                         }),
                              su ? 2 : 3, d);
            }
        // Three frames to a row below the close button: f = 4 lands in row 2, column 1, which
        // leaves column 2 of that row free for the Proportional switch.
        g->addWidget(w, 1 + f / 3, f % 3);
    }
    prop_ = bottoneCal(this, QStringLiteral("Proportional"), QStringLiteral("BtAbilitaProp"), [this] {
        m_.ValoreAbilitaProp();
        mostra();
    });
    inv_ = bottoneCal(this, QStringLiteral("Reverse"), QStringLiteral("BtAbilitaInv"), [this] {
        m_.ValoreAbilitaInv();
        mostra();
    });
    // A checkable button flips itself before clicked is raised; mostra() then sets it again from
    // the model's flag, so the model has the last word. setChecked() does not raise clicked, so
    // this cannot loop.
    for (QPushButton* b : {prop_, inv_})
        b->setCheckable(true);
    g->addWidget(prop_, 2, 2);
    g->addWidget(inv_, 3, 2);
    auto* annulla = bottoneCal(this, QStringLiteral("X"), QStringLiteral("ImgAnnulla"), [this] { reject(); });
    auto* salva = bottoneCal(this, QStringLiteral("OK"), QStringLiteral("ImgSalva"), [this] {
        m_.Salva();
        accept();
    });
    for (QPushButton* b : {annulla, salva})
        b->setFixedSize(80, 80);
    g->addWidget(annulla, 4, 0, Qt::AlignLeft | Qt::AlignBottom);
    g->addWidget(salva, 4, 2, Qt::AlignRight | Qt::AlignBottom);
    // Must stay last: mostra() dereferences both switches and all ten labels.
    mostra();
}

void TFinSettaggiDspCalibrazioneDialog::mostra()
{
    for (int f = 0; f < 5; ++f) {
        caption_[static_cast<std::size_t>(f)]->setText(qsCal(m_.Caption(static_cast<V>(f))));
        valore_[static_cast<std::size_t>(f)]->setText(qsCal(m_.Testo(static_cast<V>(f))));
    }
    prop_->setChecked(m_.AbilitaProp);
    inv_->setChecked(m_.AbilitaInv);
}

// The type is tested before anything is built, but Valido() can be asked only after construction
// because the model lives inside the dialog. False therefore covers a refused type, an invalid
// model and a cancelled window alike.
bool F_SettaggiDspCalibrazione(TAttrezzo& attrezzo, int tipo, QWidget* parent)
{
    if (tipo != kCalibrazioneCaterpillar && tipo != kCalibrazioneIndustria40Auto)
        return false;
    TFinSettaggiDspCalibrazioneDialog finestra(attrezzo, tipo, parent);
    if (!finestra.Modello().Valido())
        return false;
    return finestra.exec() == QDialog::Accepted;
}

} // namespace velkor
