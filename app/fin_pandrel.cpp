/*
 * Edits the plot and pass layout of the Pandrel seeder and its connection settings, in two modal
 * windows. The layout window leaves the rules to a LayoutPandrel object: its buttons call that
 * object and redraw from it, and the result goes into the caller's settings only after Save.
 * F_PandrelFinestraAttrezzo wraps this around the current implement with a working copy.
 * F_SetDspPandrel stores each choice at once, restarts the seeder when the address changes, and
 * opens the layouts for viewing only.
 */
#include "app/fin_pandrel.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "core/attrezzo.h"
#include "core/dev_pandrel.h"
#include "core/titolo_tastiera.h"
#include "devices/pandrel_layout.h"

namespace velkor {
namespace fin_pandrel {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Holds no layout data in its widgets: rows, selection and repeat counters live in l_, and
// aggiorna copies them out. The dialog never touches the settings it was built from; the caller
// reads Layout() once it is accepted.
class FinPandrelFinestra final : public QDialog {
public:
    FinPandrelFinestra(const TDspPandrelDev& dev, bool blocco, bool soloLettura, QWidget* parent)
        : QDialog(parent), l_(dev, blocco, soloLettura)
    {
        setFixedSize(600, 600);
        setStyleSheet("QDialog { background: #c0c0c0; } QPushButton { min-height: 44px; font-size: 18px; }");
        auto* v = new QVBoxLayout(this);
        auto* alto = new QHBoxLayout;
        tabella_ = new QTableWidget(0, 3, this);
        tabella_->setObjectName("Tabella");
        tabella_->setFixedHeight(312);
        tabella_->verticalHeader()->setVisible(false);
        tabella_->verticalHeader()->setDefaultSectionSize(40);
        tabella_->horizontalHeader()->setFixedHeight(40);
        tabella_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tabella_->setSelectionMode(QAbstractItemView::SingleSelection);
        tabella_->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Here blocco picks the wording only; it also goes to l_, which supplies the rows.
        tabella_->setHorizontalHeaderLabels(blocco ? QStringList{"Macchinate", "Larghezza", "Numero"}
                                                   : QStringList{"Parcelle", "Misura", "Numero"});
        tabella_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        connect(tabella_, &QTableWidget::cellClicked, this, [this](int r, int c) {
            // Column 0 is just the row number, so a click there selects column 1, both in l_ and
            // on screen. setCurrentCell does not emit cellClicked, so this does not call itself.
            l_.Seleziona(r, c == 0 ? 1 : c);
            if (c == 0)
                tabella_->setCurrentCell(r, 1);
        });
        alto->addWidget(tabella_, 3);
        auto* tastiera = new QGridLayout;
        // Laid out three to a row: index 9, the point, falls on row 3, column 0, and index 11, the
        // C, on row 3, column 2. The + and - buttons take row 4.
        const char* tasti = "789456123.0C";
        for (int i = 0; i < 12; ++i) {
            const char t = tasti[i];
            auto* b = new QPushButton(QString(QChar(t)), this);
            b->setObjectName(QString("Tasto") + QChar(t));
            connect(b, &QPushButton::clicked, this, [this, t] {
                // The key goes to l_, which decides whether it is accepted; the table is redrawn
                // only when it says so.
                if (l_.Tasto(t))
                    aggiorna();
            });
            tastiera->addWidget(b, i / 3, i % 3);
            // Collects the buttons that change the layout, so that read-only mode can hide them
            // together.
            modifiche_.push_back(b);
        }
        auto* aggiungi = new QPushButton("+", this);
        auto* elimina = new QPushButton("-", this);
        aggiungi->setObjectName("Aggiungi");
        elimina->setObjectName("Elimina");
        connect(aggiungi, &QPushButton::clicked, this, [this] {
            if (l_.Aggiungi())
                aggiorna();
        });
        connect(elimina, &QPushButton::clicked, this, [this] {
            if (l_.Elimina())
                aggiorna();
        });
        tastiera->addWidget(aggiungi, 4, 0);
        tastiera->addWidget(elimina, 4, 2);
        modifiche_.push_back(aggiungi);
        modifiche_.push_back(elimina);
        alto->addLayout(tastiera, 2);
        v->addLayout(alto);

        auto* ripeti = new QHBoxLayout;
        ripeti->addWidget(new QLabel(blocco ? "Ripeti macchinate:" : "Ripeti parcelle:", this));
        // quale is the counter's number in l_, counted from 1: right or top is 1, left or bottom
        // is 2. The contatori_ array starts at 0, hence the - 1 below.
        for (int quale : {1, 2}) {
            ripeti->addWidget(new QLabel(blocco ? (quale == 1 ? "a destra" : "a sinistra")
                                                : (quale == 1 ? "in alto" : "in basso"),
                                         this));
            auto* meno = new QPushButton("-", this);
            meno->setObjectName(quale == 1 ? "MenoDx" : "MenoSx");
            auto* valore = new QLabel(this);
            valore->setMinimumWidth(30);
            auto* piu = new QPushButton("+", this);
            piu->setObjectName(quale == 1 ? "PiuDx" : "PiuSx");
            connect(meno, &QPushButton::clicked, this, [this, quale] {
                // Redrawn whatever l_ does with the step, so the label shows the counter it really
                // holds.
                l_.Cambia(quale, -1);
                aggiorna();
            });
            connect(piu, &QPushButton::clicked, this, [this, quale] {
                l_.Cambia(quale, +1);
                aggiorna();
            });
            ripeti->addWidget(meno);
            ripeti->addWidget(valore);
            ripeti->addWidget(piu);
            contatori_[quale - 1] = valore;
            modifiche_.push_back(meno);
            modifiche_.push_back(piu);
        }
        v->addLayout(ripeti);

        auto* fondo = new QHBoxLayout;
        auto* annulla = new QPushButton(q(TestoOppure("StrPandrelAnnulla", "Cancel")), this);
        salva_ = new QPushButton(q(TestoOppure("StrPandrelSalva", "Save")), this);
        annulla->setObjectName("Annulla");
        salva_->setObjectName("Salva");
        connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
        connect(salva_, &QPushButton::clicked, this, &QDialog::accept);
        fondo->addWidget(annulla);
        fondo->addWidget(salva_);
        v->addLayout(fondo);
        // With Save hidden too, Cancel is the button left to close the window, so
        // F_PandrelFinestra returns false and nothing is stored.
        if (soloLettura) {
            for (QPushButton* b : modifiche_)
                b->hide();
            salva_->hide();
        }
        // Must follow the creation of both counter labels, which aggiorna uses without a null
        // test. Selecting the first value cell in turn needs the rows made here. That call emits
        // no cellClicked, so l_ keeps its own starting selection.
        aggiorna();
        tabella_->setCurrentCell(0, 1);
    }

    // A reference into the dialog: use it only while the dialog exists.
    const LayoutPandrel& Layout() const { return l_; }

private:
    void aggiorna()
    {
        const auto& righe = l_.Righe();
        // Shrinking deletes the items of the dropped rows, and growing adds rows without items.
        // That is why the loop tests for a null item and creates it; setItem gives it to the
        // table, which deletes it.
        tabella_->setRowCount(static_cast<int>(righe.size()));
        for (int r = 0; r < static_cast<int>(righe.size()); ++r) {
            const auto& riga = righe[static_cast<std::size_t>(r)];
            // The first column is the row's position counted from 1, so it renumbers itself after
            // a row is added or removed.
            const std::string testi[] = {std::to_string(r + 1), riga.Misura, riga.Numero};
            for (int c = 0; c < 3; ++c) {
                auto* it = tabella_->item(r, c);
                if (it == nullptr) {
                    it = new QTableWidgetItem;
                    tabella_->setItem(r, c, it);
                }
                it->setText(q(testi[c]));
            }
        }
        for (int i = 0; i < 2; ++i)
            contatori_[i]->setText(QString::number(l_.Contatore(i + 1)));
    }

    LayoutPandrel l_;
    QTableWidget* tabella_ = nullptr;
    QPushButton* salva_ = nullptr;
    QLabel* contatori_[2] = {nullptr, nullptr};
    std::vector<QPushButton*> modifiche_;
};

} // namespace fin_pandrel

using namespace fin_pandrel;

bool F_PandrelFinestra(TDspPandrelDev& dev, bool blocco, bool soloLettura, QWidget* parent)
{
    // dev is written only after Save. The result of Salva is passed on, so true needs both the
    // user's consent and a successful store.
    FinPandrelFinestra f(dev, blocco, soloLettura, parent);
    if (f.exec() != QDialog::Accepted)
        return false;
    return f.Layout().Salva(dev);
}

void F_PandrelFinestraAttrezzo(TAttrezzo& attrezzo, bool blocco, bool soloLettura, QWidget* parent)
{
    const auto t = attrezzo.Corrente();
    if (!t)
        return;
    // A working copy, so the implement stays as it was while the window is open. It is put back
    // only when F_PandrelFinestra returns true.
    TDspPandrelDev dev = t->DspPandrelDev;
    if (F_PandrelFinestra(dev, blocco, soloLettura, parent))
        attrezzo.ModificaCorrente([&dev](TDatiAttrezzo& d) { d.DspPandrelDev = dev; });
}

void F_SetDspPandrel(TAttrezzo& attrezzo, const std::function<void()>& riavvia, QWidget* parent)
{
    const auto t = attrezzo.Corrente();
    if (!t)
        return;
    QDialog f(parent, Qt::FramelessWindowHint);
    f.setFixedSize(800, 600);
    f.setStyleSheet("QDialog { background: #c0c0c0; } QLabel, QComboBox, QPushButton { font-size: 20px; }"
                    " QPushButton { min-height: 50px; }");
    auto* v = new QVBoxLayout(&f);
    auto* titolo = new QLabel("Semina Parcellare Pandrel SRL", &f);
    titolo->setStyleSheet("font-size: 26px; font-weight: bold;");
    v->addWidget(titolo);
    auto* g = new QGridLayout;
    auto* indirizzo = new QComboBox(&f);
    indirizzo->setObjectName("Indirizzo");
    // Filled in the order of kIndirizziPandrel, so a box index is also an index into that array;
    // the search and the handler below depend on it.
    for (const char* a : kIndirizziPandrel)
        indirizzo->addItem(a);
    auto* impulso = new QComboBox(&f);
    impulso->addItems({"Singolo", "Doppio"});
    auto* scheda = new QComboBox(&f);
    scheda->addItems({"Vecchia", "Nuova"});
    g->addWidget(new QLabel("Indirizzo IP", &f), 0, 0);
    g->addWidget(indirizzo, 0, 1);
    g->addWidget(new QLabel("Impulso", &f), 1, 0);
    g->addWidget(impulso, 1, 1);
    g->addWidget(new QLabel("Scheda", &f), 2, 0);
    g->addWidget(scheda, 2, 1);
    v->addLayout(g);

    // An address that is not one of the five: the first is stored and the
    // seeder restarted on it.
    const std::string attuale = t->DspPandrelDev.Indirizzo;
    // attuale is a std::string, so == compares the text and not the pointers.
    const auto trovato = std::find_if(std::begin(kIndirizziPandrel), std::end(kIndirizziPandrel),
                                      [&](const char* a) { return attuale == a; });
    if (trovato == std::end(kIndirizziPandrel)) {
        // Stored before riavvia, so the seeder starts again with the new address. The handler is
        // connected further down, so setting the index here does not cause a second restart.
        attrezzo.ModificaCorrente([](TDatiAttrezzo& d) { d.DspPandrelDev.Indirizzo = kIndirizziPandrel[0]; });
        if (riavvia)
            riavvia();
        indirizzo->setCurrentIndex(0);
    } else {
        indirizzo->setCurrentIndex(static_cast<int>(trovato - std::begin(kIndirizziPandrel)));
    }
    // Set before their handlers are connected, so showing the stored values writes nothing back.
    impulso->setCurrentIndex(t->DspPandrelDev.DoppioImpulso ? 1 : 0);
    scheda->setCurrentIndex(t->DspPandrelDev.NuovaScheda ? 1 : 0);
    QObject::connect(indirizzo, &QComboBox::currentIndexChanged, &f, [&attrezzo, &riavvia, &f](int i) {
        // Qt reports -1 when a box loses its selection; both tests keep the array index within the
        // five addresses.
        if (i < 0 || i >= 5)
            return;
        attrezzo.ModificaCorrente([i](TDatiAttrezzo& d) { d.DspPandrelDev.Indirizzo = kIndirizziPandrel[i]; });
        // Olive while the seeder stops and starts again, green once it
        // runs, then back.
        const QString grigio = f.styleSheet();
        f.setStyleSheet(grigio + " QDialog { background: olive; }");
        // Paints the olive immediately, because riavvia holds up this thread and the event loop
        // could not draw it in time.
        f.repaint();
        if (riavvia)
            riavvia();
        f.setStyleSheet(grigio + " QDialog { background: green; }");
        // The dialog is the timer's context object: if it closes within the half second, the call
        // is dropped and f is not used after its end.
        QTimer::singleShot(500, &f, [&f, grigio] { f.setStyleSheet(grigio); });
    });
    QObject::connect(impulso, &QComboBox::currentIndexChanged, &f, [&attrezzo](int i) {
        // Index 1 is "Doppio", 0 is "Singolo". This and the board choice below are stored without
        // a restart.
        attrezzo.ModificaCorrente([i](TDatiAttrezzo& d) { d.DspPandrelDev.DoppioImpulso = i == 1; });
    });
    QObject::connect(scheda, &QComboBox::currentIndexChanged, &f, [&attrezzo](int i) {
        attrezzo.ModificaCorrente([i](TDatiAttrezzo& d) { d.DspPandrelDev.NuovaScheda = i == 1; });
    });
    auto* righe = new QHBoxLayout;
    auto* macchinate = new QPushButton("Macchinate", &f);
    macchinate->setObjectName("Macchinate");
    auto* parcelle = new QPushButton("Parcelle", &f);
    // The first flag chooses passes (true) or plots (false). The second makes the window
    // read-only, so layouts cannot be changed from here.
    QObject::connect(macchinate, &QPushButton::clicked, &f,
                     [&attrezzo, &f] { F_PandrelFinestraAttrezzo(attrezzo, true, true, &f); });
    QObject::connect(parcelle, &QPushButton::clicked, &f,
                     [&attrezzo, &f] { F_PandrelFinestraAttrezzo(attrezzo, false, true, &f); });
    righe->addWidget(macchinate);
    righe->addWidget(parcelle);
    v->addLayout(righe);
    v->addStretch();
    auto* ok = new QPushButton("OK", &f);
    ok->setObjectName("OK");
    QObject::connect(ok, &QPushButton::clicked, &f, &QDialog::accept);
    v->addWidget(ok);
    // Choices were stored as they were made, so the result of exec is not needed.
    f.exec();
}

} // namespace velkor
