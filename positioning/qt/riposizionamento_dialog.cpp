#include "positioning/qt/riposizionamento_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/traduzioni.h"
#include "positioning/qt/sistema_di_riferimento_dialog.h"

namespace velkor {
namespace {

QString testo(std::string_view codice) { return QString::fromStdString(Trad_Fai(codice)); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kLatoCheck = 64;
constexpr int kCheckSpento = 0;
constexpr int kCheckAcceso = 1;
constexpr int kPuntoNonImpostato = 4;
constexpr int kPuntoImpostato = 5;

QColor coloreTitolo(ColoreTitoloRiposizionamento c)
{
    switch (c) {
    case ColoreTitoloRiposizionamento::Lime:
        return QColor(0, 255, 0);
    case ColoreTitoloRiposizionamento::Acqua:
        return QColor(0, 255, 255);
    case ColoreTitoloRiposizionamento::Grigio:
        break;
    }
    return QColor(128, 128, 128);
}

void impostaTesto(QLineEdit* box, const std::string& valore)
{
    const QString t = qs(valore);
    if (box->text() != t)
        box->setText(t);
}

} // namespace

TFinRiposizionamentoDialog::TFinRiposizionamentoDialog(TRiposizionamento& riposizionamento, GnssState& gnss,
                                                       Impostazioni& impostazioni, TClassDatum* datum,
                                                       const std::filesystem::path& listaCheck, QWidget* parent)
    : QDialog(parent), modello_(riposizionamento, gnss), impostazioni_(impostazioni), datum_(datum)
{
    setWindowTitle(testo("StrReferenceSystem"));
    setModal(true);

    if (!listaCheck.empty()) {
        const QPixmap lista(QString::fromStdString(listaCheck.string()));
        for (int x = 0; x + kLatoCheck <= lista.width(); x += kLatoCheck)
            check_.push_back(lista.copy(x, 0, kLatoCheck, kLatoCheck));
    }

    LbTitolo = new QLabel(this);
    LbTitolo->setAutoFillBackground(true);
    LbTitolo->setAlignment(Qt::AlignCenter);

    BtLocale = new QPushButton(testo("StrActiveLocalReferenceSystem"), this);
    BtBase = new QPushButton(testo("StrActiveBaseReferenceSystem"), this);
    for (QPushButton* b : {BtLocale, BtBase}) {
        b->setCheckable(check_.empty());
        b->setIconSize(QSize(kLatoCheck / 2, kLatoCheck / 2));
    }

    PnDati = new QWidget(this);
    CbNome = new QComboBox(PnDati);
    CbNome->setEditable(true);
    CbNome->setInsertPolicy(QComboBox::NoInsert);
    EdEst = new QLineEdit(PnDati);
    EdNord = new QLineEdit(PnDati);
    EdQuota = new QLineEdit(PnDati);
    BtAggiungi = new QPushButton(QStringLiteral("+"), PnDati);
    BtElimina = new QPushButton(QStringLiteral("-"), PnDati);
    auto* griglia = new QGridLayout(PnDati);
    griglia->addWidget(new QLabel(testo("StrRiposName"), PnDati), 0, 0);
    griglia->addWidget(CbNome, 0, 1);
    griglia->addWidget(BtAggiungi, 0, 2);
    griglia->addWidget(BtElimina, 0, 3);
    griglia->addWidget(new QLabel(testo("StrRiposEast"), PnDati), 1, 0);
    griglia->addWidget(EdEst, 1, 1, 1, 3);
    griglia->addWidget(new QLabel(testo("StrRiposNorth"), PnDati), 2, 0);
    griglia->addWidget(EdNord, 2, 1, 1, 3);
    griglia->addWidget(new QLabel(testo("StrRiposElevation"), PnDati), 3, 0);
    griglia->addWidget(EdQuota, 3, 1, 1, 3);

    EdH1 = new QLineEdit(this);
    EdH2 = new QLineEdit(this);
    auto* altezze = new QHBoxLayout;
    altezze->addWidget(new QLabel(QStringLiteral("H1:"), this));
    altezze->addWidget(EdH1);
    altezze->addWidget(new QLabel(QStringLiteral("H2:"), this));
    altezze->addWidget(EdH2);

    BtSalvaPunto = new QPushButton(this);
    BtSalvaPunto->setIconSize(QSize(kLatoCheck / 2, kLatoCheck / 2));
    BtSalvaBase = new QPushButton(testo("StrSetReferenceBase"), this);
    BtSistema = new QPushButton(testo("StrSetReferenceSystem"), this);
    BtOk = new QPushButton(testo("StrOK"), this);

    auto* modi = new QHBoxLayout;
    modi->addWidget(BtLocale);
    modi->addWidget(BtBase);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LbTitolo);
    layout->addLayout(modi);
    layout->addWidget(PnDati);
    layout->addLayout(altezze);
    layout->addWidget(BtSalvaPunto);
    layout->addWidget(BtSalvaBase);
    layout->addWidget(BtSistema);
    layout->addWidget(BtOk);

    // What the operator types goes to the model as it is typed.
    connect(CbNome, &QComboBox::editTextChanged, this,
            [this](const QString& t) { modello_.caselle().Nome = t.toStdString(); });
    connect(EdEst, &QLineEdit::textEdited, this,
            [this](const QString& t) { modello_.caselle().Est = t.toStdString(); });
    connect(EdNord, &QLineEdit::textEdited, this,
            [this](const QString& t) { modello_.caselle().Nord = t.toStdString(); });
    connect(EdQuota, &QLineEdit::textEdited, this,
            [this](const QString& t) { modello_.caselle().Quota = t.toStdString(); });
    connect(EdH1, &QLineEdit::textEdited, this, [this](const QString& t) { modello_.caselle().H1 = t.toStdString(); });
    connect(EdH2, &QLineEdit::textEdited, this, [this](const QString& t) { modello_.caselle().H2 = t.toStdString(); });

    connect(BtLocale, &QPushButton::clicked, this, [this] {
        modello_.PremiModo(RiposizionamentoLocale);
        mostra();
    });
    connect(BtBase, &QPushButton::clicked, this, [this] {
        modello_.PremiModo(RiposizionamentoBase);
        mostra();
    });
    connect(CbNome, &QComboBox::activated, this, [this](int indice) {
        modello_.Cambia(CbNome->itemText(indice).toStdString());
        mostra();
    });
    connect(BtAggiungi, &QPushButton::clicked, this, [this] {
        const auto esito = modello_.Aggiungi();
        mostra();
        esitoLista(esito);
    });
    connect(BtElimina, &QPushButton::clicked, this, [this] {
        const auto esito = modello_.Elimina();
        mostra();
        esitoLista(esito);
    });
    connect(BtSalvaPunto, &QPushButton::clicked, this, [this] {
        modello_.SalvaPuntoRiferimento();
        mostra();
    });
    connect(BtSalvaBase, &QPushButton::clicked, this, [this] {
        modello_.SalvaBaseRiferimento();
        mostra();
    });
    connect(BtSistema, &QPushButton::clicked, this, [this] {
        DSACambiaSistemaDiRiferimento(impostazioni_, datum_, this);
        modello_.DopoSistemaDiRiferimento();
    });
    connect(BtOk, &QPushButton::clicked, this, [this] {
        if (!modello_.Ok())
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("The reference data are in use but could not be saved in the "
                                                "settings file."));
        accept();
    });

    modello_.Inizializza();
    mostra();
}

QIcon TFinRiposizionamentoDialog::immagine(int indice) const
{
    if (indice < 0 || static_cast<std::size_t>(indice) >= check_.size())
        return {};
    return QIcon(check_[static_cast<std::size_t>(indice)]);
}

void TFinRiposizionamentoDialog::mostra()
{
    const VistaRiposizionamento& v = modello_.vista();
    const CaselleRiposizionamento& c = modello_.caselle();

    LbTitolo->setText(qs(v.titolo));
    QPalette palette = LbTitolo->palette();
    palette.setColor(QPalette::Window, coloreTitolo(v.colore));
    palette.setColor(QPalette::WindowText, Qt::black);
    LbTitolo->setPalette(palette);

    {
        const QSignalBlocker a(BtLocale);
        const QSignalBlocker b(BtBase);
        BtLocale->setChecked(v.localeAcceso);
        BtBase->setChecked(v.baseAccesa);
        BtLocale->setIcon(immagine(v.localeAcceso ? kCheckAcceso : kCheckSpento));
        BtBase->setIcon(immagine(v.baseAccesa ? kCheckAcceso : kCheckSpento));
    }
    PnDati->setVisible(v.pannelloVisibile);
    BtSalvaPunto->setVisible(v.salvaPuntoVisibile);
    BtSalvaPunto->setText(qs(v.testoSalvaPunto));
    BtSalvaPunto->setIcon(immagine(v.origineImpostata ? kPuntoImpostato : kPuntoNonImpostato));
    BtSalvaBase->setVisible(v.salvaBaseVisibile);

    {
        const QSignalBlocker n(CbNome);
        CbNome->clear();
        for (const std::string& nome : v.nomi)
            CbNome->addItem(qs(nome));
        CbNome->setEditText(qs(c.Nome));
    }
    impostaTesto(EdEst, c.Est);
    impostaTesto(EdNord, c.Nord);
    impostaTesto(EdQuota, c.Quota);
    impostaTesto(EdH1, c.H1);
    impostaTesto(EdH2, c.H2);
}

void TFinRiposizionamentoDialog::esitoLista(TFinRiposizionamento::EsitoLista esito)
{
    using E = TFinRiposizionamento::EsitoLista;
    switch (esito) {
    case E::NomeNonValido:
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("A point needs a name without \";\" and without line breaks."));
        break;
    case E::ScritturaFallita:
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The point file could not be written."));
        break;
    case E::Fatto:
    case E::NonTrovato:
    case E::NessunModo:
        break;
    }
}

int F_Riposizionamento(TRiposizionamento& riposizionamento, GnssState& gnss, Impostazioni& impostazioni,
                       TClassDatum* datum, const std::filesystem::path& listaCheck, QWidget* parent)
{
    TFinRiposizionamentoDialog finestra(riposizionamento, gnss, impostazioni, datum, listaCheck, parent);
    return finestra.exec();
}

} // namespace velkor
