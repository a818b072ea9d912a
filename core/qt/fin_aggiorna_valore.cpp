#include "core/qt/fin_aggiorna_valore.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>

#include "core/qt/aspetto_qt.h"

namespace velkor {

TFinAggiornaValore::TFinAggiornaValore(const TAggiornaValore& valore, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), v_(valore)
{
    setObjectName("FinAggiornaValore");
    setFixedSize(300, 280);
    ImpostaPannello(this, kVerdeChiaroPannello, v_.Trasp);

    // Up row above the value, down row below it: big, medium, small.
    SbUpBig = BottoneTocco(this, "SbUpBig", "+++");
    SbUpMedium = BottoneTocco(this, "SbUpMedium", "++");
    SbUpSmall = BottoneTocco(this, "SbUpSmall", "+");
    SbDownBig = BottoneTocco(this, "SbDownBig", "---");
    SbDownMedium = BottoneTocco(this, "SbDownMedium", "--");
    SbDownSmall = BottoneTocco(this, "SbDownSmall", "-");
    const int xs[] = {30, 118, 206};
    QPushButton* su[] = {SbUpBig, SbUpMedium, SbUpSmall};
    QPushButton* giu[] = {SbDownBig, SbDownMedium, SbDownSmall};
    for (int i = 0; i < 3; ++i) {
        su[i]->move(xs[i], 6);
        giu[i]->move(xs[i], 130);
    }

    EdValore = new QLineEdit("0", this);
    EdValore->setObjectName("EdValore");
    EdValore->setAlignment(Qt::AlignCenter);
    QFont f = EdValore->font();
    f.setPointSize(20);
    f.setBold(true);
    EdValore->setFont(f);
    EdValore->setGeometry(30, 76, 240, 48);

    SbZero = BottoneTocco(this, "SbZero", "0");
    SbReverse = BottoneTocco(this, "SbReverse", "+/-");
    ImgCancel = BottoneTocco(this, "ImgCancel", QString::fromUtf8("\u2716"));
    ImgOK = BottoneTocco(this, "ImgOK", QString::fromUtf8("\u2714"));
    SbZero->move(8, 206);
    SbReverse->move(80, 206);
    ImgCancel->move(156, 206);
    ImgOK->move(228, 206);

    struct Passo {
        QPushButton* b;
        BottoneValore v;
    };
    for (const Passo& p : {Passo{SbUpBig, BottoneValore::UpBig}, Passo{SbDownBig, BottoneValore::DownBig},
                           Passo{SbUpMedium, BottoneValore::UpMedium}, Passo{SbDownMedium, BottoneValore::DownMedium},
                           Passo{SbUpSmall, BottoneValore::UpSmall}, Passo{SbDownSmall, BottoneValore::DownSmall}})
        connect(p.b, &QPushButton::clicked, this, [this, v = p.v] {
            v_.Passo(v);
            mostraTesto();
        });
    connect(SbZero, &QPushButton::clicked, this, [this] {
        v_.Azzera();
        mostraTesto();
    });
    connect(SbReverse, &QPushButton::clicked, this, [this] {
        v_.Inverti();
        mostraTesto();
    });
    // Only the operator's typing; the text written here does not come back.
    connect(EdValore, &QLineEdit::textEdited, this, [this](const QString& t) {
        v_.TestoDigitato(testoStd(t));
        mostraTesto();
    });
    connect(ImgOK, &QPushButton::clicked, this, [this] {
        v_.Conferma();
        accept();
    });
    connect(ImgCancel, &QPushButton::clicked, this, &QDialog::reject);

    // On showing: the pairs by their steps, the value clamped and shown.
    SbUpBig->setVisible(v_.CoppiaVisibile(CoppiaPassi::Big));
    SbDownBig->setVisible(v_.CoppiaVisibile(CoppiaPassi::Big));
    SbUpMedium->setVisible(v_.CoppiaVisibile(CoppiaPassi::Medium));
    SbDownMedium->setVisible(v_.CoppiaVisibile(CoppiaPassi::Medium));
    SbUpSmall->setVisible(v_.CoppiaVisibile(CoppiaPassi::Small));
    SbDownSmall->setVisible(v_.CoppiaVisibile(CoppiaPassi::Small));
    SbZero->setVisible(v_.ZeroVisibile());
    SbReverse->setVisible(v_.ReverseVisibile());
    v_.Mostra();
    mostraTesto();
}

void TFinAggiornaValore::mostraTesto()
{
    const QString t = testoQt(v_.Testo());
    if (EdValore->text() != t) {
        const int cursore = EdValore->cursorPosition();
        EdValore->setText(t);
        EdValore->setCursorPosition(std::min<int>(cursore, static_cast<int>(t.size())));
    }
}

double F_AggiornaValoreDouble(double valore, double min, double max, double small, double medium, double big,
                              int decimali, bool zero, bool reverse, bool trasp, QWidget* parent)
{
    TFinAggiornaValore f(TAggiornaValore(valore, min, max, small, medium, big, decimali, zero, reverse, trasp), parent);
    f.exec();
    return f.Modello().Risultato();
}

std::int32_t F_AggiornaValoreIntero(std::int32_t valore, std::int32_t min, std::int32_t max, std::int32_t small,
                                    std::int32_t medium, std::int32_t big, bool zero, bool reverse, bool trasp,
                                    QWidget* parent)
{
    TFinAggiornaValore f(TAggiornaValore(valore, min, max, small, medium, big, 0, zero, reverse, trasp, true), parent);
    f.exec();
    return f.Modello().RisultatoIntero();
}

} // namespace velkor
