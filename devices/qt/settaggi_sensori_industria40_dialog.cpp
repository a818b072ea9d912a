/*
 * Builds and runs a modal window that edits the sensor limits of one side of the current tool.
 * Each arrow or toggle click changes the model m_, and mostra() then copies the model's state back
 * to the widgets. The model works on copies, so the tool changes only when Save calls Salva;
 * Cancel just drops them. The F_ functions choose the window kind and share apriSensori, which
 * makes the model, runs the dialog and turns its result into a bool.
 */
#include "devices/qt/settaggi_sensori_industria40_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <utility>

namespace velkor {
namespace {

// The parent owns the button and is also the context of the connection, so the action cannot run
// once the parent is destroyed.
QPushButton* bottoneSensori(QWidget* padre, const QString& testo, const QString& nome, std::function<void()> azione)
{
    auto* b = new QPushButton(testo, padre);
    b->setObjectName(nome);
    b->setMinimumSize(56, 40);
    QObject::connect(b, &QPushButton::clicked, padre, [azione = std::move(azione)] { azione(); });
    return b;
}

// These words become part of the arrows' object names, where PassoFreccia looks for them: Medium
// multiplies the base step by 10, Big by 100, and Small matches nothing. Renaming Medium or Big
// here alone would lose the multiplier.
constexpr const char* kDimensioniSensori[3] = {"Small", "Medium", "Big"};

// False covers two cases: no model could be made (no current tool, or a side other than 0 and 1),
// or the window was closed without saving. exec() blocks until the window closes, so the dialog
// can live on the stack.
bool apriSensori(TAttrezzo& attrezzo, int numero, FinestraSensori40 f, bool bar, QWidget* parent)
{
    auto m = TFinSettaggiSensori40::DaAttrezzo(f, attrezzo, numero, bar);
    if (!m)
        return false;
    TFinSettaggiSensori40Dialog finestra(attrezzo, numero, std::move(*m), parent);
    return finestra.exec() == QDialog::Accepted;
}

} // namespace

// The tool is kept by reference and must outlive the dialog. The window hints ask for a title bar
// without the system's close button.
TFinSettaggiSensori40Dialog::TFinSettaggiSensori40Dialog(TAttrezzo& attrezzo, int numero,
                                                         TFinSettaggiSensori40 modello, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), attrezzo_(attrezzo),
      numero_(numero), m_(std::move(modello))
{
    setModal(true);
    setObjectName(QString::fromLatin1(TFinSettaggiSensori40::NomeFinestra(m_.Tipo())));
    const auto [w, h] = TFinSettaggiSensori40::Dimensioni(m_.Tipo());
    resize(w, h);
    setStyleSheet(QStringLiteral("QDialog { background: grey; } QLabel { color: white; font: bold 22px; }"
                                 " QPushButton:checked { background: #30a030; color: white; }"));
    auto* g = new QGridLayout(this);
    int riga = 0;
    // The pressure model has a toggle even when bar is not available, but CommutaInterruttore
    // ignores it then, so the button is left out.
    const bool senzaBar = m_.Tipo() == FinestraSensori40::Pressostato && !m_.BarDisponibile();
    if (m_.HaInterruttore() && !senzaBar) {
        interruttore_ = bottoneSensori(this, QString::fromStdString(m_.DidascaliaInterruttore()),
                                       QStringLiteral("Img%1Click").arg(m_.Tipo() == FinestraSensori40::Contatore
                                                                            ? QStringLiteral("ContGiri")
                                                                            : QStringLiteral("ConvBar")),
                                       [this] {
                                           m_.CommutaInterruttore();
                                           mostra();
                                       });
        // A checkable button flips itself on a click; mostra() then sets it to the model's state,
        // which has the last word. setChecked does not emit clicked, so this does not loop.
        interruttore_->setCheckable(true);
    }
    // The pressure window's toggle sits with the bar frames; the counter's
    // above its frame.
    const bool interruttoreInCima = m_.Tipo() == FinestraSensori40::Contatore;
    if (interruttore_ && interruttoreInCima)
        g->addWidget(interruttore_, riga++, 0, 1, 2);
    const auto& campi = m_.Campi();
    for (std::size_t i = 0; i < campi.size(); ++i) {
        const TFinSettaggiSensori40::Campo& c = campi[i];
        // Fields 2 and 3 of the pressure model are the bar pair, so the toggle goes just before
        // them: raw limits in rows 0 and 1, toggle in row 2, bar limits in rows 3 and 4.
        if (interruttore_ && !interruttoreInCima && i == 2)
            g->addWidget(interruttore_, riga++, 0, 1, 2);
        auto* cornice = new QWidget(this);
        cornice->setObjectName(QStringLiteral("Frm") + QString::fromStdString(c.Nome));
        auto* fg = new QGridLayout(cornice);
        auto* didascalia = new QLabel(QString::fromStdString(c.Didascalia), cornice);
        auto* valore = new QLabel(cornice);
        valore->setObjectName(QStringLiteral("Lb") + QString::fromStdString(c.Nome));
        fg->addWidget(didascalia, 0, 0, 1, 3);
        fg->addWidget(valore, 1, 0, 1, 3);
        for (int d = 0; d < 3; ++d) {
            if (c.SoloMedie && d != 1)
                continue;
            for (bool su : {true, false}) {
                const QString nome = QStringLiteral("Img%1%2%3")
                                         .arg(QString::fromStdString(c.Nome), QString::fromLatin1(kDimensioniSensori[d]),
                                              su ? QStringLiteral("Up") : QStringLiteral("Down"));
                // Worked out once from the arrow's name, the step serves both the label and the
                // click. With base 0.1 the up arrows read +0.1, +1 and +10: a step below 1 gets
                // one decimal, larger ones none.
                const double passo = m_.PassoCampo(i, nome.toStdString());
                const QString testo = (su ? QStringLiteral("+") : QStringLiteral("-")) +
                                      QString::number(std::abs(passo), 'f', std::abs(passo) < 1.0 ? 1 : 0);
                // Index and step are captured by value because both change with the loops. The
                // index stays valid, as the model adds fields only in its constructor.
                fg->addWidget(bottoneSensori(cornice, testo, nome,
                                             [this, i, passo] {
                                                 m_.Passo(i, passo);
                                                 mostra();
                                             }),
                              su ? 2 : 3, c.SoloMedie ? 0 : d);
            }
        }
        g->addWidget(cornice, riga++, 0, 1, 2);
        // One entry per model field, in the same order: mostra() uses the field index on both
        // vectors.
        cornici_.push_back(cornice);
        valori_.push_back(valore);
    }
    auto* annulla =
        bottoneSensori(this, QStringLiteral("X"), QStringLiteral("ImgAnnulla"), [this] { reject(); });
    auto* salva = bottoneSensori(this, QStringLiteral("OK"), QStringLiteral("ImgSalva"), [this] {
        m_.Salva(attrezzo_, numero_);
        accept();
    });
    for (QPushButton* b : {annulla, salva})
        b->setFixedSize(80, 80);
    // This empty row takes the spare height and pushes the two buttons to the bottom edge.
    g->setRowStretch(riga, 1);
    g->addWidget(annulla, riga + 1, 0, Qt::AlignLeft | Qt::AlignBottom);
    g->addWidget(salva, riga + 1, 1, Qt::AlignRight | Qt::AlignBottom);
    // Must come after the loop, since mostra() indexes cornici_ and valori_ for each model field.
    mostra();
    // A pressure window that cannot show bar: the toggle and the bar frames
    // stay out and the window is as short as its raw limits.
    if (senzaBar)
        resize(w, 320);
}

// Refreshes all fields, not just the one clicked, because the toggle changes which frames are
// visible. Hidden frames get their text too, so they are current when shown.
void TFinSettaggiSensori40Dialog::mostra()
{
    const auto& campi = m_.Campi();
    for (std::size_t i = 0; i < campi.size(); ++i) {
        cornici_[i]->setVisible(campi[i].Visibile);
        valori_[i]->setText(QString::fromStdString(m_.Testo(i)));
    }
    if (interruttore_)
        interruttore_->setChecked(m_.Interruttore());
}

bool F_SettaggiIndContatore(TAttrezzo& attrezzo, int numero, QWidget* parent)
{
    return apriSensori(attrezzo, numero, FinestraSensori40::Contatore, false, parent);
}
bool F_SettaggiIndInclinDouble(TAttrezzo& attrezzo, int numero, QWidget* parent)
{
    return apriSensori(attrezzo, numero, FinestraSensori40::InclinDouble, false, parent);
}
bool F_SettaggiIndInclinometro(TAttrezzo& attrezzo, int numero, QWidget* parent)
{
    return apriSensori(attrezzo, numero, FinestraSensori40::Inclinometro, false, parent);
}
// Without bar, the bar pair stays hidden and Save writes PressostatoInBar as false.
bool F_SettaggiIndPressostato(TAttrezzo& attrezzo, int numero, bool barDisponibile, QWidget* parent)
{
    return apriSensori(attrezzo, numero, FinestraSensori40::Pressostato, barDisponibile, parent);
}
bool F_SettaggiIndProssimetro(TAttrezzo& attrezzo, int numero, QWidget* parent)
{
    return apriSensori(attrezzo, numero, FinestraSensori40::Prossimetro, false, parent);
}
bool F_SettaggiIndVoltaggio(TAttrezzo& attrezzo, int numero, QWidget* parent)
{
    return apriSensori(attrezzo, numero, FinestraSensori40::Voltaggio, false, parent);
}

} // namespace velkor
