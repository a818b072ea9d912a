// The job: what the operator does on one field. The guidance reference
// (points A and B, a centre, contours), the passes, the recorded track, the
// curves between passes, the tool used, counters and the data of the
// implement devices.
//
// The job owns everything it refers to, by value: copying a pass copies its
// points and lists. The recorded track is the exception: it is an
// append-only chunked list, so the computation thread can add a point while
// the drawing thread walks the track (see core/chunked_list.h). Who may do
// what with a job shared between threads is told in core/job_lock.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/attrezzo.h"
#include "core/chunked_list.h"
#include "core/interned_text.h"
#include "core/strumento.h"

namespace velkor {

// One point: of the track, of a pass or of a contour.
class TPunti {
public:
    double Est = 0.0;
    double Nord = 0.0;
    double Quota = 0.0;
    double Dir = 0.0;
    double Velocita = 0.0;
    InternedText LargAttStr; // treated strips of the tool at this point
    InternedText Nota;       // "PASS_START" ...
    std::string Ora;
    InternedText Data;
    std::uint8_t Sat = 0;
    float Dop = 0.0f;
    std::int32_t Fila = 0; // pass number
    std::int32_t Fase = 0; // job phase
    std::int32_t RunningColor = 0x00FF00;
    std::int32_t FinalColor = 0x008000;
    double Lat = 0.0;
    double Lon = 0.0;

    void CopiaDa(const TPunti& Orig) { *this = Orig; }
    // Clears the point as a new one, except that Fase becomes -1 and
    // LargAttStr stays.
    void Azzera();

    bool operator==(const TPunti&) const = default;
};

// One covered stretch of a section along a pass.
class TProgPassSez {
public:
    TProgPassSez() = default;
    TProgPassSez(double PrgIn, double PrgFi, double epi, double npi, double epf, double npf);

    double ProgIniz = 0.0; // progressive distance along the pass
    double ProgFine = 0.0;
    TPunti PIniz;
    TPunti PFine;

    void CopiaDa(const TProgPassSez& El);

    bool operator==(const TProgPassSez&) const = default;
};

// Coverage of one boom section along a pass.
class TPassataSez {
public:
    std::string CodSez;
    double DstAssMin = 0.0; // distances of the section from the pass axis
    double DstAssMax = 0.0;
    double DstAssMed = 0.0;
    std::vector<TProgPassSez> LProgSez;
    bool Dentro = false;

    // Copies CodSez and the distances and appends copies of El's stretches;
    // Dentro is not copied.
    void CopiaDa(const TPassataSez& El);

    bool operator==(const TPassataSez&) const = default;
};

// One pass or row.
class TFile {
public:
    std::int32_t Num = 0; // pass number
    TPunti PT1;           // the two points of the pass line
    TPunti PT2;
    TPunti First; // where work on the pass began and ended
    TPunti Last;
    double DistSx = 0.0;
    double DistDx = 0.0;
    std::uint8_t Fatta = 0; // 1 done
    std::int32_t Pezzo = 0;
    std::vector<TPunti> LPtPrg;        // projected points of a curved pass
    std::vector<TPassataSez> LInfoSez; // section coverage
    std::uint8_t Classe = 0;
    std::int32_t Tmp = 0;

    // Copies Num, the four points, DistSx, DistDx, Fatta, Classe and Pezzo,
    // and appends copies of El's section records and projected points to
    // this pass's lists (not emptied first). Tmp is not copied.
    void CopiaDa(const TFile& El);
    // Appends a copy of every section record of LstPS.
    void CopiaLInfoSezDa(const std::vector<TPassataSez>& LstPS);
    // Distance from PT1 to the job's centre: the radius of a circle pass.
    double CalcolaRaggio(const TPunti& Centro) const;

    bool operator==(const TFile&) const = default;
};

// A curve between two passes.
class CCurva {
public:
    CCurva() = default;
    // Takes over the point list.
    CCurva(std::int32_t P1, std::int32_t P2, std::vector<TPunti> LPt);

    std::int32_t Pass1 = 0;
    std::int32_t Pass2 = 0;
    bool Fatta = false;
    bool Agganciata = false;
    bool Disegna = false;
    std::vector<TPunti> LPtCurva;

    // Releases the points, keeps the (empty) list.
    void Svuota() { LPtCurva.clear(); }

    bool operator==(const CCurva&) const = default;
};

// A planned pile of the pile-row modes.
struct EntPPali {
    std::int32_t Numero = 0;
    std::int32_t Fila = 0;
    std::int32_t Palo = 0;
    double Est = 0.0;
    double Nord = 0.0;
    double Quota = 0.0;
    double Raggio = 0.0;
    double DistAP = 0.0;
    std::string Testo;

    bool operator==(const EntPPali&) const = default;
};

// What a new job takes from the program when it is created.
struct TWorkInizio {
    std::string Oggi;       // "yyyymmdd"
    std::string VKBuild;    // current build
    std::string TitoloFinP; // program title
    std::string LangCode;   // current language
};

using TListaPunti = ChunkedList<TPunti>;

class TWork {
public:
    explicit TWork(const TWorkInizio& inizio = {});
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

    std::string Nome;
    std::string Ver_BuildCrea = "1";
    std::string Ver_BuildSave;
    std::string Ver_PrgName;
    std::string Ver_LangCode;
    std::string Descrizione;
    std::string Cliente;
    std::string Campo;
    std::string Operatore;
    std::string TipoLav;
    std::string TipoMat;
    std::string Coltura;
    std::string DataIniz;
    std::string FileDXFImportato;
    std::string FileDXFDisegnato;
    double EstCentroCampo = 0.0;
    double NordCentroCampo = 0.0;
    double LatCentroCampo = 0.0;
    double LonCentroCampo = 0.0;
    double RaggioCampo = 0.0;
    double Perimetro = 0.0;
    double Area = 0.0;
    // The counters the track recording keeps (worked area and distance, the
    // partial perimeter of a border being recorded) and the tick of the last
    // recorded point are written while the job lock is held only shared,
    // beside the append of the point, so they are atomics.
    std::atomic<double> AreaFatta{0.0};
    std::atomic<double> DistFatta{0.0};
    double LitriTot = 0.0;
    double LitriFatti = 0.0;
    std::atomic<double> TmpPerimParz{0.0};
    double TmpAreaParz = 0.0;
    std::int32_t Modalita = 0;
    std::int32_t SubModalita = 0;
    std::int32_t Fase = 0;
    std::int32_t SubFase = 0;
    std::int32_t FilaCorr = 0;
    std::int32_t FilaUltimaFinita = 0;
    std::int32_t FileFatte = 0;
    std::int32_t PaliFatti = 0;
    std::int32_t SecTotali = 0;
    platform::Tick TickStart = 0;
    std::string NotaDefaultPuntiSalvati;
    std::int32_t PassRifM2 = 1;
    std::int32_t NLast = 2;
    bool FreeSenzaCont = false;
    bool PermessoAggancio = false;
    double SumOffSetSx = 0.0;
    double SumOffSetDx = 0.0;
    TPunti ModPtA;
    TPunti ModPtB;
    TPunti Centro;
    double RilMinX = 0.0;
    double RilMinY = 0.0;
    double RilMaxX = 0.0;
    double RilMaxY = 0.0;
    double PausaX = 0.0;
    double PausaY = 0.0;
    double PausaDir = 0.0;
    double PausaLastX = 0.0;
    double PausaLastY = 0.0;
    std::int32_t PausaLastTC = 0;
    double Rif1E = 0.0;
    double Rif1N = 0.0;
    double Rif2E = 0.0;
    double Rif2N = 0.0;
    std::int32_t NAttrezzo = 0;
    // 0 not hooked, 1..99 a hook attempt or a headland-curve hook, 100 hooked.
    std::int32_t Agganciato = 0;
    bool LastAggancio = false;
    std::int32_t StatoAggancio = 0;
    std::int32_t PInizFila = 0;
    bool IsWorking = false;
    bool InPausa = false;
    TListaPunti LPunti;                   // the recorded track
    std::vector<TFile> LPassateCont;      // ring records of the contour modes
    std::vector<TPunti> LContInt;         // inner contour
    std::vector<TPunti> LContEst;         // outer contour
    std::vector<TFile> LFile;             // the passes or rows
    bool IsInternoCont = false;
    bool IsInternoContPrec = false;
    bool IsLargIniz = true;
    TDatiAttrezzo Campitor; // the job's own copy of the tool configuration
    std::int32_t Ripreso = 0;
    TBaseInfo BaseRTK;
    std::atomic<platform::Tick> LastPtSaved_Time{0};
    double OffSetVal = 0.0;
    double OffSetDist = 0.0;
    double OffsetStartE = 0.0;
    double OffSetStartN = 0.0;
    double OffsetProiE = 0.0;
    double OffsetProiN = 0.0;
    double OffSetDirTratt = 0.0;
    bool OffSetBlock = false;
    std::int32_t OffSetPass = 0;
    std::vector<CCurva> Curve;
    std::vector<CCurva> CurveFile;
    std::vector<CCurva> CurvaSgan;
    std::string ExtraInclin;
    std::string ExtraVolt;
    std::string ExtraPress;
    std::string ExtraPross;
    std::string ExtraUltras;
    std::string ExtraInclMtr;
    std::string ExtraLitri;
    std::string ExtraLivello;
    std::string ExtraSezione;
    std::string ExtraTemps;
    std::string ExtraGasolio;
    std::string ExtraCont;
    std::string ExtraKili;
    std::string ExtraBalle;
    std::string ExtraPiante;
    std::vector<EntPPali> LstPPali;
    std::array<std::array<double, 2>, 4> Punti_ABPPali{}; // four corners (E, N)
    // The stretch under the vehicle (mode 7) is set by the drawing thread
    // while it holds the job only shared: under a shared hold, other threads
    // read these two through TracciamentoDXF() and NomeTracciamentoDXF(), and
    // the drawing thread writes them through ImpostaTracciamentoDXF(). Under
    // the exclusive hold they are plain fields.
    std::int32_t DXFTracciamento = 0;
    std::int32_t DXFStrade = 0;
    std::string DXFNomeTracc;
    std::vector<std::string> DXFDrawList;
    std::vector<std::string> DXFLineList;
    std::vector<std::string> DXFVertexPolylineList;
    std::vector<std::string> DXFPointList;
    std::vector<std::string> DXFTextList;
    std::vector<std::string> DXFTraccList;
    std::vector<std::string> DXFFailedList;

    // Returns the job to an empty state, keeping its name and version texts,
    // its mode, offsets, reference points, tool copy and base. Job lock
    // exclusive.
    void Empty();
    // Adds a copy of `Pass` with its done flag set to `Fatta`, at the end
    // when `Appendi`, else at the front.
    void AggiungiFilaDa(const TFile& Pass, std::uint8_t Fatta, bool Appendi);
    // At least one pass, and every pass done.
    bool SonoTutteFileFatte() const;
    // Releases the curves; Curve stays as an empty list.
    void CurvesClear();
};

// The DXF stretch fields of a job held shared while the drawing thread may
// set them (see TWork::DXFTracciamento).
std::int32_t TracciamentoDXF(const TWork& w);
std::string NomeTracciamentoDXF(const TWork& w);
// The drawing thread's write: the name is replaced only when it changes.
void ImpostaTracciamentoDXF(TWork& w, std::int32_t stato, const std::string& nome);

} // namespace velkor
