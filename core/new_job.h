// The new-job page (page 4): the proposed job name on top and one row per
// choice below it (work type, tool, material, crop, company, field, and the
// options of the edition's mode), laid out by fixed pixel rules, with "-",
// "+", edit and value touch targets and its own scroll bar.
//
// The page object is built aside and published whole (PaginaNewJob): the
// drawing thread keeps the object it took for its frame, a touch builds the
// changed page and swaps it in. The choices themselves live in the program
// state and the settings, so they are offered again at the next new job;
// the mode options are also written to VELKOR.INI, one key at a time.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/published.h"
#include "core/rettangoli.h"

namespace velkor {

class Impostazioni;
struct ProgramState;

enum class TipoRigaNJ {
    FREE_NOCONTOUR,
    NJ_PANDREL_BLOCCHI,
    NJ_PANDREL_PARCELLE,
    NJ_PROC,
    NJ_TOOL,
    NJ_MATE,
    NJ_CULT,
    NJ_AZIE,
    NJ_CAMP,
    NJ_M2_PASSREFER,
    NJ_NLINES,
    PASS_EXTMODE,
    PP_ABTESTATA,
    PP_DISTFILE,
    PP_DISTPALI,
    PP_QUOTAPALI,
    PP_FILESX,
    PP_FILEDX,
    PP_PALIAV,
    PP_PALIIN,
    PP_NUMCAMPI,
    PP_DISTCAMPI,
};

struct CNJRiga {
    TRect RectRiga, RecTitle, RectMeno, RectPiu, RectEdit, RectVal;
    TipoRigaNJ Tipo = TipoRigaNJ::NJ_PROC;
    std::string Titolo;
    int FontTitSize = 25;
    int FontTxtSize = 18;
    int PiuMeno = 0; // 1 "-" and "+", -1 "+" only, 0 neither
    std::vector<std::string> LstItems;
    int ValoreNum = 0;
    std::string ValoreStr;
    bool ConEdit = false;
};

// What the rows are made from: the edition, the devices that add rows, the
// current choices and the pick lists (each with its leading empty entry).
struct ContestoNewJob {
    int VKModalita = 1;
    bool EasyMode = false;
    bool PandrelAttivo = false;
    // An Industry 4.0 implement decides the contour itself: the contour row
    // shows only when the choice differs from the implement's default.
    bool Industria40Attivo = false;
    bool Industria40FaiContorno = false;
    int VKPiantaPaliTestata = 0;
    int VKPiantaPaliQuotaPali = 0;
    int VKPiantaPaliNumCampi = 0;
    double VKPiantaPaliDistCampi = 0.0;

    std::vector<std::string> Lavori, Materiali, Colture, Aziende, Campi;
    // "tractor tool" of every tool configuration.
    std::vector<std::string> Attrezzi;
};

// What a touch asks for.
struct ToccoNewJob {
    enum class Azione { Nessuna, Meno, Piu, Modifica, Valore, Scorri };
    Azione Cosa = Azione::Nessuna;
    int Riga = -1;
};

// What editing a row opens.
struct EditazioneNJ {
    enum class Tipo { Nessuna, Lista, Intero, Reale, Pandrel };
    Tipo Cosa = Tipo::Nessuna;
    std::string Codice; // the list code (NJ_PROC ...)
    double Min = 0, Max = 0, Small = 0, Medium = 0, Big = 0;
    int Decimali = 0;
    bool Zero = false;
    bool Ricostruisci = false; // the rows change with the value
};

struct CNewJobArea {
    static constexpr int HRiga = 80;
    static constexpr int LargBarra = 64;

    TRect AreaTot, AreaNomeLavoro, RecNome, RecLavoro, AreaSett, AreaScrollBar;
    std::vector<CNJRiga> LstRiga;
    int VisibleItems = 0;
    int PosBarraLavoro = 0;

    // The page inside the drawing panel `pannello`, with the rows of the
    // edition and the current choices (read from `p` and `st`).
    // The name's box in the page's name band (RecLavoro), where the window
    // puts its job-name entry box.
    static TRect RettangoloNome(const TRect& pannello);
    static CNewJobArea Create(const TRect& pannello, const ContestoNewJob& c, const ProgramState& p,
                              const Impostazioni& st, int PosBarraLavoro);

    // A touch at (X, Y): the row and what it asks; a touch on the scroll bar
    // scrolls at once (PosBarraLavoro changes).
    ToccoNewJob Intercept(int X, int Y);
};

// Steps a row's choice (wraps around); false for a row without choices.
bool ModificaValore(CNJRiga& r, bool avanti);
// The materials row: the next entry whose second field starts otherwise;
// false for any other row.
bool CliccaggioValore(CNJRiga& r);
// What editing the row opens.
EditazioneNJ EditazioneValore(const CNJRiga& r);
// A value typed in an editor into the row's text.
void ImpostaValore(CNJRiga& r, double valore);
// Stores the row's value into the program state and, for the mode options,
// one key of VELKOR.INI. True when the page must be built again.
bool Salvataggio(const CNJRiga& r, ProgramState& p, Impostazioni& st);

// The proposed name of the DXF edition: the drawing's name without
// extension, "_", "yymmddhh" of `ora`, "_" and the lowest number from 1 for
// which `esiste` says no job file exists. Empty when the drawing name is.
std::string NomeLavoroDxf(std::string_view fileDisegnato, std::tm ora,
                          const std::function<bool(const std::string&)>& esiste);

// The page as the threads share it.
class PaginaNewJob {
public:
    std::shared_ptr<const CNewJobArea> Pagina() const { return area_.load(); }
    void Pubblica(std::shared_ptr<const CNewJobArea> a) { area_.store(std::move(a)); }
    void Chiudi() { area_.store(nullptr); }

private:
    Published<CNewJobArea> area_;
};

} // namespace velkor
