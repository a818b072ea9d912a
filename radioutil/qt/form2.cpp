/*
 * Shows a dialog that edits the two rates packed in one register byte, behind an unlock code. It
 * does no checking or modem work itself: the code, the new byte and the messages go out through
 * the callbacks in azioni_. FormShow fills the lists from the byte and locks them, an accepted
 * code unlocks them, and BtnSetClick packs the choices into a new byte, hands it over and closes.
 */
#include "radioutil/qt/form2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "radioutil/registri_radio.h"

namespace velkor {

TForm2::TForm2(std::uint8_t valore, Azioni azioni, QWidget* parent)
    : QDialog(parent), ValoreConfigurazione(valore), azioni_(std::move(azioni))
{
    setObjectName("TForm2");
    setWindowTitle("Form2");
    setFixedSize(645, 309);
    setModal(true);

    EditPass = new QLineEdit(this);
    EditPass->setObjectName("EditPass");
    // The code is a secret: it is not shown while typed.
    EditPass->setEchoMode(QLineEdit::Password);
    btnsblocca = new QPushButton("UNLOCK", this);
    btnsblocca->setObjectName("btnsblocca");
    Label1 = new QLabel("Buadrate", this);
    Label1->setObjectName("Label1");
    ComboBaud = new QComboBox(this);
    ComboBaud->setObjectName("ComboBaud");
    Label2 = new QLabel("Air rate", this);
    Label2->setObjectName("Label2");
    ComboAir = new QComboBox(this);
    ComboAir->setObjectName("ComboAir");
    BtnSet = new QPushButton("SET PARAMETERS", this);
    BtnSet->setObjectName("BtnSet");
    // The rate lists are pick lists: a rate that is none of their entries
    // cannot be chosen.
    ComboBaud->setEditable(false);
    ComboAir->setEditable(false);
    for (QPushButton* b : {btnsblocca, BtnSet})
        b->setMinimumSize(170, 36);

    auto* g = new QGridLayout(this);
    g->setContentsMargins(40, 30, 40, 30);
    g->setHorizontalSpacing(20);
    g->addWidget(EditPass, 0, 0, 1, 2);
    g->addWidget(btnsblocca, 0, 2);
    g->addWidget(Label1, 1, 0);
    g->addWidget(ComboBaud, 1, 1);
    g->addWidget(Label2, 2, 0);
    g->addWidget(ComboAir, 2, 1);
    g->addWidget(BtnSet, 3, 2);
    g->setColumnStretch(1, 1);

    connect(btnsblocca, &QPushButton::clicked, this, &TForm2::btnsbloccaClick);
    connect(BtnSet, &QPushButton::clicked, this, &TForm2::BtnSetClick);
    // Comes last because it fills and locks the widgets created above.
    FormShow();
}

void TForm2::FormShow()
{
    ComboBaud->clear();
    ComboAir->clear();
    // The names are string views, so the length is passed along instead of relying on a
    // terminating zero. The order of the entries matters: their positions are the indices
    // NuovoReg0 receives later.
    for (auto n : kNomiBaud)
        ComboBaud->addItem(QString::fromLatin1(n.data(), static_cast<int>(n.size())));
    for (auto n : kNomiAir)
        ComboAir->addItem(QString::fromLatin1(n.data(), static_cast<int>(n.size())));
    // The entries must be in the lists already, since an index cannot select from an empty one.
    ComboBaud->setCurrentIndex(IndiceBaud(ValoreConfigurazione));
    ComboAir->setCurrentIndex(IndiceAir(ValoreConfigurazione));
    BloccaControlli(true);
}

void TForm2::BloccaControlli(bool bloccati)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBaud, ComboAir, BtnSet, Label1, Label2})
        w->setEnabled(!bloccati);
}

void TForm2::btnsbloccaClick()
{
    const std::string testo = EditPass->text().toStdString();
    // With no checker installed each attempt is refused, so the dialog stays locked by default.
    const EsitoVerifica esito = azioni_.Verifica ? azioni_.Verifica(testo) : EsitoVerifica::Respinta;
    // Every outcome other than acceptance gives the same message and leaves the text in place for
    // another try.
    if (esito != EsitoVerifica::Accettata) {
        if (azioni_.Messaggio)
            azioni_.Messaggio("Wrong password");
        return;
    }
    // Nothing locks the controls again, so one accepted code lasts as long as this dialog.
    BloccaControlli(false);
    EditPass->setEnabled(false);
    btnsblocca->setEnabled(false);
}

void TForm2::BtnSetClick()
{
    const auto reg0 = NuovoReg0(ValoreConfigurazione, ComboBaud->currentIndex(), ComboAir->currentIndex());
    // When the two indices give no register byte, nothing is sent and the dialog stays open.
    if (!reg0)
        return;
    if (azioni_.Applica)
        azioni_.Applica(*reg0);
    // Closes once the callback returns. In the main window that is right after the exchange has
    // started, so its result appears there and not here.
    accept();
}

} // namespace velkor
