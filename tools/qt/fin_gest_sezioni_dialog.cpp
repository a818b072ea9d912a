/*
 * Runs two modal windows for section control. The first sets the port or address of the sections
 * box, shows the rows its model asks for and opens the second, which gives a name and a colour to
 * each section. In the second window a chosen colour goes to the model at once, while the names
 * stay in their combo boxes until OK copies them over and saves. Its cells sit on a panel that
 * slides sideways behind a fixed view when they do not all fit.
 */
#include "tools/qt/fin_gest_sezioni_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "core/traduzioni.h"
#include "tools/qt/pagine_dispositivo.h"

namespace velkor {

namespace {

QString testo(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }

// 0x00BBGGRR into a Qt colour and back.
QColor qcolore(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of qcolore(): red goes to the low byte. Red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023, or 0x000080FF. Alpha is dropped.
std::int32_t colore(const QColor& q) { return q.red() | (q.green() << 8) | (q.blue() << 16); }

void mostraColore(QPushButton* b, std::int32_t c)
{
    b->setStyleSheet(QStringLiteral("background-color: %1").arg(qcolore(c).name()));
}

} // namespace

TFinGestSezioniDialog::TFinGestSezioniDialog(DipendenzeFinSezioni d, std::filesystem::path dirDrv, int sezioni,
                                             QWidget* parent)
    : QDialog(parent), modello_([&] {
          // The restart's colour cue is this window's.
          d.Colore = [this](std::optional<std::uint32_t> c) {
              // No selector is given here, so the colour also reaches the child widgets; an empty
              // optional clears the style.
              setStyleSheet(c ? QStringLiteral("background-color: %1").arg(qcolore(static_cast<std::int32_t>(*c)).name())
                              : QString());
              repaint();
          };
          // d is captured by reference, so this return copies it instead of moving it, and
          // d.Attrezzo can still be read for attrezzo_ below.
          return d;
      }()),
      dirDrv_(std::move(dirDrv)), sezioni_(sezioni), attrezzo_(d.Attrezzo)
{
    setWindowTitle(testo("StrSectionsBox"));
    setModal(true);
    LbIcoSectPorta = new QLabel(testo("StrPort"), this);
    porta_ = std::make_unique<VistaPortaIndirizzo>(
        this, modello_.Scelta(),
        NomiPortaIndirizzo{QStringLiteral("CbSectPorta"), QStringLiteral("CbSectIndir"),
                           QStringLiteral("ImgSetSectBaudRate")},
        [this](const std::string& attuale, const std::vector<std::string>& voci, QWidget* parent) {
            QStringList righe;
            for (const std::string& v : voci)
                righe << QString::fromStdString(v);
            bool scelto = false;
            // indexOf() gives -1 when the current value is not among the rows; the maximum turns
            // that into 0, so the list opens on its first row. The list is not editable, so free
            // text cannot come back.
            const QString v = QInputDialog::getItem(parent, windowTitle(), QString(), righe,
                                                    std::max<qsizetype>(0, righe.indexOf(QString::fromStdString(attuale))),
                                                    false, &scelto);
            // A cancelled choice becomes an empty optional, which keeps it distinct from picking
            // the current value again.
            return scelto ? std::optional<std::string>(v.toStdString()) : std::nullopt;
        },
        [this] { aggiorna(); });
    CbSectPorta = porta_->Porta;
    ImgSetSectBaudRate = porta_->BaudRate;
    LbIcoSectIndir = new QLabel(testo("StrIPAddress"), this);
    CbSectIndir = porta_->Indirizzo;
    LbMaladyManager = new QLabel(testo("StrMaladyManager"), this);
    ImgSetMaladyManager = new QPushButton(testo("StrMaladyManager"), this);
    auto* ok = new QPushButton(testo("StrOK"), this);
    LbIcoSectPorta->setObjectName(QStringLiteral("LbIcoSectPorta"));
    LbIcoSectIndir->setObjectName(QStringLiteral("LbIcoSectIndir"));
    LbMaladyManager->setObjectName(QStringLiteral("LbMaladyManager"));
    ImgSetMaladyManager->setObjectName(QStringLiteral("ImgSetMaladyManager"));
    ok->setObjectName(QStringLiteral("ImgOK"));

    auto* griglia = new QGridLayout;
    griglia->addWidget(LbIcoSectPorta, 0, 0);
    griglia->addWidget(CbSectPorta, 0, 1);
    griglia->addWidget(ImgSetSectBaudRate, 0, 2);
    griglia->addWidget(LbIcoSectIndir, 1, 0);
    griglia->addWidget(CbSectIndir, 1, 1);
    griglia->addWidget(LbMaladyManager, 2, 0);
    griglia->addWidget(ImgSetMaladyManager, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(griglia);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // The model is prepared first because aggiorna() reads from it which rows are visible.
    modello_.Mostra();
    aggiorna();

    connect(ImgSetMaladyManager, &QPushButton::clicked, this, [this] {
        // The implement is held as a pointer and may be null; the button then does nothing.
        if (attrezzo_)
            F_SettaggiMalattie(*attrezzo_, dirDrv_, sezioni_, this);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// porta_ shows or hides its own controls, and the labels made by this window must follow the same
// two flags or they would stand beside empty places.
void TFinGestSezioniDialog::aggiorna()
{
    porta_->Mostra(modello_.RigaPorta(), modello_.RigaIndirizzo());
    LbIcoSectPorta->setVisible(modello_.RigaPorta());
    LbIcoSectIndir->setVisible(modello_.RigaIndirizzo());
    LbMaladyManager->setVisible(modello_.RigaMalattie());
    ImgSetMaladyManager->setVisible(modello_.RigaMalattie());
}

TFinSettaggiMalattieDialog::TFinSettaggiMalattieDialog(TAttrezzo& attrezzo, std::filesystem::path dirDrv,
                                                       int sezioni, QWidget* parent)
    : QDialog(parent), modello_(attrezzo, std::move(dirDrv), sezioni)
{
    setWindowTitle(testo("StrMaladyManager"));
    setModal(true);
    // vista_ is the fixed view and pannello_ the possibly wider panel inside it. The panel has no
    // layout, so the cells keep the positions computed for them while sfoglia() moves the panel as
    // a whole.
    vista_ = new QWidget(this);
    pannello_ = new QWidget(vista_);
    pannello_->setStyleSheet(QStringLiteral("background-color: olive"));

    constexpr int kAltezzaRiga = 28;
    constexpr int kPasso = 4;
    // A cell stacks three rows of 28 with two gaps of 4: 3 * 28 + 2 * 4 = 92. The rows start at 0,
    // 32 and 64 below the cell's top, and the last one ends at 92.
    const int altezzaCella = 3 * kAltezzaRiga + 2 * kPasso;
    griglia_ = CalcolaGrigliaMalattie(modello_.Sezioni(), altezzaCella);
    QStringList voci;
    for (const std::string& n : modello_.Nomi())
        voci << QString::fromStdString(n);
    for (const CellaMalattia& c : griglia_.Celle) {
        auto* numero = new QLabel(QString::number(c.Sezione), pannello_);
        numero->setObjectName(QStringLiteral("LBSectMalattie_%1").arg(c.Sezione));
        numero->setAlignment(Qt::AlignCenter);
        numero->setStyleSheet(QStringLiteral("background-color: lime"));
        numero->setGeometry(c.Left, c.Top, TFinSettaggiMalattie::kLarghezzaCella, kAltezzaRiga);
        auto* nome = new QComboBox(pannello_);
        nome->setObjectName(QStringLiteral("CBNameMalattie_%1").arg(c.Sezione));
        nome->addItems(voci);
        nome->setEditable(false);
        const int indice = voci.indexOf(QString::fromStdString(modello_.Nome(c.Sezione)));
        if (indice >= 0)
            nome->setCurrentIndex(indice);
        else {
            // A stored name no longer in the list is kept.
            nome->addItem(QString::fromStdString(modello_.Nome(c.Sezione)));
            // The name is added to this combo box alone, as voci is left unchanged. Selecting it
            // makes currentText() return it on OK, so saving does not replace it with the first
            // name in the list.
            nome->setCurrentIndex(nome->count() - 1);
        }
        nome->setGeometry(c.Left, c.Top + kAltezzaRiga + kPasso, TFinSettaggiMalattie::kLarghezzaCella, kAltezzaRiga);
        auto* col = new QPushButton(pannello_);
        col->setObjectName(QStringLiteral("CBColorMalattie_%1").arg(c.Sezione));
        mostraColore(col, modello_.Colore(c.Sezione));
        col->setGeometry(c.Left, c.Top + 2 * (kAltezzaRiga + kPasso), TFinSettaggiMalattie::kLarghezzaCella,
                         kAltezzaRiga);
        // The number is copied because c is a reference into the loop and the handler runs long
        // after it.
        const int sezione = c.Sezione;
        connect(col, &QPushButton::clicked, this, [this, col, sezione] {
            const QColor q = QColorDialog::getColor(qcolore(modello_.Colore(sezione)), this);
            // A cancelled colour dialog returns an invalid colour, and the stored one is then
            // kept.
            if (q.isValid()) {
                modello_.ImpostaColore(sezione, colore(q));
                mostraColore(col, modello_.Colore(sezione));
            }
        });
        nomi_.push_back(nome);
        colori_.push_back(col);
    }
    // When the grid fits, the view takes the panel's own width and the arrows are hidden.
    // Otherwise the view is 4 * 208 + 40 = 872 wide and the panel width is worked out from that.
    const int larghezzaClient = griglia_.Sta ? griglia_.LarghezzaPannello(0) : 4 * 208 + 40;
    pannello_->setGeometry(0, 0, griglia_.LarghezzaPannello(larghezzaClient), griglia_.AltezzaPannello(altezzaCella));
    vista_->setFixedSize(larghezzaClient, pannello_->height());

    auto* annulla = new QPushButton(testo("StrCancel"), this);
    indietro_ = new QPushButton(QStringLiteral("<"), this);
    avanti_ = new QPushButton(QStringLiteral(">"), this);
    auto* salva = new QPushButton(testo("StrOK"), this);
    annulla->setObjectName(QStringLiteral("ImgAnnulla"));
    indietro_->setObjectName(QStringLiteral("ImgIndietro"));
    avanti_->setObjectName(QStringLiteral("ImgAvanti"));
    salva->setObjectName(QStringLiteral("ImgSalva"));
    indietro_->setVisible(!griglia_.Sta);
    avanti_->setVisible(!griglia_.Sta);
    auto* tasti = new QHBoxLayout;
    tasti->addWidget(annulla);
    tasti->addStretch(1);
    tasti->addWidget(indietro_);
    tasti->addWidget(avanti_);
    tasti->addStretch(1);
    tasti->addWidget(salva);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vista_);
    layout->addLayout(tasti);

    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(indietro_, &QPushButton::clicked, this, [this] { sfoglia(-1); });
    connect(avanti_, &QPushButton::clicked, this, [this] { sfoglia(1); });
    connect(salva, &QPushButton::clicked, this, [this] {
        // The combo box at index i is saved as section i + 1, so the cells must have been added in
        // section order starting from 1. The names have to reach the model before Salva() is
        // called.
        for (std::size_t i = 0; i < nomi_.size(); ++i)
            modello_.ImpostaNome(static_cast<int>(i) + 1, nomi_[i]->currentText().toStdString());
        modello_.Salva();
        accept();
    });
}

// Moves the panel by one view width; just the sign of pagine counts. With a view of 872 and a
// panel of 1744, forward goes from 0 to -872, and a second forward does nothing because -872 +
// 1744 is not above 872. Back stops once x is 0.
void TFinSettaggiMalattieDialog::sfoglia(int pagine)
{
    const int w = vista_->width();
    const int x = pannello_->x();
    if (pagine < 0 && x < 0)
        pannello_->move(x + w, 0);
    else if (pagine > 0 && x + pannello_->width() > w)
        pannello_->move(x - w, 0);
}

// Returns the dialog code of exec(), which is Accepted after OK and Rejected when the window is
// dismissed.
int F_SetGestSezioni(DipendenzeFinSezioni d, const std::filesystem::path& dirDrv, int sezioni, QWidget* parent)
{
    TFinGestSezioniDialog f(std::move(d), dirDrv, sezioni, parent);
    return f.exec();
}

// The implement is passed by reference to the dialog's model, so it must stay alive until this
// call returns.
int F_SettaggiMalattie(TAttrezzo& attrezzo, const std::filesystem::path& dirDrv, int sezioni, QWidget* parent)
{
    TFinSettaggiMalattieDialog f(attrezzo, dirDrv, sezioni, parent);
    return f.exec();
}

} // namespace velkor
