/*
 * Holds the logic of the section box window and of the disease window. The first wires the shared
 * port and address chooser to the tool's section controller fields and shows rows by box kind. The
 * second lays out one cell per section and edits a private copy of names and colours, which
 * reaches the tool's record only through Salva.
 */
#include "tools/fin_gest_sezioni.h"

#include <algorithm>
#include <cmath>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/text_list.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"
#include "positioning/liste_porte.h"

namespace velkor {

namespace {

constexpr std::string_view kFileMalattie = "MALADIES.INF";
constexpr int kRigheMassime = 4;
constexpr int kColonnePerPagina = 4;

} // namespace

void Trad_LoadGestSezioni(Traduzioni& t)
{
    t.Trad_AddVoice("StrSectionsBox", "Sections Box");
    t.Trad_AddVoice("StrPort", "Port");
    t.Trad_AddVoice("StrIPAddress", "IP Address");
    t.Trad_AddVoice("StrMaladyManager", "Malady Manager");
    t.Trad_AddVoice("StrCancel", "Cancel");
}

namespace {

DipendenzeSceltaPorta sceltaDelBox(const DipendenzeFinSezioni& d)
{
    // The chooser works on the same three record fields as PorteDosaggio, but RiavviaSeAnnullato
    // keeps its default here.
    DipendenzeSceltaPorta c;
    c.Attrezzo = d.Attrezzo;
    c.Campi = [](TDatiAttrezzo& t) {
        return CampiPorta{&t.GestioneSezioniDev.Porta, &t.GestioneSezioniDev.Indir, &t.GestioneSezioniDev.BaudRate};
    };
    c.Ferma = d.Ferma;
    c.Avvia = d.Avvia;
    c.Colore = d.Colore;
    c.ListaSeriali = d.ListaSeriali;
    return c;
}

} // namespace

// The chooser is built from d_ because d has already been moved from. For this d_ has to be
// declared before scelta_ in the class.
TFinGestSezioni::TFinGestSezioni(DipendenzeFinSezioni d) : d_(std::move(d)), scelta_(sceltaDelBox(d_)) {}

TipiSezioni TFinGestSezioni::tipi() const { return d_.Tipi ? d_.Tipi() : TipiSezioni{}; }

bool TFinGestSezioni::RigaPorta() const { return tipi().ModSerial(); }
bool TFinGestSezioni::RigaIndirizzo() const { return tipi().ModEthernet(); }
bool TFinGestSezioni::RigaMalattie() const { return tipi().Ha(TipoSezioni::PointsMarker); }

void TFinGestSezioni::Mostra() { scelta_.Riempi(true); }

// ---- the disease window

GrigliaMalattie CalcolaGrigliaMalattie(int sezioni, int altezzaCella)
{
    GrigliaMalattie g;
    // The small subtraction keeps exact squares from gaining a row: 9 gives 2.9999999, cut to 2,
    // plus 1 is 3, while 10 gives 4. For 0 sections the result is still 1, so the divisions by the
    // row count stay valid.
    const int n = std::clamp(sezioni, 0, TGestioneSezioniDev::kNumMalattie);
    // ceil(sqrt(n)) as the old code worked it out, at most four rows.
    g.Righe = std::min(static_cast<int>(std::sqrt(static_cast<double>(n)) - 1e-7) + 1, kRigheMassime);
    for (int i = 1; i <= n; ++i) {
        CellaMalattia c;
        c.Sezione = i;
        // Cells fill downwards first. With 5 sections there are 3 rows, so section 4 opens the
        // second column at row 0.
        c.Riga = (i - 1) % g.Righe;
        c.Colonna = (i - 1) / g.Righe;
        c.Left = (TFinSettaggiMalattie::kLarghezzaCella + TFinSettaggiMalattie::kSpaziatura) * c.Colonna +
                 TFinSettaggiMalattie::kMargine;
        c.Top = (altezzaCella + TFinSettaggiMalattie::kSpaziatura) * c.Riga + TFinSettaggiMalattie::kMargine;
        g.Celle.push_back(c);
    }
    g.Colonne = n > 0 ? (n - 1) / g.Righe + 1 : 0;
    // A grid of 4 by 4 still counts as fitting; a fifth column makes this false, and
    // LarghezzaPannello then works in whole pages.
    g.Sta = g.Colonne <= g.Righe;
    return g;
}

int GrigliaMalattie::LarghezzaPannello(int larghezzaClient) const
{
    if (Celle.empty())
        return larghezzaClient;
    const CellaMalattia& ultima = Celle.back();
    if (Sta)
        return ultima.Left + TFinSettaggiMalattie::kLarghezzaCella + TFinSettaggiMalattie::kMargine;
    // The width is rounded up to pages of four columns. A last column index of 4 gives 4 / 4 + 1,
    // so the panel is two client widths wide.
    return larghezzaClient * (ultima.Colonna / kColonnePerPagina + 1);
}

int GrigliaMalattie::AltezzaPannello(int altezzaCella) const
{
    if (Celle.empty())
        return 2 * TFinSettaggiMalattie::kMargine;
    // Three rows take three cell heights, two gaps between them and a margin at each end.
    return (altezzaCella + TFinSettaggiMalattie::kSpaziatura) * (Righe - 1) + TFinSettaggiMalattie::kMargine +
           altezzaCella + TFinSettaggiMalattie::kMargine;
}

TFinSettaggiMalattie::TFinSettaggiMalattie(TAttrezzo& attrezzo, std::filesystem::path dirDrv, int sezioni)
    : attrezzo_(attrezzo)
{
    // The list opens with an empty name, ahead of those from the file. If the file is not found or
    // cannot be read, that entry is the only one.
    nomi_.push_back({});
    if (const auto file = platform::findFileIgnoringCase(dirDrv, std::string(kFileMalattie)))
        if (const auto righe = readTextList(*file))
            nomi_.insert(nomi_.end(), righe->begin(), righe->end());
    const int n = std::clamp(sezioni, 0, TGestioneSezioniDev::kNumMalattie);
    // Names and colours are copied out of the record, so the setters change only the copy. Without
    // a current record the entries get an empty name and the default colour.
    const auto t = attrezzo_.Corrente();
    for (int i = 0; i < n; ++i) {
        if (t)
            voci_.emplace_back(t->GestioneSezioniDev.Malattie[static_cast<std::size_t>(i)].Nome,
                               t->GestioneSezioniDev.Malattie[static_cast<std::size_t>(i)].Colore);
        else
            voci_.emplace_back(std::string(), RMalattie{}.Colore);
    }
}

std::string TFinSettaggiMalattie::Nome(int n) const
{
    // Sections count from 1. A number out of range gives an empty name here, the default colour in
    // Colore, and no change in the setters.
    return n >= 1 && n <= Sezioni() ? voci_[static_cast<std::size_t>(n - 1)].first : std::string();
}

std::int32_t TFinSettaggiMalattie::Colore(int n) const
{
    return n >= 1 && n <= Sezioni() ? voci_[static_cast<std::size_t>(n - 1)].second : RMalattie{}.Colore;
}

void TFinSettaggiMalattie::ImpostaNome(int n, std::string nome)
{
    if (n >= 1 && n <= Sezioni())
        voci_[static_cast<std::size_t>(n - 1)].first = std::move(nome);
}

void TFinSettaggiMalattie::ImpostaColore(int n, std::int32_t colore)
{
    if (n >= 1 && n <= Sezioni())
        voci_[static_cast<std::size_t>(n - 1)].second = colore;
}

void TFinSettaggiMalattie::Salva()
{
    // The constructor limits the entries to kNumMalattie, so the index stays inside the array.
    // Record entries beyond the sections shown keep their old values.
    attrezzo_.ModificaCorrente([this](TDatiAttrezzo& a) {
        for (std::size_t i = 0; i < voci_.size(); ++i) {
            a.GestioneSezioniDev.Malattie[i].Nome = voci_[i].first;
            a.GestioneSezioniDev.Malattie[i].Colore = voci_[i].second;
        }
    });
}

} // namespace velkor
