/*
 * Shows the Industry 4.0 settings of one side as a stack of pages and connects them to the
 * program's devices and windows. The dialog keeps little state of its own: a button or combo box
 * passes the choice to the logic object m_, and aggiorna then redraws the widgets from what m_
 * reports. The command edits are the exception, as they are filled once on opening and afterwards
 * report their text to m_. F_SetIndustria40 opens the logic, runs the dialog and then closes the
 * logic if the OK button has not done so. The last functions gather the callbacks and device state
 * the logic needs and register one opener for each side.
 */
#include "app/fin_industria40.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <utility>

#include "app/finestre_attrezzo_wiring.h"
#include "app/industria40_wiring.h"
#include "app/new_job_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/gruppi_dispositivi.h"
#include "core/qt/fin_aggiorna_valore.h"
#include "core/qt/fin_scegli_elemento.h"
#include "core/servizi_dispositivi.h"
#include "devices/industria40.h"
#include "devices/qt/calibrazione_canali_dialog.h"
#include "devices/qt/settaggi_sensori_industria40_dialog.h"
#include "platform/numbers.h"
#include "positioning/qt/calibrazione_inclinometri_dialog.h"
#include "tools/fin_campitor.h"
#include "tools/scelta_porta.h"

namespace velkor {
namespace fin_industria40 {

// The bound is shared by the whole group of threads: it is turned into one deadline after they
// have been asked to stop, not granted to them one by one.
constexpr std::chrono::milliseconds kAttesaArrestoIndustria40{5000};

QString qsI40(const std::string& s) { return QString::fromStdString(s); }

// The list is static, so the returned reference stays valid for the choosers that receive it. The
// entries are text because the chosen one comes back as text and is parsed in the speed button's
// action.
const std::vector<std::string>& velocitaI40()
{
    static const std::vector<std::string> v{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    return v;
}

class TFinIndustria40Dialog final : public QDialog {
public:
    TFinIndustria40Dialog(int numero, DipendenzeFinSetIndustria40 d, QWidget* parent)
        : QDialog(parent, Qt::FramelessWindowHint), d_(std::move(d)),
          m_(numero, [this, numero] {
              // The logic gets a copy of the dependencies whose stop and start are wrapped with
              // the window colour. The original callbacks are copied out before l.Ferma and
              // l.Avvia are overwritten, since a wrapper that called the member itself would call
              // itself without end. An empty original still gives the colour change.
              DipendenzeFinIndustria40 l = d_.Logica;
              (void)numero;
              auto ferma = l.Ferma;
              auto avvia = l.Avvia;
              // Olive stays on after the stop returns, and the start wrapper replaces it with
              // green and then with the neutral grey.
              l.Ferma = [this, ferma] {
                  colore(SceltaPortaIndirizzo::kColoreOliva);
                  if (ferma)
                      ferma();
              };
              l.Avvia = [this, avvia] {
                  colore(SceltaPortaIndirizzo::kColoreVerde);
                  if (avvia)
                      avvia();
                  colore(std::nullopt);
              };
              return l;
          }())
    {
        setObjectName(QStringLiteral("TFinIndustria40"));
        setModal(true);
        setFixedSize(800, 600);
        setAutoFillBackground(true);
        setStyleSheet(QStringLiteral("QLabel, QPushButton, QComboBox, QLineEdit { font: bold 22px; }"
                                     " QPushButton:checked { background: #30a030; color: white; }"));
        colore(std::nullopt);
        // Centres the window by its top left corner: on a 1920 by 1080 screen at the origin the
        // centre is (959, 539), that of the 800 by 600 window is (399, 299), and the window moves
        // to (560, 240).
        if (const QScreen* schermo = QGuiApplication::primaryScreen())
            move(schermo->geometry().center() - rect().center());
        auto* v = new QVBoxLayout(this);
        auto* cima = new QHBoxLayout;
        titolo_ = new QLabel(this);
        titolo_->setObjectName(QStringLiteral("LbPageTitle"));
        numeroPagina_ = new QLabel(this);
        numeroPagina_->setObjectName(QStringLiteral("LbPageNum"));
        cima->addWidget(titolo_, 1);
        cima->addWidget(numeroPagina_);
        v->addLayout(cima);
        pagine_ = new QStackedWidget(this);
        pagine_->setObjectName(QStringLiteral("PcIndustria40"));
        v->addWidget(pagine_, 1);
        // aggiorna uses the numeric value of PaginaIndustria40 as the stack index, so the pages
        // must be added in the order of that enumeration. A new page added out of turn would make
        // the arrows show the wrong contents.
        for (int b = 1; b <= 2; ++b)
            paginaScheda(b);
        paginaSensori();
        for (int p = static_cast<int>(PaginaIndustria40::Automatico); p < kPagineIndustria40; ++p)
            paginaValori(static_cast<PaginaIndustria40>(p));
        auto* fondo = new QHBoxLayout;
        fondo->addWidget(bottone(this, QStringLiteral("<"), QStringLiteral("ImgPageSx"), [this] {
            m_.GiraPagina(false);
            aggiorna();
        }));
        fondo->addStretch(1);
        fondo->addWidget(bottone(this, QStringLiteral("OK"), QStringLiteral("ImgOK"), [this] {
            m_.Chiudi();
            // Marks the logic as closed, so that Fine does not call m_.Chiudi a second time after
            // exec returns.
            chiuso_ = true;
            accept();
        }));
        fondo->addStretch(1);
        fondo->addWidget(bottone(this, QStringLiteral(">"), QStringLiteral("ImgPageDx"), [this] {
            m_.GiraPagina(true);
            aggiorna();
        }));
        v->addLayout(fondo);
    }

    // FormShow.
    void Apri()
    {
        titolo_->setText(qsI40(d_.Logica.NomeDispositivo));
        m_.Apri();
        testiComandi();
        aggiorna();
    }

    // A window closed another way still applies typed commands.
    void Fine()
    {
        if (!chiuso_)
            m_.Chiudi();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The press opens the keyboard and is then passed on, so the edit still gets its focus and
        // cursor position.
        if (e->type() == QEvent::MouseButtonPress && qobject_cast<QLineEdit*>(o) && d_.MostraTastiera)
            d_.MostraTastiera();
        return QDialog::eventFilter(o, e);
    }

private:
    // The widgets of one board page, kept so that aggiorna can redraw them. Entry b - 1 of schede_
    // belongs to board b, and the widgets themselves are owned by their page.
    struct ControlliScheda {
        QPushButton* Com = nullptr;
        QPushButton* Eth = nullptr;
        QLabel* LbCom = nullptr;
        QLabel* LbEth = nullptr;
        QComboBox* Porta = nullptr;
        QPushButton* BaudRate = nullptr;
        QComboBox* Indirizzo = nullptr;
        QLabel* LbCmd = nullptr;
        QLineEdit* Cmd = nullptr;
        QLineEdit* CmdIncl = nullptr;
    };

    QPushButton* bottone(QWidget* padre, const QString& testo, const QString& nome, std::function<void()> azione)
    {
        auto* b = new QPushButton(testo, padre);
        b->setObjectName(nome);
        b->setMinimumHeight(56);
        connect(b, &QPushButton::clicked, this, [azione = std::move(azione)] { azione(); });
        return b;
    }

    // The colour is packed with red in the lowest byte, then green, then blue: 0x000000FF is pure
    // red and 0x00FF0000 pure blue. No value means the neutral grey.
    void colore(std::optional<std::uint32_t> c)
    {
        const QColor q = c ? QColor(static_cast<int>(*c & 0xFF), static_cast<int>((*c >> 8) & 0xFF),
                                    static_cast<int>((*c >> 16) & 0xFF))
                           : QColor(192, 192, 192);
        QPalette p = palette();
        p.setColor(QPalette::Window, q);
        setPalette(p);
        // The repaint is immediate because the stop and start callbacks run right after it on the
        // same thread, and a merely scheduled update would wait until they had returned to the
        // event loop.
        repaint();
    }

    // Opens a settings window by name, through the supplied callback when there is one and
    // otherwise on the current tool. Without a tool nothing opens, and a name that matches no
    // branch is ignored, so the texts here must agree with those used in apriSensori and
    // paginaValori.
    void apri(const std::string& finestra)
    {
        if (d_.Apri) {
            d_.Apri(finestra, this);
            return;
        }
        TAttrezzo* a = d_.Logica.Attrezzo;
        if (!a)
            return;
        const int n = m_.Numero();
        // The bubble windows are given 51 + n, that is 51 for side 0 and 52 for side 1, whereas
        // the range windows take the side number itself. An empty readout callback is replaced by
        // a default SorgenteLetture.
        if (finestra == "Calibrazione")
            F_SettaggiDspCalibrazione(*a, kCalibrazioneIndustria40Auto, this);
        else if (finestra == "Bolla")
            F_SettaggiInclinometri(*a, 51 + n, d_.LettureBolla ? d_.LettureBolla() : SorgenteLetture{}, false, this);
        else if (finestra == "BollaGradi")
            F_SettaggiInclinGradi(*a, 51 + n, 0, {}, {}, d_.LettureBolla ? d_.LettureBolla() : SorgenteLetture{},
                                  false, this);
        else if (finestra == "Voltaggio")
            F_SettaggiIndVoltaggio(*a, n, this);
        else if (finestra == "Pressostato")
            F_SettaggiIndPressostato(*a, n, m_.Sensori().PressostatoInBar, this);
        else if (finestra == "Prossimetro")
            F_SettaggiIndProssimetro(*a, n, this);
        else if (finestra == "Inclinometro")
            F_SettaggiIndInclinometro(*a, n, this);
        else if (finestra == "InclinDouble")
            F_SettaggiIndInclinDouble(*a, n, this);
        else if (finestra == "Contatore")
            F_SettaggiIndContatore(*a, n, this);
    }

    std::optional<double> valore(double v, double lo, double hi, int decimali, const std::vector<double>& passi,
                                 bool zero)
    {
        if (d_.Valore)
            return d_.Valore(v, lo, hi, decimali, this);
        // Missing steps repeat the one before them: {1, 10} gives 1, 10 and 10, {0.5} gives 0.5
        // three times, and an empty list gives 1 three times.
        const double s = passi.size() > 0 ? passi[0] : 1.0;
        const double m = passi.size() > 1 ? passi[1] : s;
        const double b = passi.size() > 2 ? passi[2] : m;
        // With no decimals the integer editor is used, and the casts cut off any fraction in the
        // value, limits and steps: a step of 0.5 would become 0. Steps for such values must
        // therefore be whole numbers.
        if (decimali == 0)
            return static_cast<double>(F_AggiornaValoreIntero(
                static_cast<std::int32_t>(v), static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi),
                static_cast<std::int32_t>(s), static_cast<std::int32_t>(m), static_cast<std::int32_t>(b), zero, false,
                false, this));
        return F_AggiornaValoreDouble(v, lo, hi, s, m, b, decimali, zero, false, false, this);
    }

    // Builds the page of board b, 1 or 2. The slots reach the other board through schede_, whose
    // second entry is still empty while page 1 is built; this works because they run on user
    // actions, after the constructor has filled both.
    void paginaScheda(int b)
    {
        auto* w = new QWidget(pagine_);
        auto* g = new QGridLayout(w);
        ControlliScheda& c = schede_[static_cast<std::size_t>(b - 1)];
        const QString n = QString::number(b);
        c.Com = bottone(w, QStringLiteral("COM"), QStringLiteral("ImgCalcIndustriaPorta") + n, [this] {
            m_.SceltaModo(false);
            aggiorna();
        });
        c.Eth = bottone(w, QStringLiteral("ETH"), QStringLiteral("ImgCalcIndustriaIndirizzo") + n, [this] {
            m_.SceltaModo(true);
            aggiorna();
        });
        // A click toggles the checkable button by itself, but the aggiorna that follows sets both
        // buttons from the logic, so exactly one of them ends up checked.
        for (QPushButton* x : {c.Com, c.Eth})
            x->setCheckable(true);
        c.LbCom = new QLabel(QStringLiteral("COM"), w);
        c.LbEth = new QLabel(QStringLiteral("ETH"), w);
        c.Porta = new QComboBox(w);
        c.Porta->setObjectName(QStringLiteral("CbIndustriaPorta") + n);
        connect(c.Porta, &QComboBox::activated, this, [this] {
            // The logic judges the rows of both boards together, whichever box was touched. When
            // it returns false the second board's box goes back to row 0, and aggiorna then
            // refills both boxes from the logic.
            if (!m_.PorteCambiate(schede_[0].Porta->currentIndex(), schede_[1].Porta->currentIndex()))
                schede_[1].Porta->setCurrentIndex(0);
            aggiorna();
        });
        c.BaudRate = bottone(w, QString(), QStringLiteral("ImgSetBaudRate") + n, [this, b] {
            // The current speed is read at the time of the click, so the chooser starts from the
            // value now in the record. A cancelled choice or text that is not a number leaves the
            // speed unchanged.
            const TIndustria40Dev s = m_.Scheda();
            const std::string attuale = std::to_string(b == 2 ? s.BaudRate2 : s.BaudRate1);
            std::optional<std::string> scelta;
            if (d_.Velocita)
                scelta = d_.Velocita(attuale, velocitaI40(), this);
            else
                scelta = F_ScegliElemento(attuale, velocitaI40(), false, false, this);
            if (scelta)
                if (const auto v = platform::parseInt32(*scelta))
                    m_.BaudRateScelto(b, static_cast<std::int32_t>(*v));
            aggiorna();
        });
        c.Indirizzo = new QComboBox(w);
        c.Indirizzo->setObjectName(QStringLiteral("CbIndustriaIndirizzo") + n);
        connect(c.Indirizzo, &QComboBox::activated, this, [this] {
            if (!m_.IndirizziCambiati(schede_[0].Indirizzo->currentIndex(), schede_[1].Indirizzo->currentIndex()))
                schede_[1].Indirizzo->setCurrentIndex(0);
            aggiorna();
        });
        c.LbCmd = new QLabel(qsI40(TestoIndustria40("StrCommand")), w);
        c.Cmd = new QLineEdit(w);
        c.Cmd->setObjectName(QStringLiteral("EdIndustriaCmd") + n);
        c.CmdIncl = new QLineEdit(w);
        c.CmdIncl->setObjectName(QStringLiteral("EdIndustriaCmdIncl") + n);
        // Both edits need the event filter for the keyboard and report each text change, so the
        // logic follows the typing without waiting for the window to close.
        for (QLineEdit* e : {c.Cmd, c.CmdIncl}) {
            e->installEventFilter(this);
            connect(e, &QLineEdit::textChanged, this, [this] { comandiCambiati(); });
        }
        auto* attesa = bottone(w, QString(), QStringLiteral("ImgAttesa") + n, [this, b] {
            const PaginaIndustria40 p = b == 1 ? PaginaIndustria40::Porta1 : PaginaIndustria40::Porta2;
            // The wait is the first value of the board page, hence front() here and index 0 in
            // m_.Valore. The list must not be empty for either board page, as aggiorna relies on
            // the same entry for the button text.
            const auto vp = m_.Valori(p).front();
            if (const auto x = valore(m_.Valore(p, 0), vp.Min, vp.Max, vp.Decimali, vp.Passi, vp.Zero))
                m_.AttesaScelta(b, static_cast<std::int32_t>(*x));
            aggiorna();
        });
        attese_[static_cast<std::size_t>(b - 1)] = attesa;
        g->addWidget(c.Com, 0, 0);
        g->addWidget(c.LbCom, 0, 1);
        g->addWidget(c.Porta, 0, 2);
        g->addWidget(c.BaudRate, 0, 3);
        g->addWidget(c.Eth, 1, 0);
        g->addWidget(c.LbEth, 1, 1);
        g->addWidget(c.Indirizzo, 1, 2);
        g->addWidget(c.LbCmd, 2, 1);
        g->addWidget(c.Cmd, 2, 2);
        g->addWidget(c.CmdIncl, 2, 3);
        g->addWidget(attesa, 3, 2);
        g->setRowStretch(4, 1);
        pagine_->addWidget(w);
    }

    void paginaSensori()
    {
        auto* w = new QWidget(pagine_);
        auto* g = new QGridLayout(w);
        struct Voce {
            const char* Nome;
            const char* Codice;
        };
        // The position in this table is the button's identity: apriSensori switches on it and
        // aggiorna shows or hides by it. Reordering or inserting an entry means changing both of
        // those and the size of sensori_.
        const Voce voci[] = {{"ImgSetIndustriaBolla", "StrCenterBubble"},       {"ImgSetIndustriaVoltaggio", "StrVoltage"},
                             {"ImgSetIndustriaPressostato", "StrPressure"},     {"ImgSetIndustriaProssimetro", "StrProximeter"},
                             {"ImgSetIndustriaInclinometro", "StrInclinometer"}, {"ImgSetIndustriaContatore", "StrCounter"}};
        for (std::size_t i = 0; i < std::size(voci); ++i) {
            sensori_[i] = bottone(w, qsI40(TestoIndustria40(voci[i].Codice)), QString::fromLatin1(voci[i].Nome),
                                  [this, i] { apriSensori(i); });
            // Two buttons to a row: entry 3 goes to row 1, column 1, and the six entries fill rows
            // 0 to 2, which leaves row 3 for the stretch.
            g->addWidget(sensori_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
        }
        g->setRowStretch(3, 1);
        pagine_->addWidget(w);
    }

    void apriSensori(std::size_t i)
    {
        // The flags are copied before a window opens, so what is changed in the first window does
        // not alter which further ones this click opens.
        const TFinIndustria40::BottoniSensori b = m_.Sensori();
        switch (i) {
        case 0:
            // One window is opened for each entry of BollaGrezza, in order, and the entry picks
            // the raw page or the one in degrees.
            for (const bool grezza : b.BollaGrezza)
                apri(grezza ? "Bolla" : "BollaGradi");
            break;
        case 1:
            apri("Voltaggio");
            break;
        case 2:
            apri("Pressostato");
            break;
        case 3:
            apri("Prossimetro");
            break;
        case 4:
            // The two tests are independent, so a side with both kinds of inclinometer gets both
            // windows in turn.
            if (b.InclinometroGrezzo)
                apri("Inclinometro");
            if (b.InclinometroGradi)
                apri("InclinDouble");
            break;
        default:
            apri("Contatore");
            break;
        }
        aggiorna();
    }

    // Builds a page of captions and value buttons from the list the logic gives for p. The limits,
    // steps and decimals are copied into the slots when the page is built, while the value is
    // asked for anew at each click and redraw.
    void paginaValori(PaginaIndustria40 p)
    {
        auto* w = new QWidget(pagine_);
        auto* g = new QGridLayout(w);
        const std::vector<TFinIndustria40::ValorePagina> valori = m_.Valori(p);
        for (std::size_t i = 0; i < valori.size(); ++i) {
            const TFinIndustria40::ValorePagina vp = valori[i];
            auto* lb = new QLabel(qsI40(vp.Didascalia), w);
            // The page number is part of the object name, so the same value name on two pages
            // stays distinct: "Peso" on page 4 becomes "ImgPeso_4".
            auto* bt = bottone(w, QString(), QStringLiteral("Img%1_%2").arg(qsI40(vp.Nome)).arg(static_cast<int>(p)),
                               [this, p, i, vp] {
                                   if (const auto x = valore(m_.Valore(p, i), vp.Min, vp.Max, vp.Decimali, vp.Passi, vp.Zero))
                                       m_.ImpostaValore(p, i, *x);
                                   aggiorna();
                               });
            g->addWidget(lb, static_cast<int>(i), 0);
            g->addWidget(bt, static_cast<int>(i), 1);
            // The button starts without text and gets it when aggiorna runs this function. The
            // captured button belongs to its page, which lives as long as the dialog that holds
            // the list.
            mostra_.push_back([this, bt, p, i, vp] {
                bt->setText(qsI40(platform::formatFixed(m_.Valore(p, i), vp.Decimali)));
            });
        }
        // The next free grid row: with three values they take rows 0 to 2, the calibration button
        // goes to row 3 and the stretch to row 4. Further page-specific rows must advance it too,
        // or the stretch would fall on their row.
        int riga = static_cast<int>(valori.size());
        if (p == PaginaIndustria40::Automatico)
            g->addWidget(bottone(w, qsI40(TestoIndustria40("StrCalibration")), QStringLiteral("ImgCalibrazione"),
                                 [this] {
                                     apri("Calibrazione");
                                     aggiorna();
                                 }),
                         riga++, 0, 1, 2);
        if (p == PaginaIndustria40::RaccogliFrutta) {
            g->addWidget(new QLabel(QStringLiteral("Pesata"), w), riga, 0);
            auto* cb = new QComboBox(w);
            cb->setObjectName(QStringLiteral("CbRegistraPesata"));
            // Row 0 stands for recording and row 1 for not recording. The slot and the redraw
            // below both depend on this order.
            cb->addItems({QStringLiteral("Registra"), QStringLiteral("Non registrare")});
            connect(cb, &QComboBox::activated, this, [this, cb] { m_.ImpostaRegistraPesata(cb->currentIndex() == 0); });
            mostra_.push_back([this, cb] {
                const QSignalBlocker blocca(cb);
                cb->setCurrentIndex(m_.RegistraPesata() ? 0 : 1);
            });
            ++riga;
        }
        g->setRowStretch(riga, 1);
        pagine_->addWidget(w);
    }

    void testiComandi()
    {
        const TIndustria40Dev s = m_.Scheda();
        // setText emits textChanged, and comandiCambiati passes on the four texts together.
        // Without the flag the first setText would hand the logic one loaded command beside three
        // edits not yet filled.
        caricando_ = true;
        schede_[0].Cmd->setText(qsI40(s.Cmd1));
        schede_[1].Cmd->setText(qsI40(s.Cmd2));
        schede_[0].CmdIncl->setText(qsI40(s.CmdIncl1));
        schede_[1].CmdIncl->setText(qsI40(s.CmdIncl2));
        caricando_ = false;
    }

    void comandiCambiati()
    {
        if (caricando_)
            return;
        const auto t = [](QLineEdit* e) { return e->text().toStdString(); };
        // When the logic returns false the second board's command is emptied. The flag is raised
        // meanwhile, because clearing emits textChanged and would enter this method again.
        if (!m_.ComandiCambiati(t(schede_[0].Cmd), t(schede_[1].Cmd), t(schede_[0].CmdIncl), t(schede_[1].CmdIncl))) {
            caricando_ = true;
            schede_[1].Cmd->clear();
            caricando_ = false;
        }
    }

    // Redraws the pages from the logic, including those not in view, and is called after a choice
    // has been passed to it. The texts of the command edits are left alone, so a redraw does not
    // disturb what has been typed.
    void aggiorna()
    {
        const std::vector<PaginaIndustria40> visibili = m_.PagineVisibili();
        pagine_->setCurrentIndex(static_cast<int>(m_.Pagina()));
        numeroPagina_->setText(qsI40(m_.TestoPagina()));
        const TIndustria40Dev s = m_.Scheda();
        for (int b = 1; b <= 2; ++b) {
            ControlliScheda& c = schede_[static_cast<std::size_t>(b - 1)];
            const TFinIndustria40::VistaScheda v = m_.Vista(b);
            c.Com->setVisible(v.Icone);
            c.Eth->setVisible(v.Icone);
            c.Com->setChecked(!v.Ethernet);
            c.Eth->setChecked(v.Ethernet);
            c.LbCom->setVisible(v.Com);
            c.Porta->setVisible(v.Porta);
            c.BaudRate->setVisible(v.BaudRate);
            c.LbEth->setVisible(v.Eth);
            c.Indirizzo->setVisible(v.Indirizzo);
            c.LbCmd->setVisible(v.Cmd);
            c.Cmd->setVisible(v.Cmd);
            c.CmdIncl->setVisible(v.CmdIncl);
            {
                // Clearing and filling the box moves its current index by itself. The signals are
                // held back until the row given by the logic has been set, and the blocker ends
                // with the inner scope.
                const QSignalBlocker blocca(c.Porta);
                c.Porta->clear();
                for (const std::string& r : m_.RighePorte(b))
                    c.Porta->addItem(qsI40(r));
                c.Porta->setCurrentIndex(m_.RigaPorta(b));
            }
            {
                const QSignalBlocker blocca(c.Indirizzo);
                c.Indirizzo->clear();
                for (const std::string& r : m_.RigheIndirizzi(b))
                    c.Indirizzo->addItem(qsI40(r));
                c.Indirizzo->setCurrentIndex(m_.RigaIndirizzo(b));
            }
            c.BaudRate->setText(QString::number(b == 2 ? s.BaudRate2 : s.BaudRate1));
            const auto vp = m_.Valori(b == 1 ? PaginaIndustria40::Porta1 : PaginaIndustria40::Porta2).front();
            attese_[static_cast<std::size_t>(b - 1)]->setText(
                qsI40(vp.Didascalia + ": " + std::to_string(b == 2 ? s.Attesa2 : s.Attesa1)));
        }
        const TFinIndustria40::BottoniSensori b = m_.Sensori();
        // Same order as the button table in paginaSensori.
        const bool mostra[] = {b.Bolla, b.Voltaggio, b.Pressostato, b.Prossimetro, b.Inclinometro, b.Contatore};
        for (std::size_t i = 0; i < std::size(mostra); ++i)
            sensori_[i]->setVisible(mostra[i]);
        for (const auto& f : mostra_)
            f();
        (void)visibili;
    }

    // Must stay declared before m_, whose initialiser copies d_.Logica: members are built in
    // declaration order, and the reverse would read an object not yet constructed.
    DipendenzeFinSetIndustria40 d_;
    TFinIndustria40 m_;
    QLabel* titolo_ = nullptr;
    QLabel* numeroPagina_ = nullptr;
    QStackedWidget* pagine_ = nullptr;
    std::array<ControlliScheda, 2> schede_{};
    std::array<QPushButton*, 2> attese_{};
    std::array<QPushButton*, 6> sensori_{};
    // Redraw functions added by paginaValori, one for each value button and one for the weighing
    // box; aggiorna runs them in turn.
    std::vector<std::function<void()>> mostra_;
    bool caricando_ = false;
    bool chiuso_ = false;
};

} // namespace fin_industria40

// Blocks until the window is closed. Fine must follow exec, because a window closed without the OK
// button has not yet closed the logic.
void F_SetIndustria40(int numero, DipendenzeFinSetIndustria40 d, QWidget* parent)
{
    fin_industria40::TFinIndustria40Dialog f(numero, std::move(d), parent);
    f.Apri();
    f.exec();
    f.Fine();
}

// Takes most device state as a snapshot at the time of the call, so it must be built anew for each
// opening. Some callbacks hold references to a and s, which must outlive the window.
DipendenzeFinSetIndustria40 DipendenzeFinIndustria40Programma(TApp& a, ServiziProgramma& s, int numero)
{
    DipendenzeFinSetIndustria40 d;
    DipendenzeFinIndustria40& l = d.Logica;
    l.Attrezzo = a.Attrezzo.get();
    const DipendenzeFinSezioni sezioni = DipendenzeSezioniProgramma(a, s);
    // The list function is copied into the callback, as sezioni is gone once this function
    // returns. If it is empty the result is an empty list.
    l.PorteSeriali = [lista = sezioni.ListaSeriali] {
        std::vector<std::string> righe;
        if (lista)
            lista(righe, std::string{});
        return righe;
    };
    l.Ferma = [] {
        // The device set is fetched at each stop and not captured once, because a restart
        // publishes the set again and a kept one could be out of date.
        const auto set = serviziDispositivi();
        if (!set)
            return;
        // Every Industry 4.0 thread is asked first and then all are waited
        // for within one bound (each running profile takes up to its own
        // stop time, now together instead of one after the other); one that
        // missed the bound is stopped in the group's order.
        Industria40SegnalaArresto(*set);
        Industria40AttendiArresto(*set, std::chrono::steady_clock::now() + fin_industria40::kAttesaArrestoIndustria40);
        Industria40DisattTutto(*set);
    };
    l.Avvia = [&s] {
        // The set goes out again through its builder, as the tool window's
        // restart does.
        if (const auto set = s.Dispositivi.Pubblica())
            Industria40AttivaTutto(*set);
    };
    const auto set = serviziDispositivi();
    const std::shared_ptr<TIndustria40> ind = s.Industria40;
    // The device's side queries count from 1: implement side 0 becomes 1 and tractor side 1
    // becomes 2. LettureCalibrazione below is given numero itself.
    const int lato = numero + 1;
    if (ind) {
        l.ModoSeriale = ind->ModoSeriale(lato);
        l.ModoEthernet = ind->ModoEthernet(lato);
        l.DoppiaScheda = ind->UsoDoppiaScheda(lato);
        // These callbacks share ownership of the device object, so it stays alive while the window
        // can still call them. The modes and sensors beside them are read once, here.
        l.InclinazioniDaScheda = [ind](int slot) { return ind->GetInclinazioniDaScheda(ind->Porta(slot)); };
        l.NumeroPorta = [ind](const std::string& porta) { return ind->NumeroPorta(porta); };
        l.Sensori = ind->Sensori();
        d.LettureBolla = [ind, numero] { return ind->LettureCalibrazione(numero); };
    }
    if (set) {
        // The pointer is tested first, so a set without this device counts as not active. Without
        // a set the activity flags keep their defaults.
        l.AutomaticoAttivo = set->Industria40AutoGen && set->Industria40AutoGen->AutomaticoAttivo();
        l.FresaAttiva = ThreadAttivo(set->IndFresaGen);
        l.PiantatriceAttiva = ThreadAttivo(set->IndPiantatriceGen);
        l.RaccogliFruttaAttiva = ThreadAttivo(set->IndRaccogliFruttaGen);
        l.RotopressaAttiva = ThreadAttivo(set->IndRotopressaGen);
        l.VendemmiatriceAttiva = ThreadAttivo(set->IndVendemmiatriceGen);
    }
    // The side's Industry 4.0 device names the window.
    l.NomeDispositivo = DispositivoIndustria40Programma(a, numero);
    d.MostraTastiera = [&a] { MostraTastieraProgramma(a.Settings); };
    return d;
}

void RegistraFinIndustria40(TApp& a, ServiziProgramma& s)
{
    // The tool is checked when the window is asked for, not at registration, so the slot may be
    // registered before a tool exists and does nothing until there is one.
    s.Famiglie.RegistraFinestra(FinestraDispositivo::Industria40Attrezzo, [&a, &s](QWidget* parent) {
        if (a.Attrezzo)
            F_SetIndustria40(0, DipendenzeFinIndustria40Programma(a, s, 0), parent);
    });
    s.Famiglie.RegistraFinestra(FinestraDispositivo::Industria40Trattore, [&a, &s](QWidget* parent) {
        if (a.Attrezzo)
            F_SetIndustria40(1, DipendenzeFinIndustria40Programma(a, s, 1), parent);
    });
}

void LiberaFinIndustria40(ServiziProgramma& s)
{
    // An empty function replaces each opener and releases the references to a and s held in it.
    // This must happen before either of them is destroyed.
    s.Famiglie.RegistraFinestra(FinestraDispositivo::Industria40Attrezzo, {});
    s.Famiglie.RegistraFinestra(FinestraDispositivo::Industria40Trattore, {});
}

} // namespace velkor
