#include "core/qt/fin_simulazione_status.h"

#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/messaggio_inquadrato.h"
#include "core/qt/aspetto_qt.h"

namespace velkor {

TFinSimulazioneStatus::TFinSimulazioneStatus(TSimulazioneStatus& stato, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), stato_(stato)
{
    setObjectName("FinSimulazioneStatus");
    setWindowTitle("Status");
    setStyleSheet("background: #c0c0c0");
    QFont f = font();
    f.setPointSize(32);
    f.setBold(true);
    setFont(f);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ListBox = new QListWidget(this);
    ListBox->setObjectName("ListBox");
    l->addWidget(Memo);
    l->addWidget(ListBox);
    ListBox->hide();
    Memo->installEventFilter(this);
    ListBox->installEventFilter(this);
    // A click (or double click) on a line of the list view toggles it.
    auto commuta = [](QListWidgetItem* item) {
        if (item)
            item->setText(testoQt(CommutaRiga(testoStd(item->text()))));
    };
    connect(ListBox, &QListWidget::itemClicked, this, commuta);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, commuta);

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        setGeometry(g.right() - 400, g.top(), 400, g.height() / 2);
    }
    Timer = new QTimer(this);
    Timer->setInterval(100);
    connect(Timer, &QTimer::timeout, this, &TFinSimulazioneStatus::Passo);
    Timer->start();
}

void TFinSimulazioneStatus::Passo()
{
    if (auto carica = stato_.PrendiCaricamento()) {
        Memo->clear();
        ListBox->clear();
        const bool lista = carica->first == 2;
        Memo->setVisible(!lista);
        ListBox->setVisible(lista);
        for (const std::string& r : carica->second) {
            if (lista)
                ListBox->addItem(testoQt(r));
            else
                Memo->appendPlainText(testoQt(r));
        }
        return;
    }
    std::vector<std::string> righe;
    if (ListBox->isVisible()) {
        for (int i = 0; i < ListBox->count(); ++i)
            righe.push_back(testoStd(ListBox->item(i)->text()));
    } else {
        const QString testo = Memo->toPlainText();
        if (!testo.isEmpty())
            righe = RigheTesto(testoStd(testo));
    }
    stato_.ImpostaRighe(std::move(righe));
}

bool TFinSimulazioneStatus::eventFilter(QObject* o, QEvent* e)
{
    if ((o == Memo || o == ListBox) && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        stato_.CambiaVista();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

TSimulazioneStatus& StatoSimulazione()
{
    static TSimulazioneStatus stato;
    return stato;
}

void F_SimulazioneStatus(const std::filesystem::path& file)
{
    StatoSimulazione().Aggiorna(file, OraDelGiornoMs());
}

void MostraFinestraSimulazione(QWidget* parent)
{
    static QPointer<TFinSimulazioneStatus> finestra;
    if (!finestra)
        finestra = new TFinSimulazioneStatus(StatoSimulazione(), parent);
    finestra->show();
    finestra->raise();
}

} // namespace velkor
