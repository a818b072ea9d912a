/*
 * Lets the user walk the mounted volumes and pick one folder in a modal dialog. A drive choice and
 * a tap on a list row both go through MostraCartella, which checks and lists a folder before it
 * replaces the current one, cartella_, and redraws the list, the path label and the drive box.
 * Saving copies cartella_ into the result with a closing slash, and cancelling leaves the result
 * empty. F_DxfDirectory runs the dialog and hands back that result once it has closed.
 */
#include "app/fin_dxf_directory.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "core/qt/aspetto_qt.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuCartellaDxf = "..";

QFont fontDxfDirectory(QWidget* w, int px)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

} // namespace

TFinDxfDirectory::TFinDxfDirectory(const fs::path& iniziale, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setFixedSize(600, 600);
    setStyleSheet(QStringLiteral("background-color: #C0C0C0"));

    CbDrive = new QComboBox(this);
    CbDrive->setObjectName(QStringLiteral("CbDrive"));
    CbDrive->setFont(fontDxfDirectory(CbDrive, 40));
    CbDrive->setStyleSheet(QStringLiteral("QComboBox { color: lime; background-color: #808080 }"));
    // The rows hold the root paths themselves, because the drive slot and MostraCartella both read
    // them back as paths. Volumes that are not ready are left out.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            CbDrive->addItem(v.rootPath());
    auto* BtDrive = new QPushButton(QStringLiteral("\u25BE"), this);
    BtDrive->setObjectName(QStringLiteral("BtDrive"));
    BtDrive->setFixedSize(48, 48);

    LblCartella = new QLabel(this);
    LblCartella->setObjectName(QStringLiteral("LblCartella"));
    LblCartella->setFont(fontDxfDirectory(LblCartella, 20));

    DlbDXF = new QListWidget(this);
    DlbDXF->setObjectName(QStringLiteral("DlbDXF"));
    DlbDXF->setFont(fontDxfDirectory(DlbDXF, 40));
    DlbDXF->setStyleSheet(QStringLiteral("QListWidget { background-color: #808080; color: yellow }"
                                         " QListWidget::item { height: 46px }"
                                         " QScrollBar:vertical { width: 50px; }"));
    DlbDXF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DlbDXF->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    auto* su = new QPushButton(QStringLiteral("\u25B2"), this);
    auto* giu = new QPushButton(QStringLiteral("\u25BC"), this);
    su->setObjectName(QStringLiteral("BtBarra_Up"));
    giu->setObjectName(QStringLiteral("BtBarra_Down"));
    for (QPushButton* b : {su, giu})
        b->setFixedSize(50, 50);

    auto* ImgAnnulla = new QPushButton(QStringLiteral("\u2716"), this);
    auto* ImgSalva = new QPushButton(QStringLiteral("\u2714"), this);
    ImgAnnulla->setObjectName(QStringLiteral("ImgAnnulla"));
    ImgSalva->setObjectName(QStringLiteral("ImgSalva"));
    for (QPushButton* b : {ImgAnnulla, ImgSalva})
        b->setFixedSize(80, 80);

    auto* PnlDrive = new QHBoxLayout;
    PnlDrive->addWidget(CbDrive, 1);
    PnlDrive->addWidget(BtDrive);
    auto* PnlBarra = new QVBoxLayout;
    PnlBarra->addWidget(su);
    PnlBarra->addStretch();
    PnlBarra->addWidget(giu);
    auto* centro = new QHBoxLayout;
    centro->addWidget(DlbDXF, 1);
    centro->addLayout(PnlBarra);
    auto* sotto = new QHBoxLayout;
    sotto->addWidget(ImgAnnulla);
    sotto->addStretch();
    sotto->addWidget(ImgSalva);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(PnlDrive);
    layout->addWidget(LblCartella);
    layout->addLayout(centro, 1);
    layout->addLayout(sotto);

    connect(BtDrive, &QPushButton::clicked, CbDrive, &QComboBox::showPopup);
    connect(CbDrive, &QComboBox::activated, this,
            [this](int i) { MostraCartella(fs::path(testoStd(CbDrive->itemText(i)))); });
    connect(su, &QPushButton::clicked, this,
            [this] { DlbDXF->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); });
    connect(giu, &QPushButton::clicked, this,
            [this] { DlbDXF->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    connect(DlbDXF, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
        // MostraCartella clears the list, which deletes the clicked item, so the name is copied
        // out of it first.
        const std::string nome = testoStd(i->text());
        MostraCartella(nome == kSuCartellaDxf ? cartella_.parent_path() : cartella_ / nome);
    });
    connect(ImgAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(ImgSalva, &QPushButton::clicked, this, [this] {
        // The slash is added where it is lacking: "/dati/dxf" becomes "/dati/dxf/", while the root
        // "/" stays as it is.
        std::string s = cartella_.string();
        if (s.empty() || s.back() != '/')
            s += '/';
        risultato_ = fs::path(s);
        accept();
    });

    // A rejected start folder falls back to the first drive row, so this must come after the drive
    // list is filled and the widgets MostraCartella writes to exist.
    if (!MostraCartella(iniziale) && CbDrive->count() > 0)
        MostraCartella(fs::path(testoStd(CbDrive->itemText(0))));
}

bool TFinDxfDirectory::MostraCartella(const fs::path& cartella)
{
    std::error_code ec;
    if (cartella.empty() || !fs::is_directory(cartella, ec))
        return false;
    // Links and ".." are resolved here, so the parent_path taken later for the upward step is that
    // of the real folder. If resolving fails, the path is tidied as text.
    fs::path c = fs::weakly_canonical(cartella, ec);
    if (ec)
        c = cartella.lexically_normal();
    // Names are gathered aside first, so an error part way through leaves cartella_ and the
    // visible list as they were.
    std::vector<std::string> nomi;
    for (fs::directory_iterator it(c, fs::directory_options::skip_permission_denied, ec), fine; !ec && it != fine;
         it.increment(ec)) {
        // A separate error code keeps one entry that cannot be examined from ending the loop,
        // which stops on ec.
        std::error_code e2;
        const std::string n = it->path().filename().string();
        // Names starting with a dot are skipped, so no folder row can be mistaken for the upward
        // one.
        if (!n.empty() && n.front() != '.' && it->is_directory(e2))
            nomi.push_back(n);
    }
    if (ec)
        return false; // a folder that cannot be listed is not shown
    std::sort(nomi.begin(), nomi.end());
    cartella_ = c;
    DlbDXF->clear();
    // The root has no relative part and gets no upward row.
    if (c.has_relative_path())
        DlbDXF->addItem(QString::fromLatin1(kSuCartellaDxf));
    for (const std::string& n : nomi)
        DlbDXF->addItem(testoQt(n));
    LblCartella->setText(testoQt(c.string()));
    // The drive list follows: the mount point holding the folder.
    int migliore = -1;
    // Several roots can be a prefix of the path, and the longest wins: for "/media/usb/dxf", "/"
    // counts 1 and "/media/usb" counts 10, so the second is selected.
    std::size_t lunghezza = 0;
    for (int i = 0; i < CbDrive->count(); ++i) {
        const std::string r = testoStd(CbDrive->itemText(i));
        const std::string s = c.string();
        if (s.compare(0, r.size(), r) == 0 && r.size() >= lunghezza) {
            migliore = i;
            lunghezza = r.size();
        }
    }
    // Setting the index from code does not emit activated, so MostraCartella is not entered again.
    if (migliore >= 0)
        CbDrive->setCurrentIndex(migliore);
    return true;
}

std::optional<fs::path> F_DxfDirectory(const fs::path& iniziale)
{
    TFinDxfDirectory f(iniziale);
    f.exec();
    return f.Risultato();
}

} // namespace velkor
