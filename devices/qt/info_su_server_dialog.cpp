/*
 * Edits a private copy of the telemetry settings and hands the result to a callback on Save. The
 * constructor fills the widgets from the model once; after that, typing and arrow clicks go to the
 * model, and a field is rewritten from it when the model refuses the input. Save passes what the
 * model's Salva() returns to the callback and then accepts, while Cancel rejects without calling
 * it. A second, optional callback brings up the keyboard when the window is shown and when an
 * editable field is pressed.
 */
#include "devices/qt/info_su_server_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "core/titolo_tastiera.h"

namespace velkor {
namespace {

QString qsInfo(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// The arguments are moved into the members, so the body must read modello_ and not modello, whose
// strings may already be empty.
TFinInfoSuServerFinestraDialog::TFinInfoSuServerFinestraDialog(TFinInfoSuServerFinestra modello,
                                                               std::function<void(const ImpostazioniInfoSuServer&)> salva,
                                                               std::function<void()> mostraTastiera, QWidget* parent)
    : QDialog(parent), modello_(std::move(modello)), salva_(std::move(salva)), mostraTastiera_(std::move(mostraTastiera))
{
    setObjectName("TFinInfoSuServerFinestra");
    setFixedSize(624, 368);
    // The terminal's large bold font, as its other windows.
    setStyleSheet("QDialog { background: grey; } QLabel, QLineEdit, QPushButton { font: bold 22px; }"
                  " QLabel { color: white; }");
    auto* g = new QGridLayout(this);
    auto etichetta = [this](const std::string& t) { return new QLabel(qsInfo(t), this); };
    EdNome = new QLineEdit(qsInfo(modello_.EdNome), this);
    EdNome->setObjectName("EdNome");
    EdUtente1 = new QLineEdit(qsInfo(modello_.EdUtente1), this);
    EdUtente1->setObjectName("EdUtente1");
    // Read-only and not connected to the model, so this part of the user code is only displayed.
    EdUtente1->setReadOnly(true);
    EdUtente2 = new QLineEdit(qsInfo(modello_.EdUtente2), this);
    EdUtente2->setObjectName("EdUtente2");
    EdUtente2->setMaxLength(1);
    EdPassword = new QLineEdit(qsInfo(modello_.EdPassword), this);
    EdPassword->setObjectName("EdPassword");
    EdPassword->setEchoMode(QLineEdit::Password);
    auto* id = new QLineEdit(qsInfo(modello_.Id), this);
    id->setObjectName("EdCodiceHDD");
    id->setReadOnly(true);
    LbValTimeOut = new QLabel(QString::number(modello_.ValTimeOut), this);
    LbValTimeOut->setObjectName("LbValTimeOut");

    g->addWidget(etichetta(TestoOppure("StrName", "Name") + ":"), 0, 0);
    g->addWidget(EdNome, 0, 1, 1, 3);
    g->addWidget(etichetta("User:"), 1, 0);
    g->addWidget(EdUtente1, 1, 1);
    g->addWidget(EdUtente2, 1, 2);
    auto* lbPassword = etichetta("Password:");
    g->addWidget(lbPassword, 2, 0);
    g->addWidget(EdPassword, 2, 1, 1, 2);
    // Hiding is enough to close the gap, since the grid gives no space to a row whose widgets are
    // all hidden. The password in the model stays as it was passed in, because no typing can reach
    // it.
    lbPassword->setVisible(modello_.PasswordVisibile);
    EdPassword->setVisible(modello_.PasswordVisibile);
    auto* lbId = etichetta("ID:");
    g->addWidget(lbId, 3, 0);
    g->addWidget(id, 3, 1, 1, 3);
    lbId->setVisible(!modello_.Id.empty());
    id->setVisible(!modello_.Id.empty());
    g->addWidget(etichetta("Time:"), 4, 0);
    g->addWidget(LbValTimeOut, 4, 1);
    // Big, Medium and Small take columns 1, 2 and 3, with the increase in row 5 and the decrease
    // in row 6 beneath it.
    int colonna = 2;
    for (const auto& [nome, passo] : {std::pair<const char*, int>{"Big", 1000}, {"Medium", 100}, {"Small", 10}}) {
        auto* su = new QPushButton(QString("+%1").arg(passo), this);
        su->setObjectName(QString("ImgTimeOutMinUp") + nome);
        auto* giu = new QPushButton(QString("-%1").arg(passo), this);
        giu->setObjectName(QString("ImgTimeOutMinDown") + nome);
        g->addWidget(su, 5, colonna - 1);
        g->addWidget(giu, 6, colonna - 1);
        ++colonna;
        // One handler serves both directions through a signed step: the Big pair passes 1000 and
        // -1000. The step is copied into the lambda because the loop variable is gone by the time
        // of the click, and the label is read back from the model so that it shows whatever value
        // Freccia() left.
        for (const auto& [b, p] : {std::pair<QPushButton*, int>{su, passo}, {giu, -passo}})
            connect(b, &QPushButton::clicked, this, [this, p = p] {
                modello_.Freccia(p);
                LbValTimeOut->setText(QString::number(modello_.ValTimeOut));
            });
    }
    auto* annulla = new QPushButton("Cancel", this);
    annulla->setObjectName("Img_Cancel");
    auto* salvaBtn = new QPushButton("Save", this);
    salvaBtn->setObjectName("Img_Save");
    // The fields stay together at the top, the two buttons at the bottom.
    g->setRowStretch(7, 1);
    g->addWidget(annulla, 8, 0, Qt::AlignLeft | Qt::AlignBottom);
    g->addWidget(salvaBtn, 8, 3, Qt::AlignRight | Qt::AlignBottom);

    connect(EdNome, &QLineEdit::textEdited, this, [this](const QString& t) { modello_.EdNome = t.toStdString(); });
    // When the model refuses the text, the field returns to the value the model still holds.
    // textEdited comes from user edits and not from setText(), so the restore does not re-enter
    // this handler; the blocker also keeps textChanged quiet.
    connect(EdUtente2, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!modello_.DigitaUtente2(t.toStdString())) {
            const QSignalBlocker b(EdUtente2);
            EdUtente2->setText(qsInfo(modello_.EdUtente2));
        }
    });
    connect(EdPassword, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!modello_.DigitaPassword(t.toStdString())) {
            const QSignalBlocker b(EdPassword);
            EdPassword->setText(qsInfo(modello_.EdPassword));
        }
    });
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    // With an empty callback the window still closes as accepted, but the model's Salva() is not
    // called either.
    connect(salvaBtn, &QPushButton::clicked, this, [this] {
        if (salva_)
            salva_(modello_.Salva());
        accept();
    });
    // The read-only fields are left out, so touching them does not bring up the keyboard.
    for (QLineEdit* e : {EdNome, EdPassword, EdUtente2})
        e->installEventFilter(this);
}

// The press is passed on to the base class instead of being consumed, so the field still takes the
// focus and places its cursor.
bool TFinInfoSuServerFinestraDialog::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && mostraTastiera_)
        mostraTastiera_();
    return QDialog::eventFilter(o, e);
}

// The base class comes first because QDialog may position the window itself while handling this
// event; the move below has to come after it to win.
void TFinInfoSuServerFinestraDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (mostraTastiera_)
        mostraTastiera_();
    // Centred across the screen, at the top edge of the main window.
    if (const QScreen* schermo = screen()) {
        // Takes the usable area, without taskbars and the like. With a left edge of 0 and a width
        // of 1024, the 624 wide window starts at x = 200; without a parent, y falls back to the
        // top of this area.
        const QRect r = schermo->availableGeometry();
        const int y = parentWidget() != nullptr ? parentWidget()->window()->geometry().top() : r.top();
        move(r.left() + (r.width() - width()) / 2, y);
    }
}

// The model is taken by value and dies with the dialog on return, so the caller receives the edits
// only through salva. The result is the dialog code, Accepted or Rejected.
int F_InfoSuServerFinestra(TFinInfoSuServerFinestra modello, std::function<void(const ImpostazioniInfoSuServer&)> salva,
                           std::function<void()> mostraTastiera, QWidget* parent)
{
    TFinInfoSuServerFinestraDialog finestra(std::move(modello), std::move(salva), std::move(mostraTastiera), parent);
    return finestra.exec();
}

} // namespace velkor
