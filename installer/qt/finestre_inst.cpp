/*
 * Runs a graphical installer as five pages stacked in one fixed-size frameless window, all sharing
 * a single StatoInstallatore owned by that window. Control goes from the start page through
 * licence and destination to installation, with a page of questions put in between when the
 * preparation raises some. Each step forward pushes a page on catena_ and Indietro pops it, so the
 * chain has to match what the stack shows. Earlier pages write language, editions and folders into
 * the shared state, and Avvia gathers them into the job. Slow work runs on a std::thread held by
 * its page and reports through queued calls, so widgets are touched only on the GUI thread.
 */
#include "installer/qt/finestre_inst.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTreeWidget>

#include "core/avvio.h"
#include "core/qt/aspetto_qt.h"
#include "core/qt/fin_apertura.h"
#include "platform/file_system.h"

namespace fs = std::filesystem;

namespace velkor::inst {

namespace {

constexpr int kLarghezza = 800;
constexpr int kAltezza = 600;

// Takes the length from the string instead of looking for a terminator, so empty text and embedded
// zero bytes convert correctly. The bytes must be UTF-8.
QString testo(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString percorso(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

QString noticeLine()
{
    return QString::fromUtf8("VELKOR guidance terminal \u00A9 %1 - all rights reserved").arg(testoQt(kVKAnnoAttuale));
}

// The title, the picture slot and the footer every page has.
void cornice(QWidget* pagina, QLabel*& titolo, QLabel*& img, QLabel*& piede)
{
    titolo = new QLabel(pagina);
    titolo->setObjectName("LB_Titolo");
    titolo->setGeometry(40, 24, 720, 40);
    QFont f = titolo->font();
    f.setPointSize(20);
    f.setBold(true);
    titolo->setFont(f);
    img = new QLabel(pagina);
    // CopiaAspetto finds this label and LbSplash by object name, and the window's style sheet
    // selects the footer by the same name. Renaming one of them compiles, but the look is then no
    // longer carried from page to page.
    img->setObjectName("ImgSplash");
    img->setGeometry(700, 540, 80, 40);
    img->setScaledContents(true);
    piede = new QLabel(pagina);
    piede->setObjectName("LbSplash");
    piede->setGeometry(0, 560, kLarghezza, 32);
    piede->setAlignment(Qt::AlignCenter);
}

QPushButton* bottone(QWidget* pagina, const char* nome, int x, int y, int w = 140)
{
    auto* b = new QPushButton(pagina);
    b->setObjectName(nome);
    b->setGeometry(x, y, w, 40);
    return b;
}

// CopiaAspetto: the page takes the opener's font colour (labels but the
// footer), its ImgSplash picture and its footer text.
void CopiaAspetto(const QWidget* da, QWidget* a)
{
    // Only the WindowText role is replaced, on a copy of the target's own palette, so its other
    // colours stay. The footer keeps its grey because the window's style sheet sets that colour
    // and wins over the palette.
    const QColor colore = da->palette().color(QPalette::WindowText);
    QPalette pal = a->palette();
    pal.setColor(QPalette::WindowText, colore);
    a->setPalette(pal);
    const auto* imgDa = da->findChild<QLabel*>("ImgSplash");
    auto* imgA = a->findChild<QLabel*>("ImgSplash");
    // findChild gives null when a page has no such label; that part of the look is then left as it
    // is.
    if (imgDa && imgA)
        imgA->setPixmap(imgDa->pixmap());
    const auto* piedeDa = da->findChild<QLabel*>("LbSplash");
    auto* piedeA = a->findChild<QLabel*>("LbSplash");
    if (piedeDa && piedeA)
        piedeA->setText(piedeDa->text());
}

// The two flags of the start page.
QPixmap bandiera(bool inglese)
{
    QImage img(60, 40, QImage::Format_RGB32);
    QPainter p(&img);
    if (!inglese) {
        p.fillRect(0, 0, 20, 40, QColor(0, 146, 70));
        p.fillRect(20, 0, 20, 40, Qt::white);
        p.fillRect(40, 0, 20, 40, QColor(206, 43, 55));
    } else {
        // Painting order makes the picture: blue ground, white diagonals with thinner red ones
        // over them, then the white upright cross with the red one on top. The white arm from x 24
        // to 36 covers the diagonals, and the red one from 27 to 33 leaves a 3 pixel white edge on
        // both sides.
        p.fillRect(img.rect(), QColor(1, 33, 105));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 8));
        p.drawLine(0, 0, 60, 40);
        p.drawLine(60, 0, 0, 40);
        p.setPen(QPen(QColor(200, 16, 46), 3));
        p.drawLine(0, 0, 60, 40);
        p.drawLine(60, 0, 0, 40);
        p.fillRect(24, 0, 12, 40, Qt::white);
        p.fillRect(0, 14, 60, 12, Qt::white);
        p.fillRect(27, 0, 6, 40, QColor(200, 16, 46));
        p.fillRect(0, 17, 60, 6, QColor(200, 16, 46));
    }
    // The painter is closed before the image is converted, so no drawing is still pending on it.
    p.end();
    return QPixmap::fromImage(img);
}

const char* const kLicenzaItaliano =
    "CONTRATTO DI LICENZA D'USO\n\n"
    "Il programma VELKOR e i suoi dati sono concessi in licenza, non venduti. "
    "Il licenziatario puo' installare e usare il programma sui terminali di bordo "
    "per i quali ha acquistato la licenza.\n\n"
    "Non e' consentito copiare, modificare, decompilare o distribuire il programma "
    "se non nei limiti previsti dalla legge.\n\n"
    "Il programma e' fornito \"cosi' com'e'\". Il produttore non risponde di danni "
    "derivanti da un uso non conforme del programma o delle macchine che esso guida; "
    "l'operatore resta responsabile della conduzione del mezzo.\n";
const char* const kLicenzaInglese =
    "LICENCE AGREEMENT\n\n"
    "The VELKOR program and its data are licensed, not sold. The licensee may install "
    "and use the program on the in-cab terminals for which the licence was bought.\n\n"
    "The program may not be copied, modified, decompiled or distributed except as the "
    "law allows.\n\n"
    "The program is provided \"as is\". The maker is not liable for damage arising from "
    "improper use of the program or of the machines it guides; the operator remains "
    "responsible for driving the vehicle.\n";

} // namespace

// Reports on press, not on release, and for the left button only. The signal goes out before the
// base class handles the event, so connected slots have already run by then.
void EtichettaLink::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(e);
}

QString StatoInstallatore::t(const char* codice) const
{
    return testo(Testi.TraduciTesto(codice));
}

// Fills the options for a real run; the pages reach the system through these fields, so other
// values can be put in before CreaInstallatore gets them. The setup folder is the one holding the
// executable. CartellaProc is not set here and keeps its default.
OpzioniInstallatore OpzioniDaAmbiente(const fs::path& eseguibile, std::vector<std::string> argomenti)
{
    OpzioniInstallatore o;
    o.DirSetup = eseguibile.parent_path();
    o.Argomenti = std::move(argomenti);
    o.Basi = BasiCandidate();
    o.Cartelle = CartelleCollegamentiUtente();
    o.Supporto = ProgrammiSupportoSistema();
    o.Elevatore = std::make_shared<ElevazionePkexec>();
    // The dialog returns an empty string on cancel, and the Browse handlers take that as "change
    // nothing".
    o.ScegliCartella = [](QWidget* owner, const QString& da) {
        return QFileDialog::getExistingDirectory(owner, QString(), da, QFileDialog::ShowDirsOnly);
    };
    return o;
}

// ---------------------------------------------------------------------------
// Start page

TFinMain::TFinMain(StatoInstallatore& s, FinInstallatore& fin) : s_(s), fin_(fin)
{
    // Builds every widget before the first AssegnaLingua and AssegnaProgrammi at the end, since
    // those two write to the check boxes, flags, links and the button.
    setObjectName("FinMain");
    cornice(this, LB_Titolo, ImgSplash, LbSplash);
    LB_Titolo->setText("Orvalenzia");
    LB_Titolo->setGeometry(40, 24, 360, 40);
    // The title's geometry is the grid for the check boxes, so it must be set before this loop.
    // With y 24 and height 40 the first box lands at y 64 and the second at 104.
    const int h = LB_Titolo->height();
    for (std::size_t i = 0; i < s_.Oggetti.size(); ++i) {
        auto* cb = new QCheckBox(this);
        cb->setObjectName(QString("CB_Prog%1").arg(i + 1));
        cb->setGeometry(LB_Titolo->x(), LB_Titolo->y() + static_cast<int>(i + 1) * h, LB_Titolo->width(), h);
        // The tag is the index into s_.Oggetti, used later to get the name and the edition behind
        // a box. Oggetti must therefore keep its order and size once the page exists.
        cb->setProperty("tag", static_cast<int>(i));
        // clicked fires for user action only. Code that calls setChecked on a box has to call
        // AssegnaProgrammi itself, or OggettiScelti stays behind.
        connect(cb, &QCheckBox::clicked, this, [this] { AssegnaProgrammi(); });
        CB_Prog.push_back(cb);
    }
    ImgLangITA = new EtichettaLink(this);
    ImgLangITA->setObjectName("ImgLangITA");
    ImgLangITA->setProperty("tag", 0);
    ImgLangITA->setPixmap(bandiera(false));
    ImgLangITA->setScaledContents(true);
    ImgLangENG = new EtichettaLink(this);
    ImgLangENG->setObjectName("ImgLangENG");
    ImgLangENG->setProperty("tag", 1);
    ImgLangENG->setPixmap(bandiera(true));
    ImgLangENG->setScaledContents(true);
    for (EtichettaLink* f : {ImgLangITA, ImgLangENG}) {
        f->setCursor(Qt::PointingHandCursor);
        // The order matters: AssegnaLingua translates the editions in s_.Oggetti, then
        // AssegnaProgrammi refills OggettiScelti from them, so the selection does not keep names
        // in the previous language.
        connect(f, &EtichettaLink::clicked, this, [this, f] {
            AssegnaLingua(f->property("tag").toInt());
            AssegnaProgrammi();
        });
    }
    ImgProg = new QLabel(this);
    ImgProg->setObjectName("ImgProg");
    ImgProg->setGeometry(430, 90, 330, 330);
    ImgProg->setAlignment(Qt::AlignCenter);
    // Stays hidden until CreaInstallatore has loaded a usable picture.
    ImgProg->hide();

    LB_Installa = new EtichettaLink(this);
    LB_Installa->setObjectName("LB_Installa");
    LB_Installa->setGeometry(40, 400, 380, 36);
    LB_Librerie = new EtichettaLink(this);
    LB_Librerie->setObjectName("LB_Librerie");
    LB_Librerie->setGeometry(40, 440, 380, 36);
    LB_Librerie->setCursor(Qt::PointingHandCursor);
    QFont lf = LB_Installa->font();
    lf.setPointSize(13);
    lf.setUnderline(true);
    LB_Installa->setFont(lf);
    LB_Librerie->setFont(lf);
    connect(LB_Installa, &EtichettaLink::clicked, this, [this] {
        // The cursor shape doubles as the enabled state of this link: AssegnaProgrammi sets an
        // arrow when nothing is chosen and a hand otherwise. Changing the cursor elsewhere would
        // change whether the link works.
        if (LB_Installa->cursor().shape() == Qt::ArrowCursor)
            return;  // no edition ticked
        fin_.ApriLicenza();
    });
    connect(LB_Librerie, &EtichettaLink::clicked, this, [this] { installaLibrerie(); });
    LB_EsitoLibrerie = new QLabel(this);
    LB_EsitoLibrerie->setObjectName("LB_EsitoLibrerie");
    LB_EsitoLibrerie->setGeometry(60, 478, 540, 76);
    LB_EsitoLibrerie->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LB_EsitoLibrerie->setWordWrap(true);
    Btn_Esci = bottone(this, "Btn_Esci", 620, 500);
    connect(Btn_Esci, &QPushButton::clicked, &fin_, &QWidget::close);

    LbSplash->setText(noticeLine());
    // Language 0 is the starting one. The call also puts the first texts on the boxes and links
    // and places the flags, which have no geometry before it. AssegnaProgrammi then gives the
    // install link its arrow, as no box is ticked yet.
    AssegnaLingua(0);
    AssegnaProgrammi();
}

// Destroying a std::thread that is still joinable ends the process, so this waits for the tools
// job to finish. The wait also keeps the page alive while the worker may still post to it; a call
// still queued is dropped by Qt together with the page.
TFinMain::~TFinMain()
{
    if (lavoro_.joinable())
        lavoro_.join();
}

// Applies a language to the shared translator, the editions and this page. The other pages are not
// touched here, they take their texts again when opened.
void TFinMain::AssegnaLingua(int n)
{
    // Linguaggi is indexed by the flag's tag, and the entry's Numero is what the translator gets,
    // so the two numbers need not be equal. An index out of range leaves the translator as it is.
    if (n >= 0 && static_cast<std::size_t>(n) < s_.Linguaggi.size())
        s_.Testi.impostaLingua(s_.Linguaggi[static_cast<std::size_t>(n)].Numero);
    TraduciEdizioni(s_.Oggetti, s_.Testi);
    for (QCheckBox* cb : CB_Prog)
        cb->setText(testo(s_.Oggetti[static_cast<std::size_t>(cb->property("tag").toInt())].Nome));
    int x = 440;
    for (EtichettaLink* f : {ImgLangITA, ImgLangENG}) {
        const bool scelta = f->property("tag").toInt() == n;
        // The chosen flag is drawn larger and both are centred on the same 40 pixel band: the 40
        // high one sits at y 30, the 36 high one at 30 + (40 - 36) / 2 = 32. The fixed step of 64
        // keeps their left edges at 440 and 504 whichever is chosen.
        const QSize sz = scelta ? QSize(52, 40) : QSize(48, 36);
        f->setGeometry(x, 30 + (40 - sz.height()) / 2, sz.width(), sz.height());
        x += 64;
    }
    Traduzione();
}

// Rebuilds the selection from nothing on each call instead of adding or removing one entry, so it
// follows the order of the boxes and cannot hold duplicates from repeated clicks.
void TFinMain::AssegnaProgrammi()
{
    s_.OggettiScelti.clear();
    for (QCheckBox* cb : CB_Prog)
        if (cb->isChecked())
            s_.OggettiScelti.push_back(s_.Oggetti[static_cast<std::size_t>(cb->property("tag").toInt())]);
    LB_Installa->setCursor(s_.OggettiScelti.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TFinMain::Traduzione()
{
    LB_Installa->setText(QString::fromUtf8("\u2022 ") + s_.t("StrInstallApplication"));
    LB_Librerie->setText(QString::fromUtf8("\u2022 ") + s_.t("StrInstallSupportLibrary"));
    Btn_Esci->setText(s_.t("StrQuit"));
}

// Sets up the support tools on a worker thread and writes a report under the link. The search for
// existing copies still runs on the GUI thread, before the worker starts.
void TFinMain::installaLibrerie()
{
    // A joinable lavoro_ means a job is under way, because the closing call below joins it. The
    // test also guards the assignment further down: assigning to a joinable std::thread ends the
    // process.
    if (lavoro_.joinable())
        return;  // already running
    LB_Librerie->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<fs::path> copie;
    for (const CopiaTrovata& c : TrovaCopie(s_.Opzioni.Basi))
        copie.push_back(c.Cartella);
    // What the job needs is captured by value, so the worker does not read s_ while the GUI thread
    // may change it. The shared elevation object stays alive through its own reference.
    lavoro_ = std::thread([this, copie, setup = s_.Opzioni.DirSetup, prog = s_.Opzioni.Supporto,
                           elev = s_.Opzioni.Elevatore, proc = s_.Opzioni.CartellaProc] {
        const auto passi = InstallaStrumentiSupporto(setup, prog, *elev, copie, proc);
        QString resoconto;
        // One line for each step, such as "name: done (a; b)". The detail is trimmed before its
        // line breaks become "; ", so "a\nb\n" gives "a; b" with no separator left at the end. A
        // state other than the three tested is reported as "failed".
        for (const PassoSupporto& p : passi) {
            const char* esito = p.Stato == PassoSupporto::Esito::Fatto       ? "done"
                                : p.Stato == PassoSupporto::Esito::Saltato   ? "skipped"
                                : p.Stato == PassoSupporto::Esito::Rifiutato ? "refused"
                                                                             : "failed";
            resoconto += testo(p.Nome) + ": " + esito;
            if (!p.Dettaglio.empty())
                resoconto += " (" + testo(p.Dettaglio).trimmed().replace('\n', "; ") + ")";
            resoconto += "\n";
        }
        // Queued to the GUI thread, where widgets may be changed. By then the worker has nothing
        // left but to return, so the join is short; it also makes lavoro_ free for another run.
        QMetaObject::invokeMethod(this, [this, resoconto] {
            if (lavoro_.joinable())
                lavoro_.join();
            QApplication::restoreOverrideCursor();
            LB_Librerie->setEnabled(true);
            LB_EsitoLibrerie->setText(resoconto.trimmed());
        }, Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------------------
// Licence page

TFinLicenza::TFinLicenza(StatoInstallatore& s, FinInstallatore& fin) : s_(s)
{
    setObjectName("FinLicenza");
    cornice(this, LB_Titolo, ImgSplash, LbSplash);
    MemoLicenza = new QPlainTextEdit(this);
    MemoLicenza->setObjectName("MemoLicenza");
    MemoLicenza->setReadOnly(true);
    MemoLicenza->setGeometry(40, 80, 720, 340);
    RB_Accetto = new QRadioButton(this);
    RB_Accetto->setObjectName("RB_Accetto");
    RB_Accetto->setGeometry(40, 430, 720, 30);
    RB_NonAccetto = new QRadioButton(this);
    RB_NonAccetto->setObjectName("RB_NonAccetto");
    RB_NonAccetto->setGeometry(40, 462, 720, 30);
    // Refusal is the starting choice. It is set before the signals are connected, so the handler
    // does not run for it and Btn_Avanti has to be disabled by hand below.
    RB_NonAccetto->setChecked(true);
    Btn_Stampa = bottone(this, "Btn_Stampa", 40, 505);
    Btn_Annulla = bottone(this, "Btn_Annulla", 460, 505);
    Btn_Avanti = bottone(this, "Btn_Avanti", 620, 505);
    Btn_Avanti->setEnabled(false);
    // Both buttons fire toggled when the choice changes. The handler reads RB_Accetto itself, not
    // the signal's argument, so the order of the two signals does not affect the final state.
    for (QRadioButton* rb : {RB_Accetto, RB_NonAccetto})
        connect(rb, &QRadioButton::toggled, this, [this] { Btn_Avanti->setEnabled(RB_Accetto->isChecked()); });
    connect(Btn_Stampa, &QPushButton::clicked, this, [this] { stampa(); });
    connect(Btn_Annulla, &QPushButton::clicked, &fin, [&fin] { fin.Indietro(); });
    connect(Btn_Avanti, &QPushButton::clicked, &fin, [&fin] { fin.ApriDestinazione(); });
}

void TFinLicenza::Traduzione()
{
    LB_Titolo->setText(s_.t("StrUserLicenseAgreement"));
    RB_Accetto->setText(s_.t("StrAcceptLicenseAgreement"));
    RB_NonAccetto->setText(s_.t("StrDoNotAcceptLicenseAgreement"));
    Btn_Stampa->setText(s_.t("StrPrint"));
    Btn_Annulla->setText(s_.t("StrCancel"));
    Btn_Avanti->setText(s_.t("StrNext"));
    // The licence texts are compiled in, not read from the translation data. Language 0 shows the
    // Italian text and any other number the English one.
    MemoLicenza->setPlainText(QString::fromUtf8(s_.Testi.lingua() == 0 ? kLicenzaItaliano : kLicenzaInglese));
}

// Prints from a temporary document with the editor's font, so the page layout made for the printer
// does not disturb the text on screen. Cancelling the dialog prints nothing.
void TFinLicenza::stampa()
{
    QPrinter stampante;
    QPrintDialog dialogo(&stampante, this);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    QTextDocument documento;
    documento.setDefaultFont(MemoLicenza->font());
    documento.setPlainText(MemoLicenza->toPlainText());
    documento.print(&stampante);
}

// ---------------------------------------------------------------------------
// Destination page

TFinDestinazione::TFinDestinazione(StatoInstallatore& s, FinInstallatore& fin) : s_(s)
{
    // stato_ holds the current choice and applica is the one place that shows it. The handlers
    // below compute a new state and hand it over instead of setting widgets one by one.
    setObjectName("FinDestinazione");
    cornice(this, LB_Titolo, ImgSplash, LbSplash);
    LB_Descr = new QLabel(this);
    LB_Descr->setObjectName("LB_Descr");
    LB_Descr->setGeometry(40, 72, 720, 24);
    LV_ElencoProgrammi = new QTreeWidget(this);
    LV_ElencoProgrammi->setObjectName("LV_ElencoProgrammi");
    LV_ElencoProgrammi->setGeometry(40, 100, 720, 120);
    LV_ElencoProgrammi->setColumnCount(3);
    LV_ElencoProgrammi->setHeaderHidden(true);
    LV_ElencoProgrammi->setRootIsDecorated(false);
    LV_ElencoProgrammi->header()->setStretchLastSection(true);
    LV_ElencoProgrammi->setColumnWidth(0, 120);
    LV_ElencoProgrammi->setColumnWidth(1, 180);
    LB_Operazione = new QLabel(this);
    LB_Operazione->setObjectName("LB_Operazione");
    LB_Operazione->setGeometry(40, 230, 720, 24);
    RB_Nuova = new QRadioButton(this);
    RB_Nuova->setObjectName("RB_Nuova");
    RB_Nuova->setGeometry(60, 256, 700, 26);
    RB_Aggiorna = new QRadioButton(this);
    RB_Aggiorna->setObjectName("RB_Aggiorna");
    RB_Aggiorna->setGeometry(60, 284, 700, 26);
    LB_DirProg = new QLabel(this);
    LB_DirProg->setObjectName("LB_DirProg");
    LB_DirProg->setGeometry(40, 322, 720, 24);
    TE_DirProg = new QLineEdit(this);
    TE_DirProg->setObjectName("TE_DirProg");
    TE_DirProg->setReadOnly(true);
    TE_DirProg->setGeometry(40, 348, 560, 32);
    Btn_SfogliaDirProg = bottone(this, "Btn_SfogliaDirProg", 620, 344);
    LB_DirDati = new QLabel(this);
    LB_DirDati->setObjectName("LB_DirDati");
    LB_DirDati->setGeometry(40, 392, 720, 24);
    TE_DirDati = new QLineEdit(this);
    TE_DirDati->setObjectName("TE_DirDati");
    TE_DirDati->setReadOnly(true);
    TE_DirDati->setGeometry(40, 418, 560, 32);
    Btn_SfogliaDirData = bottone(this, "Btn_SfogliaDirData", 620, 414);
    Btn_Indietro = bottone(this, "Btn_Indietro", 460, 505);
    Btn_Avanti = bottone(this, "Btn_Avanti", 620, 505);

    // clicked is used, not toggled, because applica calls setChecked on these buttons; with
    // toggled, that would lead back into operazione.
    for (QRadioButton* rb : {RB_Nuova, RB_Aggiorna})
        connect(rb, &QRadioButton::clicked, this, [this] { operazione(); });
    // Choosing a row implies an update of that copy. setChecked does not emit clicked, so
    // operazione has to be called here.
    connect(LV_ElencoProgrammi, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!copie_.empty()) {
            RB_Aggiorna->setChecked(true);
            operazione();
        }
    });
    connect(Btn_SfogliaDirProg, &QPushButton::clicked, this, [this] {
        if (!s_.Opzioni.ScegliCartella)
            return;
        const QString scelta = s_.Opzioni.ScegliCartella(this, TE_DirProg->text());
        if (scelta.isEmpty())
            return;
        // The program folder goes through DopoSfoglia, which works out the next state from the
        // choice and the current one. The data folder below is simply replaced, leaving the
        // program folder alone.
        applica(DopoSfoglia(fs::path(scelta.toStdString()), stato_));
    });
    connect(Btn_SfogliaDirData, &QPushButton::clicked, this, [this] {
        if (!s_.Opzioni.ScegliCartella)
            return;
        const QString scelta = s_.Opzioni.ScegliCartella(this, TE_DirDati->text());
        if (scelta.isEmpty())
            return;
        stato_.DirDati = scelta.toStdString();
        applica(stato_);
    });
    connect(Btn_Indietro, &QPushButton::clicked, &fin, [&fin] { fin.Indietro(); });
    // The choice is stored in the shared state before the page changes, because ApriInstallazione
    // starts the job at once and Avvia reads these three values. The two fields are read-only, so
    // their text is what applica last wrote.
    connect(Btn_Avanti, &QPushButton::clicked, &fin, [this, &fin] {
        s_.DirProg = TE_DirProg->text().toStdString();
        s_.DirDati = TE_DirDati->text().toStdString();
        s_.Aggiornamento = stato_.Aggiornamento;
        fin.ApriInstallazione();
    });
}

void TFinDestinazione::Traduzione()
{
    LB_Titolo->setText(s_.t("StrInstallationDirectory"));
    LB_Descr->setText(s_.t("StrSelectCorrespondingTableRow") + ".");
    LB_Operazione->setText(s_.t("StrOperationToExecute"));
    RB_Nuova->setText(s_.t("StrNewInstallation") + ".");
    RB_Aggiorna->setText(s_.t("StrUpdateSelectedVersion") + ".");
    LB_DirProg->setText(s_.t("StrProgramInstallationPath"));
    LB_DirDati->setText(s_.t("StrInstallationPathOfProgramDataArchive"));
    Btn_SfogliaDirProg->setText(s_.t("StrBrowse"));
    Btn_SfogliaDirData->setText(s_.t("StrBrowse"));
    Btn_Indietro->setText(s_.t("StrBack"));
    Btn_Avanti->setText(s_.t("StrNext"));
}

// Looks for installed copies again on each opening and starts from the initial state, so folders
// picked on an earlier visit are not kept.
void TFinDestinazione::Mostra()
{
    Traduzione();
    copie_ = TrovaCopie(s_.Opzioni.Basi);
    {
        // Clearing the list can change the selection, and its handler would call operazione while
        // the list is half built. The block ends with this scope, before applica runs.
        const QSignalBlocker blocco(LV_ElencoProgrammi);
        LV_ElencoProgrammi->clear();
        for (const CopiaTrovata& c : copie_)
            LV_ElencoProgrammi->addTopLevelItem(new QTreeWidgetItem(
                QStringList{testo(RecordOrvalenzia().Nome), testo(c.Versione), percorso(c.Cartella)}));
    }
    applica(StatoIniziale(s_.Opzioni.Basi, copie_));
}

// Rows are added in the order of copie_, so a row number is also an index into it. With no row
// selected, row 0 is used.
void TFinDestinazione::operazione()
{
    const auto selezione = LV_ElencoProgrammi->selectedItems();
    const int riga = selezione.isEmpty() ? 0 : LV_ElencoProgrammi->indexOfTopLevelItem(selezione.front());
    applica(ScegliOperazione(copie_, RB_Aggiorna->isChecked(), riga));
}

// Stores the state and makes the widgets follow it. The data folder handler passes stato_ itself,
// so st can be the same object and nothing here may clear stato_ before reading st.
void TFinDestinazione::applica(const StatoDestinazione& st)
{
    stato_ = st;
    LV_ElencoProgrammi->setVisible(st.MostraLista);
    LB_Descr->setVisible(st.MostraLista);
    for (QWidget* w : std::initializer_list<QWidget*>{LB_Operazione, RB_Nuova, RB_Aggiorna})
        w->setVisible(st.MostraOperazioni);
    // When the choice is hidden the radio buttons keep their old marks, so stato_.Aggiornamento is
    // the value to trust, and it is the one the next page gets.
    if (st.MostraOperazioni) {
        // Qt refuses to uncheck the marked button of an exclusive group. Going from update to new,
        // the first call does nothing and RB_Nuova->setChecked(true) flips both; going the other
        // way, the first call does it all.
        RB_Aggiorna->setChecked(st.Aggiornamento);
        RB_Nuova->setChecked(!st.Aggiornamento);
    }
    Btn_SfogliaDirProg->setEnabled(st.Sfoglia);
    Btn_SfogliaDirData->setEnabled(st.Sfoglia);
    TE_DirProg->setText(percorso(st.DirProg));
    TE_DirDati->setText(percorso(st.DirDati));
}

// ---------------------------------------------------------------------------
// Overwrite-choice page

TFinSovrascrivi::TFinSovrascrivi(StatoInstallatore& s, FinInstallatore&) : s_(s)
{
    setObjectName("FinSovrascrivi");
    cornice(this, LB_Titolo, ImgSplash, LbSplash);
    LB_Descr = new QLabel(this);
    LB_Descr->setObjectName("LB_Descr");
    LB_Descr->setGeometry(40, 72, 720, 24);
    LV_Domande = new QListWidget(this);
    LV_Domande->setObjectName("LV_Domande");
    LV_Domande->setGeometry(40, 100, 720, 340);
    LB_SelDefault = new EtichettaLink(this);
    LB_SelDefault->setObjectName("LB_SelDefault");
    LB_SelDefault->setGeometry(40, 450, 220, 30);
    LB_SelTutto = new EtichettaLink(this);
    LB_SelTutto->setObjectName("LB_SelTutto");
    LB_SelTutto->setGeometry(280, 450, 220, 30);
    LB_DeSelTutto = new EtichettaLink(this);
    LB_DeSelTutto->setObjectName("LB_DeSelTutto");
    LB_DeSelTutto->setGeometry(520, 450, 240, 30);
    for (EtichettaLink* l : {LB_SelDefault, LB_SelTutto, LB_DeSelTutto}) {
        l->setCursor(Qt::PointingHandCursor);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
    }
    // Mode 0 restores the default of each question, 1 ticks all and 2 clears all. Only the marks
    // in the list change here; the questions get their answers when Btn_Avanti is pressed.
    auto segna = [this](int modo) {
        for (int i = 0; i < LV_Domande->count() && domande_; ++i) {
            const bool si = modo == 1 || (modo == 0 && (*domande_)[static_cast<std::size_t>(i)].Predefinita);
            LV_Domande->item(i)->setCheckState(si ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(LB_SelDefault, &EtichettaLink::clicked, this, [segna] { segna(0); });
    connect(LB_SelTutto, &EtichettaLink::clicked, this, [segna] { segna(1); });
    connect(LB_DeSelTutto, &EtichettaLink::clicked, this, [segna] { segna(2); });
    Btn_Avanti = bottone(this, "Btn_Avanti", 620, 505);
    // Answers are written back by row number, then the signal is sent. The window's slot runs
    // inside the emit and resumes the job, so the answers must already be stored.
    connect(Btn_Avanti, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < LV_Domande->count() && domande_; ++i)
            (*domande_)[static_cast<std::size_t>(i)].Risposta = LV_Domande->item(i)->checkState() == Qt::Checked;
        emit risposto();
    });
}

void TFinSovrascrivi::Traduzione()
{
    LB_Titolo->setText(s_.t("StrNotice"));
    LB_Descr->setText(s_.t("StrSelectOperationsToBePerformedFromListBelow") + ".");
    LB_SelDefault->setText(s_.t("StrDefaultSelect"));
    LB_SelTutto->setText(s_.t("StrSelectAll"));
    LB_DeSelTutto->setText(s_.t("StrDeselectAll"));
    Btn_Avanti->setText(s_.t("StrNext"));
}

// Keeps the pointer without owning it: the vector belongs to the installation job and must outlive
// the page's use of it, in unchanged order, because row i stands for question i. It must not be
// null, as the loop reads it untested.
void TFinSovrascrivi::Mostra(std::vector<Domanda>* domande)
{
    Traduzione();
    domande_ = domande;
    LV_Domande->clear();
    for (const Domanda& d : *domande) {
        // Two questions may share a code: the file tells them apart.
        auto* riga = new QListWidgetItem(s_.t(d.Codice.c_str()) + " (" + testo(d.Destinazione) + ")", LV_Domande);
        riga->setFlags(riga->flags() | Qt::ItemIsUserCheckable);
        riga->setCheckState(d.Predefinita ? Qt::Checked : Qt::Unchecked);
    }
}

// ---------------------------------------------------------------------------
// Installation page

TFinInstallazione::TFinInstallazione(StatoInstallatore& s, FinInstallatore& fin) : s_(s), fin_(fin)
{
    setObjectName("FinInstallazione");
    cornice(this, LB_Titolo, ImgSplash, LbSplash);
    LB_Descr = new QLabel(this);
    LB_Descr->setObjectName("LB_Descr");
    LB_Descr->setGeometry(40, 80, 720, 24);
    LB_Nome = new QLabel(this);
    LB_Nome->setObjectName("LB_Nome");
    LB_Nome->setGeometry(40, 130, 160, 24);
    LB_NomeFile = new QLabel(this);
    LB_NomeFile->setObjectName("LB_NomeFile");
    LB_NomeFile->setGeometry(200, 130, 560, 24);
    LB_Tipo = new QLabel(this);
    LB_Tipo->setObjectName("LB_Tipo");
    LB_Tipo->setGeometry(40, 160, 160, 24);
    LB_TipoFile = new QLabel(this);
    LB_TipoFile->setObjectName("LB_TipoFile");
    LB_TipoFile->setGeometry(200, 160, 560, 24);
    PB_Progresso = new QProgressBar(this);
    PB_Progresso->setObjectName("PB_Progresso");
    PB_Progresso->setGeometry(40, 200, 620, 28);
    PB_Progresso->setRange(0, 100);
    PB_Progresso->setTextVisible(false);
    LB_Percentuale = new QLabel(this);
    LB_Percentuale->setObjectName("LB_Percentuale");
    LB_Percentuale->setGeometry(680, 200, 80, 28);
    LB_Completata = new QLabel(this);
    LB_Completata->setObjectName("LB_Completata");
    LB_Completata->setGeometry(40, 250, 720, 32);
    QFont f = LB_Completata->font();
    f.setPointSize(14);
    f.setBold(true);
    LB_Completata->setFont(f);
    LB_Completata->hide();
    MemoErrori = new QPlainTextEdit(this);
    MemoErrori->setObjectName("MemoErrori");
    MemoErrori->setReadOnly(true);
    MemoErrori->setGeometry(40, 290, 720, 200);
    MemoErrori->hide();
    Btn_Fine = bottone(this, "Btn_Fine", 620, 505);
    Btn_Fine->setEnabled(false);
    connect(Btn_Fine, &QPushButton::clicked, &fin_, &QWidget::close);
}

// Waits for the running phase to end, since the worker uses lavoro_ and this page. Destroying the
// page during a long copy therefore blocks until the copy is over.
TFinInstallazione::~TFinInstallazione()
{
    if (thread_.joinable())
        thread_.join();
}

void TFinInstallazione::Traduzione()
{
    LB_Titolo->setText(s_.t("StrInstallationSoftware"));
    LB_Descr->setText(s_.t("StrProgramIsBeingInstalled") + ".");
    LB_Nome->setText(s_.t("StrCopyFile") + ":");
    LB_Tipo->setText(s_.t("StrFilesType") + ":");
    Btn_Fine->setText(s_.t("StrClose"));
}

// Runs on the GUI thread only; the worker gets here through queued calls. Percentages outside the
// range are cut, so 120 shows as 100 and -5 as 0.
void TFinInstallazione::AggiornaAvanzamento(const QString& nome, const QString& tipo, int percento)
{
    percento = std::clamp(percento, 0, 100);
    LB_Percentuale->setText(QString("%1 %").arg(percento));
    PB_Progresso->setValue(percento);
    LB_NomeFile->setText(nome);
    LB_TipoFile->setText(tipo);
}

// Starts the first of two phases, preparation and then copying, each on its own thread run.
// Parameters are collected here on the GUI thread, so the job works from its own set and later
// changes to the shared state do not reach it.
void TFinInstallazione::Avvia()
{
    Traduzione();
    AggiornaAvanzamento({}, {}, 0);
    ParametriInstallazione p;
    p.DirSetup = s_.Opzioni.DirSetup;
    p.DirProg = s_.DirProg;
    p.DirDati = s_.DirDati;
    p.Aggiornamento = s_.Aggiornamento;
    p.Scelte = s_.OggettiScelti;
    p.Lingua = s_.Testi.lingua();
    p.Collegamenti = CreaCollegamentiAmmessi(s_.Opzioni.Argomenti);
    p.Cartelle = s_.Opzioni.Cartelle;
    p.CartellaProc = s_.Opzioni.CartellaProc;
    p.InterpreteBle = InterpreteVenv(s_.Opzioni.Supporto.Venv);
    lavoro_ = std::make_unique<Installazione>(std::move(p));
    // This wait cursor is taken off by dopoPreparazione when questions have to be shown, otherwise
    // by fine.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    thread_ = std::thread([this] {
        const bool ok = lavoro_->Prepara();
        QMetaObject::invokeMethod(this, [this, ok] { dopoPreparazione(ok); }, Qt::QueuedConnection);
    });
}

// Back on the GUI thread after Prepara. The join comes first: it makes the worker's results
// readable here and leaves thread_ free for copia to assign.
void TFinInstallazione::dopoPreparazione(bool ok)
{
    thread_.join();
    // A failed preparation skips questions and copying; fine then lists the errors gathered so
    // far.
    if (!ok) {
        fine();
        return;
    }
    if (!lavoro_->Domande().empty()) {
        QApplication::restoreOverrideCursor();
        // The question page writes into the job's own list, so lavoro_ must stay in place until
        // the answers are given. This function returns meanwhile and the run goes on from
        // Continua.
        fin_.ApriSovrascrivi(&lavoro_->Domande());
        return;
    }
    copia();
}

void TFinInstallazione::copia()
{
    // The wait cursor is still set when dopoPreparazione comes straight here, but was removed if
    // questions were shown. Override cursors stack up, so it is pushed only when none is active.
    if (QApplication::overrideCursor() == nullptr)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    thread_ = std::thread([this] {
        lavoro_->Completa([this](const Avanzamento& a) {
            // The progress record is passed by reference, so its texts are converted and captured
            // by value before the queued call outlives it.
            QMetaObject::invokeMethod(this, [this, nome = testo(a.Nome), tipo = testo(a.Tipo), pc = a.Percento] {
                AggiornaAvanzamento(nome, tipo, pc);
            }, Qt::QueuedConnection);
        });
        // Qt delivers queued calls to one object in the order posted, so this runs after the
        // progress updates and a late one cannot overwrite the final display.
        QMetaObject::invokeMethod(this, [this] {
            thread_.join();
            fine();
        }, Qt::QueuedConnection);
    });
}

// Shows the outcome. Both ways in have joined the worker first, so the job's results can be read
// without a lock.
void TFinInstallazione::fine()
{
    QApplication::restoreOverrideCursor();
    finita_ = true;
    const auto& errori = lavoro_->Errori();
    // A run that went through to its end shows the full bar (files counted
    // for editions not chosen are never copied); an aborted one stays where
    // it stopped.
    if (lavoro_->Percorsa()) {
        AggiornaAvanzamento({}, {}, 100);
        for (QLabel* l : {LB_Nome, LB_NomeFile, LB_Tipo, LB_TipoFile})
            l->hide();
    }
    // Getting to the end and succeeding are asked separately: a run with some failures can show a
    // full bar together with the list of errors.
    if (lavoro_->Riuscita()) {
        LB_Completata->setText(s_.t("StrCompleteInstallation") + "!");
    } else {
        // Never "complete" after a failure: the count and every failure.
        LB_Completata->setText(QString("The installation did not complete: %1 failure(s).").arg(errori.size()));
        QString elenco;
        for (const std::string& e : errori)
            elenco += testo(e) + "\n";
        MemoErrori->setPlainText(elenco);
        MemoErrori->show();
    }
    LB_Completata->show();
    // Closing by button is possible only from here on, for a failed run as well.
    Btn_Fine->setEnabled(true);
}

// ---------------------------------------------------------------------------
// The window

FinInstallatore::FinInstallatore(StatoInstallatore stato) : Stato(std::move(stato))
{
    setObjectName("FinInstallatore");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kLarghezza, kAltezza);
    setStyleSheet("QWidget#FinInstallatore { background: white; }"
                  "QLabel#LbSplash { color: #606060; }");
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 70, 40));
    setPalette(pal);
    // The pages get references to Stato and to this window, so both must stay where they are; the
    // window is handed around by pointer for that reason. addWidget makes the stack the parent of
    // the pages, which are freed with it.
    pile_ = new QStackedWidget(this);
    pile_->setGeometry(0, 0, kLarghezza, kAltezza);
    FinMain = new TFinMain(Stato, *this);
    FinLicenza = new TFinLicenza(Stato, *this);
    FinDestinazione = new TFinDestinazione(Stato, *this);
    FinInstallazione = new TFinInstallazione(Stato, *this);
    FinSovrascrivi = new TFinSovrascrivi(Stato, *this);
    for (QWidget* p : std::initializer_list<QWidget*>{FinMain, FinLicenza, FinDestinazione, FinInstallazione, FinSovrascrivi})
        pile_->addWidget(p);
    // The question page leaves the chain before the job goes on. With start, licence, destination,
    // installation and questions on it, five entries become four and the last is again the page on
    // show.
    connect(FinSovrascrivi, &TFinSovrascrivi::risposto, this, [this] {
        pile_->setCurrentWidget(FinInstallazione);
        catena_.pop_back();
        FinInstallazione->Continua();
    });
    catena_.push_back(FinMain);
    pile_->setCurrentWidget(FinMain);
    // Puts the window's centre on that of the usable screen area. Without a screen the position is
    // left alone.
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());
}

// Members go before the QWidget base deletes the child widgets, so Stato is already gone when the
// page destructors run. Those may join their threads but must not use s_.
FinInstallatore::~FinInstallatore() = default;

QWidget* FinInstallatore::PaginaCorrente() const
{
    return pile_->currentWidget();
}

void FinInstallatore::showEvent(QShowEvent* e)
{
    // The splash belongs to the first show only; the flag is cleared before looking for the
    // picture, so a missing one is not searched for again.
    QWidget::showEvent(e);
    if (!primaVolta_)
        return;
    primaVolta_ = false;
    const auto cartella = platform::findFileIgnoringCase(Stato.Opzioni.DirSetup, RecordOrvalenzia().Nome);
    if (!cartella)
        return;
    if (const auto splash = platform::findFileIgnoringCase(*cartella, "O.png")) {
        const QImage img(percorso(*splash));
        // The splash fades in, holds and fades out on a timer (the window
        // keeps running); it closes by itself.
        auto* apertura = new TFinApertura(img, kVKAnnoAttuale, true, this);
        apertura->setAttribute(Qt::WA_DeleteOnClose);
        apertura->LbAvviso->setText(FinMain->LbSplash->text());
        // show returns at once where exec would wait here, so showEvent ends normally. Being
        // modal, the splash still keeps input from the pages, and it deletes itself on closing.
        apertura->setModal(true);
        apertura->show();
    }
}

static void apri(FinInstallatore& fin, QStackedWidget* pile, std::vector<QWidget*>& catena, QWidget* pagina)
{
    // The look comes from the page on top of the chain, so this must precede the push; afterwards
    // the new page would copy from itself. The chain must not be empty, which the constructor and
    // Indietro ensure.
    CopiaAspetto(catena.back(), pagina);
    catena.push_back(pagina);
    pile->setCurrentWidget(pagina);
    (void)fin;
}

void FinInstallatore::ApriLicenza()
{
    // Texts are set on each opening because the language can have changed on the start page since
    // the last visit.
    FinLicenza->Traduzione();
    apri(*this, pile_, catena_, FinLicenza);
}

void FinInstallatore::ApriDestinazione()
{
    apri(*this, pile_, catena_, FinDestinazione);
    FinDestinazione->Mostra();
}

void FinInstallatore::ApriInstallazione()
{
    apri(*this, pile_, catena_, FinInstallazione);
    // The page is shown before the job starts, so the questions that may follow are pushed on top
    // of it.
    FinInstallazione->Avvia();
}

void FinInstallatore::ApriSovrascrivi(std::vector<Domanda>* domande)
{
    apri(*this, pile_, catena_, FinSovrascrivi);
    FinSovrascrivi->Mostra(domande);
}

// Keeps at least the start page on the chain, so a call made there does nothing and back() stays
// valid.
void FinInstallatore::Indietro()
{
    if (catena_.size() <= 1)
        return;
    catena_.pop_back();
    pile_->setCurrentWidget(catena_.back());
}

// Loads the setup data and builds the window, or returns null when texts or editions are missing.
// The caller owns the window and has to show it.
std::unique_ptr<FinInstallatore> CreaInstallatore(OpzioniInstallatore opzioni)
{
    StatoInstallatore s;
    s.Opzioni = std::move(opzioni);
    s.Linguaggi = CreaListaLingue();
    // Without Inst.lan the translator stays as constructed and the test on vuoto() below decides.
    if (const auto lan = platform::findFileIgnoringCase(s.Opzioni.DirSetup, "Inst.lan"))
        s.Testi = Traduttore(CaricaInstLan(*lan));
    const auto cartella = platform::findFileIgnoringCase(s.Opzioni.DirSetup, RecordOrvalenzia().Nome);
    // The editions are offered only when the product folder holds List.lst; otherwise Oggetti
    // stays empty and no window is made.
    if (cartella && platform::findFileIgnoringCase(*cartella, "List.lst"))
        s.Oggetti = CreaListaEdizioni();
    // Must come before the window is built, because the start page makes its check boxes and texts
    // from this data in its constructor.
    if (s.Testi.vuoto() || s.Oggetti.empty())
        return nullptr;
    auto fin = std::make_unique<FinInstallatore>(std::move(s));
    if (const auto img = cartella ? platform::findFileIgnoringCase(*cartella, "Image.png") : std::nullopt) {
        const QPixmap pm(percorso(*img));
        // The picture is optional: a missing or unreadable one leaves the label hidden. A good one
        // is fitted into the 330 by 330 label without distortion, so 660 by 440 becomes 330 by
        // 220.
        if (!pm.isNull()) {
            fin->FinMain->ImgProg->setPixmap(pm.scaled(fin->FinMain->ImgProg->size(), Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
            fin->FinMain->ImgProg->show();
        }
    }
    return fin;
}

} // namespace velkor::inst
