/*
 * Builds the pile planter's settings windows in Qt and connects them to model objects that hold
 * the values and the decisions. Control takes one path: a click handler passes the change to the
 * model m_, then calls the window's mostra(), which rewrites texts, lists and visibility from the
 * model, so the widgets are never the source of a value. The main window and the indicator-board
 * window own their model; the three smaller windows borrow one that the F_ function keeps on its
 * stack. Widgets are registered or found by name, and in the main window the same name also asks
 * the model for its text. The F_ functions at the end run each window modally and return when it
 * closes.
 */
#include "piledriver/qt/finestre_pianta_pali_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_scegli_elemento.h"
#include "positioning/qt/calibrazione_inclinometri_dialog.h"

namespace velkor {

namespace {

// fromStdString decodes the bytes as UTF-8, so strings from the models must be UTF-8 for accented
// letters to survive.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Rebuilds the list from scratch on each refresh, because the entries may differ after any change
// in the model. An index of -1 leaves nothing selected.
void riempi(QComboBox* cb, const std::vector<std::string>& voci, int indice)
{
    // Clearing and refilling change the current index several times; the blocker keeps listeners
    // from taking those for choices.
    const QSignalBlocker blocco(cb);
    cb->clear();
    for (const std::string& v : voci)
        cb->addItem(qs(v));
    // Needed even for -1: adding the first entry to an empty combo makes Qt select it.
    cb->setCurrentIndex(indice);
}

// The switches are plain push buttons, not checkable ones, so their state is shown as text taken
// from the model at each refresh.
QString spunta(bool on) { return on ? QStringLiteral("[X]") : QStringLiteral("[ ]"); }

// A value frame: caption, value, and the six step buttons (named
// <nome>UpBig ... <nome>DownSmall); `passo` gets the signed step.
QLabel* frameValore(QWidget* parent, QGridLayout* g, int riga, int colonna, const QString& nome,
                    const QString& caption, double base, std::function<void(double)> passo, QWidget** frame = nullptr)
{
    // The six buttons and both labels are children of this one widget, so a caller that asks for
    // it through `frame` can hide the whole group with one call.
    auto* f = new QWidget(parent);
    f->setObjectName(QStringLiteral("Frm") + nome);
    auto* v = new QGridLayout(f);
    auto* cap = new QLabel(caption, f);
    cap->setObjectName(QStringLiteral("Lb") + nome + QStringLiteral("Caption"));
    cap->setAlignment(Qt::AlignCenter);
    auto* val = new QLabel(f);
    val->setObjectName(QStringLiteral("Lb") + nome);
    val->setAlignment(Qt::AlignCenter);
    v->addWidget(cap, 0, 0, 1, 2);
    v->addWidget(val, 1, 0, 1, 2);
    // Fattore multiplies the caller's base step. With base 0.1 the buttons give 10, 1 and 0.1,
    // with base 1 they give 100, 10 and 1; the right column raises the value and the left column
    // lowers it.
    const struct {
        const char* Nome;
        const char* Testo;
        double Fattore;
        int Riga, Colonna;
    } passi[] = {{"UpBig", "+++", 100, 2, 1},      {"DownBig", "---", -100, 2, 0},   {"UpMedium", "++", 10, 3, 1},
                 {"DownMedium", "--", -10, 3, 0}, {"UpSmall", "+", 1, 4, 1},         {"DownSmall", "-", -1, 4, 0}};
    for (const auto& p : passi) {
        auto* b = new QPushButton(QString::fromLatin1(p.Testo), f);
        b->setObjectName(QStringLiteral("Img") + nome + QString::fromLatin1(p.Nome));
        // The frames are laid out by the window's own size.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // With the Ignored policy the layout disregards the button's own size hint, so this
        // minimum is what keeps the button from being squeezed to nothing.
        b->setMinimumWidth(24);
        // The callback and the step are captured by value, since the button outlives this call.
        // The callback receives a signed difference and not a new value: adding it and keeping the
        // range is left to the model.
        const double step = base * p.Fattore;
        QObject::connect(b, &QPushButton::clicked, f, [passo, step] { passo(step); });
        v->addWidget(b, p.Riga, p.Colonna);
    }
    g->addWidget(f, riga, colonna);
    // A caller that never hides the frame may leave the pointer null.
    if (frame)
        *frame = f;
    // The label is still empty here; the window's mostra() writes the first value, so it must run
    // before the window is shown.
    return val;
}

} // namespace

// Colours the window's background to tell the operator how a restart is going. The dialogs hand
// this function to their models as a callback, so the models need no knowledge of widgets.
void ColoreRiavvioFinestra(QWidget* w, ColoreRiavvio c)
{
    QPalette p = w->palette();
    switch (c) {
    case ColoreRiavvio::Oliva:
        p.setColor(QPalette::Window, QColor(128, 128, 0));
        break;
    case ColoreRiavvio::Verde:
        p.setColor(QPalette::Window, QColor(0, 128, 0));
        break;
    case ColoreRiavvio::Normale:
        // Puts back the application's whole palette for this widget, not just the Window colour
        // that the other two cases change.
        p = QApplication::palette(w);
        break;
    }
    w->setPalette(p);
    // repaint() draws at once, while update() would wait for the event loop. The colour therefore
    // shows even if the caller goes on working without returning to the loop.
    w->repaint();
}

// ======================================================================
// The planter settings window

QPushButton* TFinPiantaPaliDialog::bottone(QWidget* pagina, const char* nome, const QString& testo)
{
    // Creates the button and files it in bottoni_ under its object name. Names must be unique,
    // because a second button with the same name would replace the first in the map and mostra()
    // could no longer reach it.
    auto* b = new QPushButton(testo, pagina);
    b->setObjectName(QString::fromLatin1(nome));
    bottoni_[nome] = b;
    return b;
}

// Creates an empty label and files it in etichette_. The name is also the key that mostra() passes
// to m_.Testo(), so renaming a label changes which text it gets.
QLabel* TFinPiantaPaliDialog::etichetta(QWidget* pagina, const char* nome)
{
    auto* l = new QLabel(pagina);
    l->setObjectName(QString::fromLatin1(nome));
    etichette_[nome] = l;
    return l;
}

// Builds the frame, then the row helpers, then the pages, and fills them last. The model is given
// a callback that captures this window, so the two must live and die together; m_ being a member
// takes care of that.
TFinPiantaPaliDialog::TFinPiantaPaliDialog(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore,
                                           SorgentePorte porte, std::function<void()> tastiera, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), attrezzo_(attrezzo), ctl_(controllore),
      tastiera_(std::move(tastiera)),
      m_(attrezzo, controllore, std::move(porte), [this](ColoreRiavvio c) { ColoreRiavvioFinestra(this, c); })
{
    using TF = TFinPiantaPali;
    using V = TF::Valore;
    using I = TF::Interruttore;
    setObjectName(QStringLiteral("FinPiantaPali"));
    setModal(true);
    setAutoFillBackground(true);
    resize(800, 600);

    auto* g = new QVBoxLayout(this);
    auto* alto = new QHBoxLayout;
    LbPageTitle = new QLabel(this);
    LbPageTitle->setObjectName(QStringLiteral("LbPageTitle"));
    LbPageNum = new QLabel(this);
    LbPageNum->setObjectName(QStringLiteral("LbPageNum"));
    alto->addWidget(LbPageTitle, 1);
    alto->addWidget(LbPageNum);
    g->addLayout(alto);
    auto* centro = new QHBoxLayout;
    auto* sx = bottone(this, "ImgPageSx", QStringLiteral("<"));
    Pagine = new QStackedWidget(this);
    Pagine->setObjectName(QStringLiteral("PGPiantaPali"));
    auto* dx = bottone(this, "ImgPageDx", QStringLiteral(">"));
    centro->addWidget(sx);
    centro->addWidget(Pagine, 1);
    centro->addWidget(dx);
    g->addLayout(centro, 1);
    auto* ok = bottone(this, "ImgOK", QStringLiteral("OK"));
    g->addWidget(ok, 0, Qt::AlignRight);

    // The order of the calls to this helper is the page numbering: addWidget gives the next index,
    // and mostra() casts TF::Pagina straight to that index. A new page must be inserted at the
    // place its enumerator has, and kPagine must not exceed the number of pages built.
    auto nuovaPagina = [this](const char* nome) {
        auto* p = new QWidget(Pagine);
        p->setObjectName(QString::fromLatin1(nome));
        Pagine->addWidget(p);
        return std::pair{p, new QGridLayout(p)};
    };
    // A value row: caption, value, editor button.
    auto rigaValore = [this](QWidget* p, QGridLayout* l, int r, const char* cap, const char* val, const char* btn,
                             V v) {
        // Both labels start empty. The caption gets its text by name, while the value label is
        // filled from m_.TestoValore() through the tables in mostra(), so a new value row needs an
        // entry there too.
        l->addWidget(etichetta(p, cap), r, 0);
        l->addWidget(etichetta(p, val), r, 1);
        auto* b = bottone(p, btn, QStringLiteral("..."));
        l->addWidget(b, r, 2);
        connect(b, &QPushButton::clicked, this, [this, v] {
            // Value, limits and steps are asked at the click and not when the row is built, so the
            // editor opens with what the record holds at that moment.
            const EditorPali e = m_.Editor(v);
            double x;
            // Decimali chooses the editor. With 0 decimals every number is cast to a 32-bit
            // integer, which cuts any fraction (12.7 would open as 12), so whole values are
            // expected there; the result goes back to double for ImpostaValore.
            if (e.Decimali > 0)
                x = F_AggiornaValoreDouble(e.Valore, e.Min, e.Max, e.Small, e.Medium, e.Big, e.Decimali, e.Zero,
                                           false, false, this);
            else
                x = F_AggiornaValoreIntero(static_cast<std::int32_t>(e.Valore), static_cast<std::int32_t>(e.Min),
                                           static_cast<std::int32_t>(e.Max), static_cast<std::int32_t>(e.Small),
                                           static_cast<std::int32_t>(e.Medium), static_cast<std::int32_t>(e.Big),
                                           e.Zero, false, false, this);
            // The result goes to the model first and the label is then written from the model, so
            // the window shows the value as the model kept it.
            m_.ImpostaValore(v, x);
            mostra();
        });
    };
    // The button has no text of its own; the last table in mostra() writes its mark, so each new
    // switch must be added there as well.
    auto rigaInterruttore = [this](QWidget* p, QGridLayout* l, int r, const char* cap, const char* btn, I i) {
        l->addWidget(etichetta(p, cap), r, 0, 1, 2);
        auto* b = bottone(p, btn, {});
        l->addWidget(b, r, 2);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // Only the model flips the state. The full refresh after it is needed because a switch
            // can change what else is visible.
            m_.Commuta(i);
            mostra();
        });
    };
    // Returns the button unconnected, since each caller opens a different window from it.
    auto rigaApri = [this](QWidget* p, QGridLayout* l, int r, const char* cap, const char* btn) {
        l->addWidget(etichetta(p, cap), r, 0, 1, 2);
        auto* b = bottone(p, btn, QStringLiteral("..."));
        l->addWidget(b, r, 2);
        return b;
    };

    // Page 1: the boards.
    {
        auto [p, l] = nuovaPagina("TBPiantaPali");
        // Each board's row: its port (serial) or its address (LAN) in one
        // place, and its speed; then each board's command letters.
        for (int n : {1, 2}) {
            const std::string s = std::to_string(n);
            l->addWidget(etichetta(p, ("LbIcoPiantaPaliPorta" + s).c_str()), n - 1, 0);
            // References to the member pointers: the assignments below set CbPorta1 and
            // CbIndirizzo1 when n is 1, CbPorta2 and CbIndirizzo2 when n is 2.
            QComboBox*& porta = n == 1 ? CbPorta1 : CbPorta2;
            QComboBox*& indirizzo = n == 1 ? CbIndirizzo1 : CbIndirizzo2;
            porta = new QComboBox(p);
            porta->setObjectName(QString::fromStdString("CbPiantaPaliPorta" + s));
            indirizzo = new QComboBox(p);
            indirizzo->setObjectName(QString::fromStdString("CbPiantaPaliIndirizzo" + s));
            l->addWidget(porta, n - 1, 1);
            // Shares its grid cell with the port combo. A hidden widget takes no room in the
            // layout, so this works as long as Visibilita shows at most one of the two; with both
            // visible they would lie on top of each other.
            l->addWidget(indirizzo, n - 1, 1);
            l->addWidget(bottone(p, ("ImgSetPiantaPaliBaudRate" + s).c_str(), {}), n - 1, 2);
        }
        for (int n : {1, 2}) {
            const std::string s = std::to_string(n);
            // Rows 0 and 1 hold the boards, so command n goes to row n + 1, that is 2 or 3, and
            // the wait time follows in row 4.
            l->addWidget(etichetta(p, ("LbIcoPiantaPaliCmd" + s).c_str()), n + 1, 0);
            QLineEdit*& cmd = n == 1 ? EdCmd1 : EdCmd2;
            cmd = new QLineEdit(p);
            cmd->setObjectName(QString::fromStdString("EdPiantaPaliCmd" + s));
            l->addWidget(cmd, n + 1, 1);
        }
        // A separate loop, run once both fields exist, because the handler of either one reads the
        // text of both.
        for (QLineEdit* e : {EdCmd1, EdCmd2}) {
            e->setMaxLength(2);
            e->installEventFilter(this);
            connect(e, &QLineEdit::textChanged, this, [this] {
                // textChanged fires at each keystroke, so the model sees half-typed commands too.
                // Both texts go together, which lets the model judge one against the other.
                m_.CambiaCmd(EdCmd1->text().toStdString(), EdCmd2->text().toStdString());
                // The model may keep a different second command from the one typed. The field is
                // then corrected at once, with its signals blocked, since otherwise setText would
                // call this same handler again.
                if (EdCmd2->text().toStdString() != m_.Record().Cmd2) {
                    const QSignalBlocker b(EdCmd2);
                    EdCmd2->setText(qs(m_.Record().Cmd2));
                }
            });
        }
        rigaValore(p, l, 4, "LbIcoPiantaPaliAttesa", "LbPiantaPaliAttesa", "ImgSetPiantaPaliAttesa", V::Attesa);
        rigaInterruttore(p, l, 5, "LbPiantaPaliSchedaProporzionale", "ImgActPiantaPaliSchedaProporzionale",
                         I::SchedaProporzionale);
        l->setRowStretch(6, 1);
        auto porte = [this] {
            // Either combo sends both indexes, since the model takes the two ports as one choice.
            // The refresh then rebuilds both lists, so an index is only meaningful until the next
            // mostra().
            m_.ScegliPorte(CbPorta1->currentIndex(), CbPorta2->currentIndex());
            mostra();
        };
        // activated comes only from the user's choice, not from setCurrentIndex, so refilling the
        // lists cannot start this handler.
        connect(CbPorta1, &QComboBox::activated, this, porte);
        connect(CbPorta2, &QComboBox::activated, this, porte);
        auto indirizzi = [this] {
            // Same pairing as for the ports: the LAN addresses of the two boards are chosen
            // together.
            m_.ScegliIndirizzi(CbIndirizzo1->currentIndex(), CbIndirizzo2->currentIndex());
            mostra();
        };
        connect(CbIndirizzo1, &QComboBox::activated, this, indirizzi);
        connect(CbIndirizzo2, &QComboBox::activated, this, indirizzi);
        for (int n : {1, 2})
            connect(bottoni_[n == 1 ? "ImgSetPiantaPaliBaudRate1" : "ImgSetPiantaPaliBaudRate2"], &QPushButton::clicked,
                    this, [this, n] {
                        // The current speed is kept so that the answer can be compared with it
                        // once the list closes.
                        const std::string attuale = m_.Baud(n);
                        const std::vector<std::string> voci = m_.ListaBaud();
                        const std::string scelta = F_ScegliElemento(attuale, voci, false, false, this);
                        // Picking the entry that is already set counts as no choice. If the list
                        // opens on "9600" and returns "9600" the model gets nullopt; if it returns
                        // "19200" it gets that text.
                        m_.ImpostaBaud(n, scelta == attuale ? std::nullopt : std::optional<std::string>(scelta));
                        mostra();
                    });
    }
    // The bubble.
    {
        auto [p, l] = nuovaPagina("TBPiantaPaliBolla");
        l->addWidget(etichetta(p, "LbIcoPiantaPaliIndirBolla"), 0, 0);
        CbIndirBolla = new QComboBox(p);
        CbIndirBolla->setObjectName(QStringLiteral("CbPiantaPaliIndirBolla"));
        l->addWidget(CbIndirBolla, 0, 1, 1, 2);
        connect(CbIndirBolla, &QComboBox::activated, this, [this](int i) {
            // The model receives the position in ListaBolla() and not the address itself, so the
            // combo must show that list unsorted and unfiltered.
            m_.ScegliBolla(i);
            mostra();
        });
        // The two rows differ by one flag: false opens the level page for the implement pair, true
        // for the tractor pair.
        connect(rigaApri(p, l, 1, "LbPiantaPaliBolla", "ImgSetPiantaPaliBolla"), &QPushButton::clicked, this,
                [this] { apriLivello(false); });
        connect(rigaApri(p, l, 2, "LbPiantaPaliTrattoreBolla", "ImgSetPiantaPaliTrattoreBolla"),
                &QPushButton::clicked, this, [this] { apriLivello(true); });
        connect(rigaApri(p, l, 3, "LbPiantaPaliInclTrac", "ImgSetPiantaPaliInclTrac"), &QPushButton::clicked, this,
                [this] {
                    F_PiantaPaliFinInclTrac(attrezzo_, this);
                    // The speed window edits the tool itself and not this model, so the model has
                    // to read the record again afterwards.
                    m_.Aggiorna();
                });
        l->setRowStretch(4, 1);
    }
    // Centring and plumb.
    for (int f : {1, 2}) {
        // The two pages have the same layout and are built by one pass each. The number f also
        // goes on as the function type: 1 for centring, 2 for plumb.
        const bool pos = f == 1;
        auto [p, l] = nuovaPagina(pos ? "TBPiantaPaliCentramento" : "TBPiantaPaliInclinometro");
        const char* lbF = pos ? "LbPiantaPaliCentramento" : "LbPiantaPaliInclinometro";
        // lbF can be captured as a bare pointer because it points to a string literal, which lasts
        // as long as the program.
        connect(rigaApri(p, l, 0, lbF, pos ? "ImgSetPiantaPaliCentramento" : "ImgSetPiantaPaliInclinometro"),
                &QPushButton::clicked, this, [this, f, lbF] { apriFunzione(f, lbF); });
        connect(rigaApri(p, l, 1, pos ? "LbPiantaPaliLimitiCentramento" : "LbPiantaPaliLimitiInclinometro",
                         pos ? "ImgSetPiantaPaliLimitiCentramento" : "ImgSetPiantaPaliLimitiInclinometro"),
                &QPushButton::clicked, this, [this, pos] {
                    // Reads the record again before the configuration is used, because the two
                    // flags passed below decide how many rows and columns the limits window has.
                    m_.Aggiorna();
                    const ConfigurazionePali& c = m_.Cfg();
                    // The Double flag asks for the second row and the United flag for the second
                    // pair of columns. Both are passed as plain bools, so they are fixed for as
                    // long as the window is open.
                    F_PiantaPaliFinLimiti(attrezzo_, m_.TipoScheda(), pos ? 1 : 2, pos ? c.ModDoublePos : c.ModDoubleIncl,
                                          pos ? c.ModUnitedPos : c.ModUnitedIncl, this);
                    // The limits were saved into the tool by the other window; without this the
                    // model would go on with its earlier copy.
                    m_.Aggiorna();
                    mostra();
                });
        if (pos) {
            // These four rows are always built. Whether the second pair is shown depends on the
            // configuration and is decided at each refresh by the Visibilita flags.
            rigaValore(p, l, 2, "LbIcoPiantaPaliLimitePropMinPos", "LbPiantaPaliLimitePropMinPos",
                       "ImgSetPiantaPaliLimitePropMinPos", V::MinPos);
            rigaValore(p, l, 3, "LbIcoPiantaPaliLimitePropMaxPos", "LbPiantaPaliLimitePropMaxPos",
                       "ImgSetPiantaPaliLimitePropMaxPos", V::MaxPos);
            rigaValore(p, l, 4, "LbIcoPiantaPaliLimitePropMin2Pos", "LbPiantaPaliLimitePropMin2Pos",
                       "ImgSetPiantaPaliLimitePropMin2Pos", V::Min2Pos);
            rigaValore(p, l, 5, "LbIcoPiantaPaliLimitePropMax2Pos", "LbPiantaPaliLimitePropMax2Pos",
                       "ImgSetPiantaPaliLimitePropMax2Pos", V::Max2Pos);
        } else {
            rigaValore(p, l, 2, "LbIcoPiantaPaliLimitePropMinIncl", "LbPiantaPaliLimitePropMinIncl",
                       "ImgSetPiantaPaliLimitePropMinIncl", V::MinIncl);
            rigaValore(p, l, 3, "LbIcoPiantaPaliLimitePropMaxIncl", "LbPiantaPaliLimitePropMaxIncl",
                       "ImgSetPiantaPaliLimitePropMaxIncl", V::MaxIncl);
            rigaValore(p, l, 4, "LbIcoPiantaPaliLimitePropMin2Incl", "LbPiantaPaliLimitePropMin2Incl",
                       "ImgSetPiantaPaliLimitePropMin2Incl", V::Min2Incl);
            rigaValore(p, l, 5, "LbIcoPiantaPaliLimitePropMax2Incl", "LbPiantaPaliLimitePropMax2Incl",
                       "ImgSetPiantaPaliLimitePropMax2Incl", V::Max2Incl);
        }
        l->setRowStretch(6, 1);
    }
    // Piston.
    {
        auto [p, l] = nuovaPagina("TBPiantaPaliPistone");
        // Function type 3 is the piston. The label name is passed along because apriFunzione()
        // uses its text as the title of the window it opens.
        connect(rigaApri(p, l, 0, "LbPiantaPaliPistone", "ImgSetPiantaPaliPistone"), &QPushButton::clicked, this,
                [this] { apriFunzione(3, "LbPiantaPaliPistone"); });
        rigaValore(p, l, 1, "LbIcoPiantaPaliLimitePropPisGo", "LbPiantaPaliLimitePropPisGo",
                   "ImgSetPiantaPaliLimitePropPisGo", V::PisGo);
        rigaValore(p, l, 2, "LbIcoPiantaPaliLimitePropPisRt", "LbPiantaPaliLimitePropPisRt",
                   "ImgSetPiantaPaliLimitePropPisRt", V::PisRt);
        l->addWidget(etichetta(p, "LbPiantaPaliImpulsoPistone"), 3, 0);
        CbImpulso = new QComboBox(p);
        CbImpulso->setObjectName(QStringLiteral("CbPiantaPaliImpulsoPistone"));
        l->addWidget(CbImpulso, 3, 1, 1, 2);
        l->addWidget(etichetta(p, "LbPiantaPaliPrecisionePistone"), 4, 0);
        CbPrecisione = new QComboBox(p);
        CbPrecisione->setObjectName(QStringLiteral("CbPiantaPaliPrecisionePistone"));
        l->addWidget(CbPrecisione, 4, 1, 1, 2);
        // Entry 0 stands for false and entry 1 for true: mostra() selects entry 1 when
        // ImpulsoPistoneContinuo is set, so the order of VociImpulso() must not change.
        connect(CbImpulso, &QComboBox::activated, this, [this](int i) {
            m_.ImpostaImpulso(i);
            mostra();
        });
        // Works like the pulse combo, with entry 1 standing for PrecisionePistoneElevata.
        connect(CbPrecisione, &QComboBox::activated, this, [this](int i) {
            m_.ImpostaPrecisione(i);
            mostra();
        });
        l->setRowStretch(5, 1);
    }
    // Hammer.
    {
        auto [p, l] = nuovaPagina("TBPiantaPaliMartello");
        connect(rigaApri(p, l, 0, "LbPiantaPaliMartello", "ImgSetPiantaPaliMartello"), &QPushButton::clicked, this,
                [this] { apriFunzione(4, "LbPiantaPaliMartello"); });
        rigaInterruttore(p, l, 1, "LbPiantaPaliSpegniPiomboVelocitaMrtl", "ImgActPiantaPaliSpegniPiomboVelocitaMrtl",
                         I::SpegniPiomboVelocitaMrtl);
        // The speed limit stays visible and editable even while the switch above it is off, as
        // mostra() never hides this row.
        rigaValore(p, l, 2, "LbIcoPiantaPaliSpegniPiomboVelocitaMrtl", "LbPiantaPaliLimitePiomboVelocitaMrtl",
                   "ImgSetPiantaPaliSpegniPiomboVelocitaMrtl", V::VelocitaMrtl);
        rigaInterruttore(p, l, 3, "LbPiantaPaliSpegniPiomboBollaMrtl", "ImgActPiantaPaliSpegniPiomboBollaMrtl",
                         I::SpegniPiomboBollaMrtl);
        rigaInterruttore(p, l, 4, "LbPiantaPaliSpegniPiomboPaloMrtl", "ImgActPiantaPaliSpegniPiomboPaloMrtl",
                         I::SpegniPiomboPaloMrtl);
        rigaInterruttore(p, l, 5, "LbPiantaPaliBloccaDiscesaMrtl", "ImgActPiantaPaliBloccaDiscesaMrtl",
                         I::BloccaDiscesaMrtl);
        rigaInterruttore(p, l, 6, "LbPiantaPaliAbilitaRisalitaMrtl", "ImgActPiantaPaliAbilitaRisalitaMrtl",
                         I::AbilitaRisalitaMrtl);
        l->setRowStretch(7, 1);
    }
    // Height.
    {
        auto [p, l] = nuovaPagina("TBPiantaPaliAltezza");
        // Function type 5 is the height; its three forces follow, for down, up and AltNo.
        connect(rigaApri(p, l, 0, "LbPiantaPaliAltezza", "ImgSetPiantaPaliAltezza"), &QPushButton::clicked, this,
                [this] { apriFunzione(5, "LbPiantaPaliAltezza"); });
        rigaValore(p, l, 1, "LbIcoPiantaPaliLimitePropAltDn", "LbPiantaPaliLimitePropAltDn",
                   "ImgSetPiantaPaliLimitePropAltDn", V::AltDn);
        rigaValore(p, l, 2, "LbIcoPiantaPaliLimitePropAltUp", "LbPiantaPaliLimitePropAltUp",
                   "ImgSetPiantaPaliLimitePropAltUp", V::AltUp);
        rigaValore(p, l, 3, "LbIcoPiantaPaliLimitePropAltNo", "LbPiantaPaliLimitePropAltNo",
                   "ImgSetPiantaPaliLimitePropAltNo", V::AltNo);
        l->setRowStretch(4, 1);
    }

    // The arrows ask the model for the next page and do not touch the stack. mostra() then sets
    // the index from PaginaAttiva(), so the rule for passing over unavailable pages stays in one
    // place.
    connect(sx, &QPushButton::clicked, this, [this] {
        m_.GiraPagina(false);
        mostra();
    });
    connect(dx, &QPushButton::clicked, this, [this] {
        m_.GiraPagina(true);
        mostra();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The model finishes its work while the window is still open; accept() then ends exec().
        m_.OK();
        accept();
    });

    LbPageTitle->setText(qs(m_.Titolo()));
    // Runs only once everything is built, because mostra() dereferences every page, combo and map
    // entry. The title above is set once, as it is not part of the refresh.
    m_.Mostra();
    mostra();
}

// Calls the tastiera_ callback when a command field is pressed. The filter is installed on these
// two fields alone, and the event is still passed on, so the field also gets its focus and cursor
// as usual.
bool TFinPiantaPaliDialog::eventFilter(QObject* o, QEvent* e)
{
    // The callback is tested as well because calling an empty std::function throws.
    if ((o == EdCmd1 || o == EdCmd2) && e->type() == QEvent::MouseButtonPress && tastiera_)
        tastiera_();
    return QDialog::eventFilter(o, e);
}

// Opens one of two calibration pages, as the model decides. The degrees page is fed readings
// converted to degrees (second argument true), the other page the readings as received (false), so
// page and flag must change together.
void TFinPiantaPaliDialog::apriLivello(bool trattore)
{
    const PaginaLivello p = m_.PaginaBolla(trattore);
    // The lambdas capture a pointer to the controller, not this window. They are called again and
    // again while the page is open, so each call returns fresh readings.
    ControlloreFinestrePali* ctl = &ctl_;
    if (p.Pagina == PaginaLivello::Tipo::Gradi)
        F_SettaggiInclinGradi(attrezzo_, p.TipoPagina, p.SubTipo, p.ListaSx, p.ListaDx,
                              [ctl, trattore] { return ctl->LettureBolla(trattore, true); }, false, this);
    else
        F_SettaggiInclinometri(attrezzo_, p.TipoPagina, [ctl, trattore] { return ctl->LettureBolla(trattore, false); },
                               false, this);
    // The page committed its own changes: the window reads them again.
    m_.Aggiorna();
}

// Opens the limits and output test of one function (1 centring, 2 plumb, 3 piston, 4 hammer, 5
// height) and comes back when that window closes. The page label's text serves as the title, so
// both are translated together.
void TFinPiantaPaliDialog::apriFunzione(int tipo, const char* etichettaPagina)
{
    F_PiantaPaliFinestra(attrezzo_, ctl_, m_.Testo(etichettaPagina), tipo, this);
    // The function's window works on the same tool, so the record is read again before the
    // refresh; otherwise this window would show the values from before.
    m_.Aggiorna();
    mostra();
}

// Rewrites the whole window from the model and can be called at any time, since it changes nothing
// in the model. The order matters: general label texts come first, and the value and force tables
// then overwrite the labels that need something else.
void TFinPiantaPaliDialog::mostra()
{
    using TF = TFinPiantaPali;
    using V = TF::Valore;
    using I = TF::Interruttore;
    // Pages that do not apply are disabled but stay in the stack, because removing one would shift
    // the indexes of those after it.
    for (int p = 0; p < TF::kPagine; ++p)
        Pagine->widget(p)->setEnabled(m_.PaginaVisibile(static_cast<TF::Pagina>(p)));
    Pagine->setCurrentIndex(static_cast<int>(m_.PaginaAttiva()));
    LbPageNum->setText(qs(m_.ContatorePagine()));

    for (auto& [nome, l] : etichette_) {
        const std::string t = m_.Testo(nome);
        // An empty text means that the model has no caption under this name, as may happen with
        // value labels. These keep their content until the tables below write it.
        if (!t.empty())
            l->setText(qs(t));
    }
    const TF::Visibilita v = m_.Visibile();
    const TPiantaPaliDev& d = m_.Record();
    // Each list is fetched together with its index, so the selection always belongs to the entries
    // just loaded.
    riempi(CbPorta1, m_.Porte1(), m_.IndicePorta1());
    riempi(CbPorta2, m_.Porte2(), m_.IndicePorta2());
    riempi(CbIndirizzo1, m_.Indirizzi1(), m_.IndiceIndirizzo1());
    riempi(CbIndirizzo2, m_.Indirizzi2(), m_.IndiceIndirizzo2());
    riempi(CbIndirBolla, m_.ListaBolla(), m_.IndiceBolla());
    riempi(CbImpulso, m_.VociImpulso(), d.ImpulsoPistoneContinuo ? 1 : 0);
    riempi(CbPrecisione, m_.VociPrecisione(), d.PrecisionePistoneElevata ? 1 : 0);
    {
        // Without the blockers, setText would fire textChanged and send a pair to the model in
        // which one field is new and the other still old.
        const QSignalBlocker b1(EdCmd1), b2(EdCmd2);
        // Text is set only when it differs, because setText moves the cursor to the end and would
        // disturb someone typing in the middle.
        if (EdCmd1->text().toStdString() != d.Cmd1)
            EdCmd1->setText(qs(d.Cmd1));
        if (EdCmd2->text().toStdString() != d.Cmd2)
            EdCmd2->setText(qs(d.Cmd2));
    }
    bottoni_["ImgSetPiantaPaliBaudRate1"]->setText(qs(m_.Baud(1)));
    bottoni_["ImgSetPiantaPaliBaudRate2"]->setText(qs(m_.Baud(2)));

    // Shows or hides widgets by name, looking in both maps so that captions, values and buttons
    // can stand in one list. A name found in neither map is skipped without notice, so a
    // misspelled one simply has no effect.
    auto vedi = [this](std::initializer_list<const char*> nomi, bool on) {
        for (const char* n : nomi) {
            if (auto it = etichette_.find(n); it != etichette_.end())
                it->second->setVisible(on);
            if (auto it = bottoni_.find(n); it != bottoni_.end())
                it->second->setVisible(on);
        }
    };
    CbPorta1->setVisible(v.Porta1);
    CbIndirizzo1->setVisible(v.Indirizzo1);
    CbPorta2->setVisible(v.Porta2);
    CbIndirizzo2->setVisible(v.Indirizzo2);
    EdCmd1->setVisible(v.Cmd1);
    EdCmd2->setVisible(v.Cmd2);
    // The baud button follows the port combo and not the board, so it is hidden when the board
    // shows an address. The caption of board 2, by contrast, follows Scheda2 and stays for both
    // kinds.
    vedi({"ImgSetPiantaPaliBaudRate1"}, v.Porta1);
    vedi({"LbIcoPiantaPaliPorta2"}, v.Scheda2);
    vedi({"ImgSetPiantaPaliBaudRate2"}, v.Porta2);
    vedi({"LbIcoPiantaPaliCmd1"}, v.Cmd1);
    vedi({"LbIcoPiantaPaliCmd2"}, v.Cmd2);
    vedi({"LbIcoPiantaPaliAttesa", "LbPiantaPaliAttesa", "ImgSetPiantaPaliAttesa"}, v.Attesa);
    vedi({"LbPiantaPaliSchedaProporzionale", "ImgActPiantaPaliSchedaProporzionale"}, v.Proporzionale);
    vedi({"LbPiantaPaliTrattoreBolla", "ImgSetPiantaPaliTrattoreBolla"}, v.BollaTrattore);
    vedi({"LbPiantaPaliInclTrac", "ImgSetPiantaPaliInclTrac"}, v.InclTrac);
    vedi({"LbPiantaPaliLimitiCentramento", "ImgSetPiantaPaliLimitiCentramento"}, v.ForzaPos);
    vedi({"LbPiantaPaliLimitiInclinometro", "ImgSetPiantaPaliLimitiInclinometro"}, v.ForzaIncl);

    // The force groups (a hidden group keeps its old values).
    struct Forza {
        const char* Cap;
        const char* Val;
        const char* Btn;
        V Valore;
        const char* Testo;
        // A pointer to a member of Visibilita: each row of the table names the flag it obeys, so
        // one loop serves all eight values.
        bool TF::Visibilita::*Vis;
    };
    // The Testo column is a key shared between groups: "Min" captions both the centring and the
    // plumb minimum. A new force needs a row here, a rigaValore call on its page and a V
    // enumerator.
    const Forza forze[] = {
        {"LbIcoPiantaPaliLimitePropMinPos", "LbPiantaPaliLimitePropMinPos", "ImgSetPiantaPaliLimitePropMinPos",
         V::MinPos, "Min", &TF::Visibilita::MinMaxPos},
        {"LbIcoPiantaPaliLimitePropMaxPos", "LbPiantaPaliLimitePropMaxPos", "ImgSetPiantaPaliLimitePropMaxPos",
         V::MaxPos, "Max", &TF::Visibilita::MinMaxPos},
        {"LbIcoPiantaPaliLimitePropMin2Pos", "LbPiantaPaliLimitePropMin2Pos", "ImgSetPiantaPaliLimitePropMin2Pos",
         V::Min2Pos, "Min2", &TF::Visibilita::MinMax2Pos},
        {"LbIcoPiantaPaliLimitePropMax2Pos", "LbPiantaPaliLimitePropMax2Pos", "ImgSetPiantaPaliLimitePropMax2Pos",
         V::Max2Pos, "Max2", &TF::Visibilita::MinMax2Pos},
        {"LbIcoPiantaPaliLimitePropMinIncl", "LbPiantaPaliLimitePropMinIncl", "ImgSetPiantaPaliLimitePropMinIncl",
         V::MinIncl, "Min", &TF::Visibilita::MinMaxIncl},
        {"LbIcoPiantaPaliLimitePropMaxIncl", "LbPiantaPaliLimitePropMaxIncl", "ImgSetPiantaPaliLimitePropMaxIncl",
         V::MaxIncl, "Max", &TF::Visibilita::MinMaxIncl},
        {"LbIcoPiantaPaliLimitePropMin2Incl", "LbPiantaPaliLimitePropMin2Incl", "ImgSetPiantaPaliLimitePropMin2Incl",
         V::Min2Incl, "Min2", &TF::Visibilita::MinMax2Incl},
        {"LbIcoPiantaPaliLimitePropMax2Incl", "LbPiantaPaliLimitePropMax2Incl", "ImgSetPiantaPaliLimitePropMax2Incl",
         V::Max2Incl, "Max2", &TF::Visibilita::MinMax2Incl},
    };
    for (const Forza& f : forze) {
        // Reads the flag named by the row; for V::Min2Pos, for example, this is v.MinMax2Pos.
        const bool on = v.*(f.Vis);
        vedi({f.Cap, f.Val, f.Btn}, on);
        // Replaces whatever the general label loop wrote, since these captions are looked up by
        // the short key and not by the widget's name.
        etichette_[f.Cap]->setText(qs(m_.Testo(f.Testo)));
        if (on)
            etichette_[f.Val]->setText(qs(m_.TestoValore(f.Valore)));
    }
    // The names must match those given to etichetta() exactly. operator[] adds a null pointer for
    // an unknown name, and setText would then be called on it.
    for (auto [lb, val] : {std::pair{"LbPiantaPaliAttesa", V::Attesa}, std::pair{"LbPiantaPaliLimitePropPisGo", V::PisGo},
                           std::pair{"LbPiantaPaliLimitePropPisRt", V::PisRt},
                           std::pair{"LbPiantaPaliLimitePiomboVelocitaMrtl", V::VelocitaMrtl},
                           std::pair{"LbPiantaPaliLimitePropAltDn", V::AltDn},
                           std::pair{"LbPiantaPaliLimitePropAltUp", V::AltUp},
                           std::pair{"LbPiantaPaliLimitePropAltNo", V::AltNo}})
        etichette_[lb]->setText(qs(m_.TestoValore(val)));
    // Pairs each switch button with its model flag. As above, a name that was never registered
    // would end in a null pointer.
    for (auto [btn, i] : {std::pair{"ImgActPiantaPaliSchedaProporzionale", I::SchedaProporzionale},
                          std::pair{"ImgActPiantaPaliSpegniPiomboVelocitaMrtl", I::SpegniPiomboVelocitaMrtl},
                          std::pair{"ImgActPiantaPaliSpegniPiomboBollaMrtl", I::SpegniPiomboBollaMrtl},
                          std::pair{"ImgActPiantaPaliSpegniPiomboPaloMrtl", I::SpegniPiomboPaloMrtl},
                          std::pair{"ImgActPiantaPaliBloccaDiscesaMrtl", I::BloccaDiscesaMrtl},
                          std::pair{"ImgActPiantaPaliAbilitaRisalitaMrtl", I::AbilitaRisalitaMrtl}})
        bottoni_[btn]->setText(spunta(m_.Acceso(i)));
}

// ======================================================================
// One function's limits and the output test

TFinPiantaPaliFinestraDialog::TFinPiantaPaliFinestraDialog(TFinPiantaPaliFinestra& m, const QString& titolo,
                                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_(m)
{
    // The model is only borrowed: F_PiantaPaliFinestra owns it and keeps it alive until this
    // window is destroyed. The handlers below rely on that.
    setObjectName(QStringLiteral("FinPiantaPaliFinestra"));
    setModal(true);
    setWindowTitle(titolo.trimmed().toUpper());
    resize(600, 480);
    auto* v = new QVBoxLayout(this);
    LbTesto = new QLabel(this);
    LbTesto->setObjectName(QStringLiteral("LbTesto"));
    LbTesto->setAlignment(Qt::AlignCenter);
    v->addWidget(LbTesto);
    auto* g = new QGridLayout;
    v->addLayout(g, 1);
    QWidget* f1 = nullptr;
    QWidget* f2 = nullptr;
    // With a base of 0.1 the six buttons move the limit by 10, 1 or 0.1 either way. The handler
    // passes the difference on, and mostra() shows what the model made of it.
    lbLimite1_ = frameValore(this, g, 0, 0, QStringLiteral("Limite1"), qs(m_.Caption(1)), 0.1,
                             [this](double p) {
                                 m_.PassoLimite(1, p);
                                 mostra();
                             },
                             &f1);
    lbLimite2_ = frameValore(this, g, 0, 1, QStringLiteral("Limite2"), qs(m_.Caption(2)), 0.1,
                             [this](double p) {
                                 m_.PassoLimite(2, p);
                                 mostra();
                             },
                             &f2);
    // A function may have fewer than two limits. The unused frame is still built, so mostra() can
    // write both labels without testing for null.
    f1->setVisible(m_.FrameVisibile(1));
    f2->setVisible(m_.FrameVisibile(2));
    for (int n : {1, 2}) {
        // The model numbers its captions and frames from 1 to 4: the limits are 1 and 2, the
        // inversions 3 and 4. Inversion n is therefore asked for as n + 2, while CommutaInverti()
        // takes n itself.
        auto* lab = new QLabel(qs(m_.Caption(n + 2)), this);
        auto* b = new QPushButton(this);
        // The names matter here: mostra() finds these two buttons by them, as no member points to
        // them.
        b->setObjectName(n == 1 ? QStringLiteral("ImgInverti1") : QStringLiteral("ImgInverti2"));
        g->addWidget(lab, 1, n - 1);
        g->addWidget(b, 2, n - 1);
        lab->setVisible(m_.FrameVisibile(n + 2));
        b->setVisible(m_.FrameVisibile(n + 2));
        connect(b, &QPushButton::clicked, this, [this, n] {
            // The refresh is needed for more than the mark, because an inversion also changes the
            // output names on the test buttons.
            m_.CommutaInverti(n);
            mostra();
        });
    }
    auto* basso = new QHBoxLayout;
    auto* annulla = new QPushButton(QStringLiteral("X"), this);
    annulla->setObjectName(QStringLiteral("ImgAnnulla"));
    basso->addWidget(annulla);
    for (int n = 1; n <= 4; ++n) {
        // The digit is only a first text; mostra() replaces it with the name of the output the
        // button drives.
        auto* b = new QPushButton(QString::number(n), this);
        b->setObjectName(QStringLiteral("Img_%1").arg(n));
        b->setFixedWidth(80);
        b->setVisible(m_.BottoneVisibile(n));
        // Driven while held, neutral when let go.
        connect(b, &QPushButton::pressed, this, [this, n] { m_.Premi(n); });
        // Qt also emits released when the pointer slides off a held button, so the output is let
        // go in that case too. Rilascia() needs no number, because it releases whichever output is
        // being tested.
        connect(b, &QPushButton::released, this, [this] { m_.Rilascia(); });
        Img[static_cast<std::size_t>(n - 1)] = b;
        basso->addStretch(1);
        basso->addWidget(b);
    }
    basso->addStretch(1);
    auto* salva = new QPushButton(QStringLiteral("OK"), this);
    salva->setObjectName(QStringLiteral("ImgSalva"));
    basso->addWidget(salva);
    v->addLayout(basso);
    // The X, like Escape, ends in reject() and so never reaches Salva(): edits made in this window
    // are left unsaved.
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(salva, &QPushButton::clicked, this, [this] {
        m_.Salva();
        accept();
    });
    // finished comes after both accept() and reject(), so every way of closing passes here. It
    // stops the repetition first and then releases, so that no later tick can renew a test whose
    // button was still down.
    connect(this, &QDialog::finished, this, [this] {
        tmrTesto_.stop();
        m_.Rilascia();
    });
    // The controller lets a test output go one second after the last AssegnaTest(), so a held
    // button has to be renewed well within that time. At 100 ms there are about ten ticks in each
    // second, which leaves room for a few late ones.
    tmrTesto_.setInterval(100);
    connect(&tmrTesto_, &QTimer::timeout, this, [this] {
        m_.Ripeti();
        const TFinPiantaPaliFinestra::Uscite u = m_.TestoUscite();
        QFont f = LbTesto->font();
        // The text covers two boards when DueSchede is set, so it is shown at half the size to
        // fit.
        f.setPointSize(u.DueSchede ? 18 : 36);
        LbTesto->setFont(f);
        LbTesto->setText(qs(u.Testo));
    });
    // The labels are filled before the timer starts, so the window already has its values when it
    // appears; LbTesto gets its text at the first tick.
    mostra();
    tmrTesto_.start();
}

// Refreshes the limits, test buttons and inversions. It leaves out the text of the outputs, which
// changes by itself and is therefore handled by the timer.
void TFinPiantaPaliFinestraDialog::mostra()
{
    lbLimite1_->setText(qs(m_.TestoLimite(1)));
    lbLimite2_->setText(qs(m_.TestoLimite(2)));
    // Each test button names the output it drives now (the inversion being
    // edited included).
    for (int n = 1; n <= 4; ++n)
        Img[static_cast<std::size_t>(n - 1)]->setText(qs(m_.NomeTest(n)));
    for (int n : {1, 2})
        if (auto* b = findChild<QPushButton*>(n == 1 ? QStringLiteral("ImgInverti1") : QStringLiteral("ImgInverti2")))
            b->setText(spunta(m_.Inverti(n)));
}

// ======================================================================
// The force limits

TFinPiantaPaliFinLimitiDialog::TFinPiantaPaliFinLimitiDialog(TFinPiantaPaliFinLimiti& m, const QString& titolo,
                                                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_(m)
{
    setObjectName(QStringLiteral("FinPiantaPaliFinLimiti"));
    setModal(true);
    setWindowTitle(titolo);
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    v->addLayout(g, 1);
    // Column names for the object names below. Row 2, column 3 gives "Limite2Min2", stored in
    // valori_[1][2], since the model counts from 1 and the array from 0.
    static const char* const kColonne[] = {"Min1", "Max1", "Min2", "Max2"};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c) {
            // All eight frames are built even when the model uses fewer, so that mostra() can
            // write every label without asking which ones exist.
            QWidget* f = nullptr;
            valori_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] = frameValore(
                this, g, r - 1, c - 1, QStringLiteral("Limite%1%2").arg(r).arg(QString::fromLatin1(kColonne[c - 1])),
                qs(m_.Etichetta(r, c)), 1,
                [this, r, c](double p) {
                    // With a base of 1 the steps are whole numbers (1, 10 or 100, either sign), so
                    // the cast to integer loses nothing.
                    m_.Passo(r, c, static_cast<std::int32_t>(p));
                    mostra();
                },
                &f);
            // Set once, because the rows and columns in use are fixed when the model is created
            // and do not change while the window is open.
            f->setVisible(m_.Visibile(r, c));
        }
    auto* basso = new QHBoxLayout;
    auto* annulla = new QPushButton(QStringLiteral("X"), this);
    annulla->setObjectName(QStringLiteral("ImgAnnulla"));
    auto* salva = new QPushButton(QStringLiteral("OK"), this);
    salva->setObjectName(QStringLiteral("ImgSalva"));
    basso->addWidget(annulla);
    basso->addStretch(1);
    basso->addWidget(salva);
    v->addLayout(basso);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    // Steps change the model's values only; it is Salva() that keeps them. Closing with the X
    // skips it.
    connect(salva, &QPushButton::clicked, this, [this] {
        m_.Salva();
        accept();
    });
    // The model gives the size, as it knows how many rows and columns are in use.
    const auto [w, h] = m_.Dimensione();
    resize(w, h);
    mostra();
}

// Writes hidden cells as well, which costs little and keeps the loop free of conditions.
void TFinPiantaPaliFinLimitiDialog::mostra()
{
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            valori_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]->setText(
                QString::number(m_.Valore(r, c)));
}

// ======================================================================
// The machine-inclination speed

TFinPiantaPaliFinInclTracDialog::TFinPiantaPaliFinInclTracDialog(TFinPiantaPaliFinInclTrac& m, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_(m)
{
    setObjectName(QStringLiteral("FinPiantaPaliFinInclTrac"));
    setModal(true);
    resize(400, 320);
    auto* v = new QVBoxLayout(this);
    auto* riga = new QHBoxLayout;
    riga->addWidget(new QLabel(QStringLiteral("Speed"), this));
    speedOK_ = new QPushButton(this);
    speedOK_->setObjectName(QStringLiteral("ImgSpeedOK"));
    riga->addWidget(speedOK_);
    v->addLayout(riga);
    auto* g = new QGridLayout;
    v->addLayout(g, 1);
    // The frame's pointer is kept in a member, unlike in the other two windows, because this frame
    // appears and disappears with the switch while the window is open.
    speedVal_ = frameValore(this, g, 0, 0, QStringLiteral("SpeedVal"), QStringLiteral("Speed"), 0.1,
                            [this](double p) {
                                m_.Passo(p);
                                mostra();
                            },
                            &frmSpeedVal_);
    auto* basso = new QHBoxLayout;
    auto* annulla = new QPushButton(QStringLiteral("X"), this);
    annulla->setObjectName(QStringLiteral("ImgAnnulla"));
    auto* salva = new QPushButton(QStringLiteral("OK"), this);
    salva->setObjectName(QStringLiteral("ImgSalva"));
    basso->addWidget(annulla);
    basso->addStretch(1);
    basso->addWidget(salva);
    v->addLayout(basso);
    connect(speedOK_, &QPushButton::clicked, this, [this] {
        // The switch needs the refresh not only for its mark but also to show or hide the speed
        // frame.
        m_.Commuta();
        mostra();
    });
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(salva, &QPushButton::clicked, this, [this] {
        m_.Salva();
        accept();
    });
    mostra();
}

// The label is written even while its frame is hidden, so the right speed is there as soon as the
// switch goes on.
void TFinPiantaPaliFinInclTracDialog::mostra()
{
    speedOK_->setText(spunta(m_.SpeedOK()));
    speedVal_->setText(qs(m_.TestoSpeed()));
    frmSpeedVal_->setVisible(m_.SpeedOK());
}

// ======================================================================
// The indicator boards

TFinPiantaPaliDeviceDialog::TFinPiantaPaliDeviceDialog(DipendenzeFinPiantaPaliDevice d, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint),
      m_(std::move(d), [this](ColoreRiavvio c) { ColoreRiavvioFinestra(this, c); })
{
    // This window owns its model, built from the dependencies moved into it, so the caller has
    // nothing to keep alive apart from what those dependencies refer to.
    setObjectName(QStringLiteral("FinPiantaPaliDevice"));
    setModal(true);
    setAutoFillBackground(true);
    resize(800, 600);
    auto* v = new QVBoxLayout(this);
    auto* titolo = new QLabel(qs(m_.Titolo()), this);
    titolo->setObjectName(QStringLiteral("LbPageTitle"));
    v->addWidget(titolo);
    auto* g = new QGridLayout;
    v->addLayout(g, 1);
    // Names the widget and files it in w_ for mostra(). The map holds plain QWidget pointers, so
    // the exact type is lost and has to be restored by a cast when a text is set.
    auto aggiungi = [this](QWidget* w, const char* nome) {
        w->setObjectName(QString::fromLatin1(nome));
        w_[nome] = w;
        return w;
    };
    g->addWidget(aggiungi(new QLabel(qs(TestoPiantaPali("StrPort")), this), "LbIcoPiantaPaliDevicePorta"), 0, 0);
    CbPorta = new QComboBox(this);
    g->addWidget(aggiungi(CbPorta, "CbPiantaPaliDevicePorta"), 0, 1);
    auto* baud = new QPushButton(this);
    g->addWidget(aggiungi(baud, "ImgSetPiantaPaliDeviceBaudRate"), 0, 2);
    g->addWidget(aggiungi(new QLabel(qs(TestoPiantaPali("StrCenterBubble")), this), "LbPiantaPaliDeviceBolla"), 1, 0);
    auto* bolla = new QPushButton(this);
    g->addWidget(aggiungi(bolla, "ImgActPiantaPaliDeviceBolla"), 1, 1);
    auto* calib = new QPushButton(QStringLiteral("..."), this);
    g->addWidget(aggiungi(calib, "ImgSetPiantaPaliDeviceBolla"), 1, 2);
    // Builds the two angle rows in one loop: n = 0 is the minimum in grid row 2, n = 1 the maximum
    // in row 3. The handlers capture the flag mx to say which angle they edit.
    for (int n : {0, 1}) {
        const bool mx = n == 1;
        g->addWidget(aggiungi(new QLabel(qs(TestoPiantaPali("StrAngle") + (mx ? " (Max)" : " (Min)")), this),
                              mx ? "LbIcoPiantaPaliDeviceAngoloMax" : "LbIcoPiantaPaliDeviceAngoloMin"),
                     2 + n, 0);
        g->addWidget(aggiungi(new QLabel(this), mx ? "LbPiantaPaliDeviceAngoloMax" : "LbPiantaPaliDeviceAngoloMin"),
                     2 + n, 1);
        auto* b = new QPushButton(QStringLiteral("..."), this);
        g->addWidget(aggiungi(b, mx ? "ImgSetPiantaPaliDeviceAngoloMax" : "ImgSetPiantaPaliDeviceAngoloMin"), 2 + n, 2);
        connect(b, &QPushButton::clicked, this, [this, mx] {
            // Limits and value are asked at each click, so the range offered can follow the other
            // angle. Angles are whole numbers, with steps of 1, 5 and 10.
            const EditorPali e = m_.Editor(mx);
            m_.ImpostaAngolo(mx, F_AggiornaValoreIntero(static_cast<std::int32_t>(e.Valore),
                                                        static_cast<std::int32_t>(e.Min),
                                                        static_cast<std::int32_t>(e.Max), 1, 5, 10, false, false,
                                                        false, this));
            mostra();
        });
    }
    g->setRowStretch(4, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ImgOK"));
    v->addWidget(ok, 0, Qt::AlignRight);

    connect(CbPorta, &QComboBox::activated, this, [this](int i) {
        m_.ScegliPorta(i);
        mostra();
    });
    connect(baud, &QPushButton::clicked, this, [this] {
        const std::string attuale = m_.Baud();
        const std::string scelta = F_ScegliElemento(attuale, m_.ListaBaud(), false, false, this);
        // As in the main window, choosing the speed already set is passed on as nullopt.
        m_.ImpostaBaud(scelta == attuale ? std::nullopt : std::optional<std::string>(scelta));
        mostra();
    });
    connect(bolla, &QPushButton::clicked, this, [this] {
        m_.CommutaBolla();
        mostra();
    });
    connect(calib, &QPushButton::clicked, this, [this] {
        const PaginaLivello p = m_.PaginaBolla();
        // The calibration page works directly on the tool that the model refers to, with readings
        // supplied by the model, so the record is read again when it closes.
        F_SettaggiInclinGradi(m_.Attrezzo(), p.TipoPagina, p.SubTipo, p.ListaSx, p.ListaDx, m_.Letture(), false, this);
        m_.Aggiorna();
        mostra();
    });
    // OK has nothing left to save: each handler above has already passed its change to the model.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    m_.Mostra();
    mostra();
}

// Unlike in the main window, the refresh itself starts by having the model read its record again,
// so a handler need not do it for the texts to be current.
void TFinPiantaPaliDeviceDialog::mostra()
{
    m_.Aggiorna();
    riempi(CbPorta, m_.Porte(), m_.IndicePorta());
    // The static casts are valid only because these names were registered above with exactly these
    // types. Changing a widget's class means changing its cast here too.
    static_cast<QPushButton*>(w_["ImgSetPiantaPaliDeviceBaudRate"])->setText(qs(m_.Baud()));
    static_cast<QPushButton*>(w_["ImgActPiantaPaliDeviceBolla"])->setText(spunta(m_.Record().BollaAttiva));
    static_cast<QLabel*>(w_["LbPiantaPaliDeviceAngoloMin"])->setText(QString::number(m_.Record().AngoloMin));
    static_cast<QLabel*>(w_["LbPiantaPaliDeviceAngoloMax"])->setText(QString::number(m_.Record().AngoloMax));
    const bool bolla = m_.BollaVisibile();
    // Caption, switch and calibration button go together; with no bubble on the board the whole
    // row disappears.
    for (const char* n : {"LbPiantaPaliDeviceBolla", "ImgActPiantaPaliDeviceBolla", "ImgSetPiantaPaliDeviceBolla"})
        w_[n]->setVisible(bolla);
    const bool angoli = m_.AngoliVisibili();
    for (const char* n : {"LbIcoPiantaPaliDeviceAngoloMin", "LbPiantaPaliDeviceAngoloMin",
                          "ImgSetPiantaPaliDeviceAngoloMin", "LbIcoPiantaPaliDeviceAngoloMax",
                          "LbPiantaPaliDeviceAngoloMax", "ImgSetPiantaPaliDeviceAngoloMax"})
        w_[n]->setVisible(angoli);
}

// ======================================================================

void F_SetPiantaPali(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, SorgentePorte porte,
                     std::function<void()> tastiera, QWidget* parent)
{
    // The window lives on the stack and exec() returns only when it closes, so the tool and the
    // controller, held by reference, need to outlive just this call.
    TFinPiantaPaliDialog finestra(attrezzo, controllore, std::move(porte), std::move(tastiera), parent);
    finestra.exec();
}

void F_PiantaPaliFinestra(TAttrezzo& attrezzo, ControlloreFinestrePali& controllore, const std::string& Titolo,
                          int Tipo, QWidget* parent)
{
    TFinPiantaPaliFinestra m(attrezzo, controllore, Tipo);
    // A type that the model does not accept opens nothing, and since Entra() has not run yet there
    // is nothing to undo.
    if (!m.Valido())
        return;
    // Entra() and Esci() form a pair around the window. Any new early return must come before this
    // line, or Esci() would be missed.
    m.Entra();
    {
        // The inner block destroys the window, with its timer and handlers, before Esci() runs, so
        // nothing can ask for a test output after the model has left.
        TFinPiantaPaliFinestraDialog finestra(m, qs(Titolo), parent);
        finestra.exec();
    }
    m.Esci();
}

void F_PiantaPaliFinLimiti(TAttrezzo& attrezzo, int Scheda, int Tipo, bool DueRighe, bool DueColonne, QWidget* parent)
{
    TFinPiantaPaliFinLimiti m(attrezzo, Scheda, Tipo, DueRighe, DueColonne);
    // Checked before the window is built, because its captions, visibility and size all come from
    // the model.
    if (!m.Valido())
        return;
    TFinPiantaPaliFinLimitiDialog finestra(m, qs(m.Caption(SchedaTimer(Scheda))), parent);
    finestra.exec();
}

void F_PiantaPaliFinInclTrac(TAttrezzo& attrezzo, QWidget* parent)
{
    // The model is declared before the window and is therefore destroyed after it, as the window
    // keeps a reference to it.
    TFinPiantaPaliFinInclTrac m(attrezzo);
    TFinPiantaPaliFinInclTracDialog finestra(m, parent);
    finestra.exec();
}

void F_SetPiantaPaliDevice(DipendenzeFinPiantaPaliDevice d, QWidget* parent)
{
    // The dependencies are moved on to the window, which hands them to its own model; the
    // parameter must not be used after this line.
    TFinPiantaPaliDeviceDialog finestra(std::move(d), parent);
    finestra.exec();
}

} // namespace velkor
