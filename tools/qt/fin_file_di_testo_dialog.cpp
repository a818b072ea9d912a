/*
 * Shows one pick list as plain text in a modal window and writes it back on request. The
 * constructor turns the rows read for the list's code and folder into one newline-joined text.
 * Salva() splits that text into rows again and writes them under the same code and folder. The
 * save button closes the window when the write succeeds; after a failure the text stays on screen
 * for another attempt.
 */
#include "tools/qt/fin_file_di_testo_dialog.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "core/log_errori.h"
#include "core/traduzioni.h"
#include "tools/file_di_testo.h"

namespace velkor {

TFinFileDiTesto::TFinFileDiTesto(std::string codice, std::filesystem::path dirDrv, std::function<void()> tastiera,
                                 QWidget* parent)
    : QDialog(parent), Codice(std::move(codice)), dirDrv_(std::move(dirDrv)), tastiera_(std::move(tastiera))
{
    setModal(true);
    // CustomizeWindowHint with just the title hint drops the default title-bar buttons, so the two
    // buttons below are the visible ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(624, 396);
    setStyleSheet(QStringLiteral("background-color: #C0C0C0"));
    MFileDiTesto = new QPlainTextEdit(this);
    MFileDiTesto->setObjectName(QStringLiteral("MFileDiTesto"));
    MFileDiTesto->setFixedHeight(316);
    QFont f = MFileDiTesto->font();
    f.setPixelSize(32);
    f.setBold(true);
    MFileDiTesto->setFont(f);
    MFileDiTesto->setLineWrapMode(QPlainTextEdit::NoWrap);
    MFileDiTesto->setStyleSheet(QStringLiteral("background-color: white"));
    MFileDiTesto->installEventFilter(this);
    auto* annulla = new QPushButton(QStringLiteral("\u2716"), this);
    auto* salva = new QPushButton(QStringLiteral("\u2714"), this);
    annulla->setObjectName(QStringLiteral("ImgAnnulla"));
    salva->setObjectName(QStringLiteral("ImgSalva"));
    for (QPushButton* b : {annulla, salva})
        b->setFixedSize(80, 64);
    auto* sotto = new QHBoxLayout;
    sotto->addWidget(annulla);
    sotto->addStretch();
    sotto->addWidget(salva);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(MFileDiTesto);
    layout->addLayout(sotto);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(salva, &QPushButton::clicked, this, [this] {
        if (Salva())
            accept();
    });

    QStringList righe;
    for (const std::string& r : RigheFileDiTesto(Codice, dirDrv_, ListePick()))
        righe << QString::fromStdString(r);
    MFileDiTesto->setPlainText(righe.join(QLatin1Char('\n')));
    // The keyboard callback may be empty, and calling an empty std::function throws, hence the
    // test.
    if (tastiera_)
        tastiera_();
}

bool TFinFileDiTesto::Salva()
{
    std::vector<std::string> righe;
    const QString testo = MFileDiTesto->toPlainText();
    // Splitting an empty string would give one empty row, so an empty editor is handled apart and
    // saves no rows. A trailing newline does count: "a\nb\n" gives "a", "b" and "".
    if (!testo.isEmpty())
        for (const QString& r : testo.split(QLatin1Char('\n')))
            righe.push_back(r.toStdString());
    std::string errore;
    if (!SalvaFileDiTesto(Codice, dirDrv_, ListePick(), righe, &errore)) {
        VKSalvaLOGErrori("The list " + Codice + " could not be written: " + errore);
        return false;
    }
    return true;
}

bool TFinFileDiTesto::eventFilter(QObject* o, QEvent* e)
{
    if (o == MFileDiTesto && e->type() == QEvent::MouseButtonPress && tastiera_)
        tastiera_();
    return QDialog::eventFilter(o, e);
}

void F_FileDiTesto(const std::string& codice, const std::filesystem::path& dirDrv, std::function<void()> tastiera,
                   QWidget* parent)
{
    if (codice.empty())
        return;
    // The dialog lives on the stack: exec() blocks until it closes, and it is destroyed on return.
    TFinFileDiTesto f(codice, dirDrv, std::move(tastiera), parent);
    f.exec();
}

} // namespace velkor
