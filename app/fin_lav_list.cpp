/*
 * Lets the user take the AB direction of another job for the open one, and correct stored
 * directions on the way. F_LavListPuntoB copies the open job's name and point A, runs the modal
 * dialog, then computes point B from the result and writes it back. In the dialog, Aggiorna fills
 * voci_ and the list widget together, so a widget row doubles as an index into voci_.
 * CollegaShellLavList offers this flow to the shell as a hook.
 */
#include "app/fin_lav_list.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScroller>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <numbers>

#include "core/avvio.h"
#include "core/inizializza.h"
#include "core/log_errori.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/qt/aspetto_qt.h"
#include "core/qt/fin_aggiorna_valore.h"

namespace velkor {

namespace fs = std::filesystem;

TFinLavList::TFinLavList(fs::path dirLavori, std::string aperto, QWidget* parent)
    : QDialog(parent), dirLavori_(std::move(dirLavori)), aperto_(std::move(aperto))
{
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setFixedSize(792, 592);
    setStyleSheet(QStringLiteral("background-color: #C0C0C0"));
    FlbLav = new QListWidget(this);
    FlbLav->setObjectName(QStringLiteral("FlbLav"));
    QFont f = FlbLav->font();
    f.setPixelSize(40);
    f.setBold(true);
    FlbLav->setFont(f);
    FlbLav->setStyleSheet(QStringLiteral("QListWidget { background-color: #808080; color: yellow }"
                                         " QScrollBar:vertical { width: 50px; }"));
    FlbLav->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScroller::grabGesture(FlbLav->viewport(), QScroller::LeftMouseButtonGesture);
    auto* annulla = new QPushButton(QStringLiteral("\u2716"), this);
    ImgSalva = new QPushButton(QStringLiteral("\u2714"), this);
    annulla->setObjectName(QStringLiteral("ImgAnnulla"));
    ImgSalva->setObjectName(QStringLiteral("ImgSalva"));
    for (QPushButton* b : {annulla, ImgSalva})
        b->setFixedSize(80, 80);
    auto* sotto = new QHBoxLayout;
    sotto->addWidget(annulla);
    sotto->addStretch();
    sotto->addWidget(ImgSalva);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FlbLav);
    layout->addLayout(sotto);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(ImgSalva, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when nothing is selected; the click then does nothing and the dialog
        // stays open.
        const int r = FlbLav->currentRow();
        if (r < 0 || r >= static_cast<int>(voci_.size()))
            return;
        // The direction is looked up again on confirmation; the one held since the list was built
        // stands in when that gives nothing.
        risultato_ = OttieniDirezione(dirLavori_ / (voci_[static_cast<std::size_t>(r)].Nome + ".VKW"));
        if (!risultato_)
            risultato_ = voci_[static_cast<std::size_t>(r)].Dir;
        accept();
    });
    connect(FlbLav, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { modifica(FlbLav->row(i)); });
    Aggiorna();
    FlbLav->scrollToBottom();
}

void TFinLavList::Aggiorna()
{
    voci_ = ElencoLavList(dirLavori_, aperto_);
    FlbLav->clear();
    for (const VoceLavList& v : voci_)
        FlbLav->addItem(testoQt(TestoVoceLavList(v)));
    ImgSalva->setVisible(!voci_.empty());
}

void TFinLavList::modifica(int riga)
{
    if (riga < 0 || riga >= static_cast<int>(voci_.size()))
        return;
    const VoceLavList v = voci_[static_cast<std::size_t>(riga)];
    const fs::path file = dirLavori_ / (v.Nome + ".VKW");
    const auto d = OttieniDirezione(file);
    if (!d)
        return;
    // Radians to gon, where pi is 200: a stored pi/2 is edited as 100. The write below applies the
    // inverse.
    const double gon = d->Direzione * 200.0 / std::numbers::pi;
    const double nuovo = F_AggiornaValoreDouble(gon, 0, 400, 0.1, 1, 10, 1, false, false, false, this);
    // A difference under 1e-7 gon counts as no change, so rounding alone does not rewrite the
    // file.
    if (std::fabs(nuovo - gon) < 1e-7)
        return;
    std::string errore;
    if (!ScriviDirezione(file, nuovo * std::numbers::pi / 200.0, &errore))
        VKSalvaLOGErrori("The direction of " + file.string() + " could not be written: " + errore);
    // Reloads after a failed write too. Clearing the list loses the selection, so the row is
    // chosen again if it still exists.
    Aggiorna();
    if (riga < FlbLav->count())
        FlbLav->setCurrentRow(riga);
}

bool F_LavListPuntoB(TApp& app)
{
    static std::atomic<bool> aperta{false};
    // exchange sets the flag and returns its old value, so a second call is refused while the
    // first runs. The guard object comes after this test; before it, a refused call would clear
    // the flag of the dialog still open.
    if (QApplication::instance() == nullptr || aperta.exchange(true))
        return false;
    struct Chiudi {
        ~Chiudi() { aperta.store(false); }
    } chiudi;
    std::string nome;
    TPunti a;
    {
        // The inner block drops the read handle before exec, which lasts as long as the user
        // likes.
        const auto l = app.Lavoro.Leggi();
        if (!l)
            return false;
        nome = l->Nome;
        a = l->ModPtA;
    }
    TFinLavList f(app.Programma.DirLavori, nome);
    if (f.exec() != QDialog::Accepted || !f.Risultato())
        return false;
    double e = 0, n = 0;
    PuntoBDaDirezione(a.Est, a.Nord, *f.Risultato(), e, n);
    auto w = app.Lavoro.Scrivi();
    // The open job may have changed meanwhile; point B must not land in a job with another name.
    if (!w || w->Nome != nome)
        return false;
    // Copying A first keeps its other fields, such as the height; only the two coordinates are
    // replaced.
    w->ModPtB = a;
    w->ModPtB.Est = e;
    w->ModPtB.Nord = n;
    return true;
}

void CollegaShellLavList(ShellHooks& hooks, TApp& app)
{
    // app is captured by reference, so it must outlive the hook.
    hooks.F_LavListPuntoB = [&app] { return F_LavListPuntoB(app); };
}

} // namespace velkor
