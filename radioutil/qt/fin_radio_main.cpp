/*
 * Builds the main window and turns its clicks into modem exchanges. Each exchange passes through
 * avvia, which runs it on a worker thread and queues its result back to the window thread, where a
 * follow-up updates the registers, the log and the controls. registri_ is empty until a connection
 * delivers a whole register block, and its presence is what the rest of the window treats as being
 * connected. occupato_ marks a running exchange, and a new one is refused until concludi clears
 * it.
 */
#include "radioutil/qt/fin_radio_main.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "radioutil/qt/form2.h"

// The picture of the window is a resource of this library: a static
// library's resources are registered by hand.
static void registraRisorseOndaset() { Q_INIT_RESOURCE(ondaset); }

namespace velkor {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Takes over the configuration and the code checker. Widgets and layouts are owned through Qt's
// parent links, so the raw pointers are never deleted by hand. The controls must all exist before
// FormShow runs at the end.
TFinRadioSettingUtilityMain::TFinRadioSettingUtilityMain(ConfigUtilitaRadio config,
                                                         std::unique_ptr<CodiceSblocco> codice, QWidget* parent)
    : QWidget(parent), utilita_(std::move(config)), codice_(std::move(codice))
{
    setObjectName("TFinRadioSettingUtilityMain");
    setWindowTitle("Radio Settings Utility");
    setFixedSize(889, 610);

    auto nomina = [](QWidget* w, const char* nome) {
        w->setObjectName(nome);
        return w;
    };
    Label1 = new QLabel("RADIO SETTINGS UTILITY", this);
    nomina(Label1, "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    QFont titolo = Label1->font();
    titolo.setPointSize(18);
    titolo.setBold(true);
    Label1->setFont(titolo);

    LabelCom = new QLabel("COM PORT", this);
    nomina(LabelCom, "LabelCom");
    ComboBoxPortaCOM = new QComboBox(this);
    nomina(ComboBoxPortaCOM, "ComboBoxPortaCOM");
    // A port the list does not show (a pseudo-terminal, a link) may be
    // typed; it passes the same allow-list as a listed one.
    ComboBoxPortaCOM->setEditable(true);
    // Typed text is not added to the list; BtnConnectClick reads it from the edit field instead.
    ComboBoxPortaCOM->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxPortaCOM->setMinimumWidth(260);
    ComboBoxPortaCOM->setMaximumWidth(380);
    BtnConnect = new QPushButton("CONNECT", this);
    nomina(BtnConnect, "BtnConnect");

    LabelRole = new QLabel("WOR ROLE", this);
    nomina(LabelRole, "LabelRole");
    RadioButtonBase = new QRadioButton("BASE-TRANSMITTER", this);
    nomina(RadioButtonBase, "RadioButtonBase");
    RadioButtonBox = new QRadioButton("BOX-RECEIVER", this);
    nomina(RadioButtonBox, "RadioButtonBox");
    // The group makes the two roles exclusive, so checking one clears the other.
    auto* ruoli = new QButtonGroup(this);
    ruoli->addButton(RadioButtonBase);
    ruoli->addButton(RadioButtonBox);

    LabelChan = new QLabel("CHANNEL", this);
    nomina(LabelChan, "LabelChan");
    EditChannel = new QLineEdit(this);
    nomina(EditChannel, "EditChannel");
    QFont grande = EditChannel->font();
    grande.setPointSize(20);
    EditChannel->setFont(grande);
    EditChannel->setMaximumWidth(120);
    BtnChannel = new QPushButton("SET PARAMETERS", this);
    nomina(BtnChannel, "BtnChannel");
    lblfrequenza = new QLabel(this);
    nomina(lblfrequenza, "lblfrequenza");
    // Hidden until mostraFrequenza has a channel to show.
    lblfrequenza->setVisible(false);
    BtnReset = new QPushButton("ADVANCED", this);
    nomina(BtnReset, "BtnReset");

    LabelLog = new QLabel("LOG", this);
    nomina(LabelLog, "LabelLog");
    Log = new QPlainTextEdit(this);
    nomina(Log, "Log");
    Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The timer repeats every second until it is stopped. This lets Timer1Timer skip ticks while
    // an exchange runs and act on a later one.
    Timer1->setInterval(1000);

    for (QPushButton* b : {BtnConnect, BtnChannel, BtnReset})
        b->setMinimumSize(170, 36);

    auto* griglia = new QGridLayout;
    griglia->setHorizontalSpacing(16);
    griglia->addWidget(LabelCom, 0, 0);
    griglia->addWidget(ComboBoxPortaCOM, 0, 1, 1, 2);
    griglia->addWidget(BtnConnect, 0, 3);
    griglia->addWidget(LabelRole, 1, 0);
    griglia->addWidget(RadioButtonBase, 1, 1);
    griglia->addWidget(RadioButtonBox, 1, 2);
    griglia->addWidget(LabelChan, 2, 0);
    griglia->addWidget(EditChannel, 2, 1);
    griglia->addWidget(lblfrequenza, 2, 2);
    griglia->addWidget(BtnChannel, 2, 3);
    griglia->addWidget(BtnReset, 3, 3);
    griglia->setColumnStretch(2, 1);

    // Below a separating line, a picture fills the lower part of the window.
    registraRisorseOndaset();
    auto* riga = new QFrame(this);
    riga->setFrameShape(QFrame::HLine);
    riga->setFrameShadow(QFrame::Sunken);
    auto* immagine = new QLabel(this);
    immagine->setObjectName("Immagine");
    immagine->setPixmap(QPixmap(":/ondaset/ondaset.jpg"));
    immagine->setAlignment(Qt::AlignCenter);

    auto* comandi = new QVBoxLayout;
    comandi->setContentsMargins(11, 11, 11, 4);
    comandi->addWidget(Label1);
    comandi->addSpacing(8);
    comandi->addLayout(griglia);
    comandi->addWidget(LabelLog);
    comandi->addWidget(Log, 1);
    // This layout is installed on the window. The nested ones have no parent until they are added,
    // which hands them over to it.
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    colonna->addLayout(comandi, 1);
    colonna->addWidget(riga);
    colonna->addWidget(immagine);

    // Everything that needs the modem's registers starts off. The labels and the log are switched
    // on once, after connecting; the others then follow abilitaComandi.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelRole, RadioButtonBase, RadioButtonBox, LabelChan,
                                                      EditChannel, BtnChannel, BtnReset, LabelLog, Log})
        w->setEnabled(false);

    connect(BtnConnect, &QPushButton::clicked, this, &TFinRadioSettingUtilityMain::BtnConnectClick);
    connect(RadioButtonBase, &QRadioButton::clicked, this, &TFinRadioSettingUtilityMain::RadioButtonBaseClick);
    connect(RadioButtonBox, &QRadioButton::clicked, this, &TFinRadioSettingUtilityMain::RadioButtonBoxClick);
    connect(BtnChannel, &QPushButton::clicked, this, &TFinRadioSettingUtilityMain::BtnChannelClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFinRadioSettingUtilityMain::BtnResetClick);

    FormShow();
}

TFinRadioSettingUtilityMain::~TFinRadioSettingUtilityMain()
{
    // An exchange still running ends by its time-outs; its result is not
    // delivered to a window that is gone.
    if (lavoro_.joinable())
        lavoro_.join();
}

// Fills the port list on the window thread. This is possible because the constructor calls it
// before any worker can be using utilita_.
void TFinRadioSettingUtilityMain::FormShow()
{
    Log->clear();
    Log->setReadOnly(true);
    ComboBoxPortaCOM->clear();
    for (const auto& nome : utilita_.CaricaPorte())
        ComboBoxPortaCOM->addItem(q(nome));
    if (ComboBoxPortaCOM->count() > 0)
        ComboBoxPortaCOM->setCurrentIndex(0);
    // UniqueConnection keeps a repeated call from connecting the timer twice, which would run the
    // slot twice a tick.
    connect(Timer1, &QTimer::timeout, this, &TFinRadioSettingUtilityMain::Timer1Timer, Qt::UniqueConnection);
}

void TFinRadioSettingUtilityMain::messaggio(const QString& testo)
{
    // A handler set by the owner replaces the message box, so no modal loop starts here in that
    // case.
    if (Messaggio) {
        Messaggio(testo);
        return;
    }
    QMessageBox::warning(this, windowTitle(), testo);
}

// Must be called on the window thread, the only one that touches occupato_. While the flag is set
// utilita_ belongs to the worker, so `scambio` must not touch widgets or registri_; it gets what
// it needs by value. `poi` may use both, as it runs on the window thread.
void TFinRadioSettingUtilityMain::avvia(std::function<EsitoScambio(UtilitaRadio&)> scambio,
                                        std::function<void(const EsitoScambio&)> poi)
{
    if (occupato_)
        return;
    occupato_ = true;
    abilitaComandi(false);
    // The previous worker has already queued its result, since occupato_ was clear, so this wait
    // is short.
    if (lavoro_.joinable())
        lavoro_.join();
    QPointer<TFinRadioSettingUtilityMain> finestra(this);
    lavoro_ = std::jthread([this, finestra, scambio = std::move(scambio), poi = std::move(poi)] {
        EsitoScambio e = scambio(utilita_);
        // Back to the window thread; dropped when the window is gone.
        QMetaObject::invokeMethod(
            finestra.data(),
            [this, e = std::move(e), poi] { concludi(e, poi); }, Qt::QueuedConnection);
    });
}

void TFinRadioSettingUtilityMain::concludi(const EsitoScambio& e, const std::function<void(const EsitoScambio&)>& poi)
{
    // Cleared before `poi` runs: `poi` may open a message box, whose event loop still delivers
    // timer ticks and clicks, and these must find the window free.
    occupato_ = false;
    poi(e);
}

// Derives each state from `si` and from whether registri_ has a value. Callers must therefore
// store new registers before calling it. After a connection CONNECT and the port list stay off,
// because nothing in this class empties registri_ again.
void TFinRadioSettingUtilityMain::abilitaComandi(bool si)
{
    const bool connesso = registri_.has_value();
    BtnConnect->setEnabled(si && !connesso);
    ComboBoxPortaCOM->setEnabled(si && !connesso);
    LabelCom->setEnabled(!connesso);
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButtonBase, RadioButtonBox, EditChannel, BtnReset})
        w->setEnabled(si && connesso);
    // SET PARAMETERS comes back with its timer.
    if (!si || !connesso)
        BtnChannel->setEnabled(false);
}

void TFinRadioSettingUtilityMain::aggiungiLog(const EsitoScambio& e)
{
    for (const auto& r : e.Righe)
        Log->appendPlainText(q(r));
    // Scrolls to the end so that the newest lines show.
    Log->verticalScrollBar()->setValue(Log->verticalScrollBar()->maximum());
}

void TFinRadioSettingUtilityMain::mostraFrequenza()
{
    if (!registri_)
        return;
    lblfrequenza->setVisible(true);
    // Three decimals, with the decimal separator of the default locale.
    lblfrequenza->setText("Frequency : " + QLocale().toString(FrequenzaCanale(registri_->Channel), 'f', 3) + " MHz");
}

void TFinRadioSettingUtilityMain::BtnConnectClick()
{
    const QString porta = ComboBoxPortaCOM->currentText().trimmed();
    if (porta.isEmpty()) {
        messaggio("Select COM!");
        return;
    }
    // The name is copied out of the combo box here, because the worker must not read a widget.
    avvia([nome = porta.toStdString()](UtilitaRadio& u) { return u.Connetti(nome); },
          [this, porta](const EsitoScambio& e) {
              aggiungiLog(e);
              // Nothing is stored on failure: registri_ stays empty, so abilitaComandi(true)
              // brings back only CONNECT and the port controls.
              if (e.PortaNonAperta) {
                  abilitaComandi(true);
                  messaggio("COM Error: " + porta);
                  return;
              }
              if (!e.Registri) {
                  // Without a whole block nothing may be written: the
                  // controls stay off, CONNECT may be tried again.
                  abilitaComandi(true);
                  messaggio("Error");
                  return;
              }
              // Has to come before abilitaComandi(true), which would otherwise still see an
              // unconnected window and leave the modem controls off.
              registri_ = e.Registri;
              for (QWidget* w : std::initializer_list<QWidget*>{LabelRole, LabelChan, LabelLog, Log})
                  w->setEnabled(true);
              abilitaComandi(true);
              // abilitaComandi never switches this button on, so the first connection does it
              // here.
              BtnChannel->setEnabled(true);
              EditChannel->setText(QString::number(registri_->Channel));
              // setChecked does not emit clicked, so showing the role read from the modem does not
              // run the slots that change WORRole.
              if (RuoloBase(registri_->WORRole))
                  RadioButtonBase->setChecked(true);
              else
                  RadioButtonBox->setChecked(true);
              mostraFrequenza();
          });
}

// Changes only the copy held in registri_. The modem gets the role when SET PARAMETERS sends
// WORRole together with the channel.
void TFinRadioSettingUtilityMain::RadioButtonBaseClick()
{
    if (registri_)
        registri_->WORRole = ConRuolo(registri_->WORRole, true);
}

void TFinRadioSettingUtilityMain::RadioButtonBoxClick()
{
    if (registri_)
        registri_->WORRole = ConRuolo(registri_->WORRole, false);
}

void TFinRadioSettingUtilityMain::BtnChannelClick()
{
    if (!registri_ || occupato_)
        return;
    BtnChannel->setEnabled(false);
    // Started before the text is checked, so the button stays off for about a second at least,
    // even when the exchange is quicker. A refused text stops the timer again and gives the button
    // back at once.
    Timer1->start();
    const auto letto = UtilitaRadio::LeggiCanale(EditChannel->text().trimmed().toStdString());
    if (!letto.canale) {
        messaggio(q(letto.messaggio));
        BtnChannel->setEnabled(true);
        Timer1->stop();
        return;
    }
    const std::uint8_t canale = *letto.canale;
    // Both values are copied now, so the worker never reads registri_ while the window thread may
    // use it.
    const std::uint8_t reg3 = registri_->WORRole;
    avvia([canale, reg3](UtilitaRadio& u) { return u.ImpostaCanaleRuolo(canale, reg3); },
          [this](const EsitoScambio& e) {
              aggiungiLog(e);
              // Without a whole block the earlier registers stay, and the window remains connected
              // so that the user can try again.
              if (e.Registri) {
                  registri_ = e.Registri;
                  mostraFrequenza();
              }
              abilitaComandi(true);
              if (!e.Registri)
                  messaggio("Error");
          });
}

void TFinRadioSettingUtilityMain::Timer1Timer()
{
    // The button comes back at the first tick after the exchange.
    if (occupato_)
        return;
    Timer1->stop();
    BtnChannel->setEnabled(registri_.has_value());
}

// Reached from the advanced dialog. It only starts the exchange and returns, so the dialog can
// close while the modem is still being set.
void TFinRadioSettingUtilityMain::ImpostaBaudAir(std::uint8_t reg0)
{
    if (!registri_ || occupato_)
        return;
    registri_->Baud_Air_Rate = reg0;
    avvia([reg0](UtilitaRadio& u) { return u.ApplicaConfigurazioneBaudAir(reg0); },
          [this](const EsitoScambio& e) {
              aggiungiLog(e);
              if (e.Registri) {
                  registri_ = e.Registri;
                  mostraFrequenza();
              }
              abilitaComandi(true);
              // If the channel timer is still running, its next tick enables the button; otherwise
              // no tick would come, and it has to be done here.
              BtnChannel->setEnabled(!Timer1->isActive() && registri_.has_value());
              if (!e.Registri)
                  messaggio("Error");
          });
}

// Needs registers for the dialog's starting rates, and a non-null codice_ once UNLOCK is pressed.
void TFinRadioSettingUtilityMain::BtnResetClick()
{
    if (!registri_ || occupato_)
        return;
    TForm2::Azioni azioni;
    azioni.Verifica = [this](const std::string& testo) { return codice_->Verifica(testo); };
    azioni.Applica = [this](std::uint8_t reg0) { ImpostaBaudAir(reg0); };
    azioni.Messaggio = [this](const QString& t) { messaggio(t); };
    // The dialog lives on the stack and exec blocks until it closes, so the callbacks capturing
    // this window cannot outlive it. Each opening builds a new dialog, which starts locked.
    TForm2 dialogo(registri_->Baud_Air_Rate, std::move(azioni), this);
    if (DialogoAperto)
        DialogoAperto(dialogo);
    dialogo.exec();
}

} // namespace velkor
