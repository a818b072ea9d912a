// Boom-section layout texts of a tool and the routines that build,
// normalise, read and change them.
//
// Three texts:
// - the width text LargSezStr: the widths of one side of a symmetric boom
//   from the centre outward, "#"-separated ("1.50#1.50"); prefix "F" for an
//   odd boom with a centre section (then the first width is half the centre
//   section), prefix "T" for a boom of two sections with a single width; a
//   "$" and what follows are ignored. A single width without "#" means no
//   sections. Section codes are "L" or "R" and the index from the centre.
// - the active-section text SezAttiveStr / SezPrimaPass: the codes that are
//   on, "#"-joined, in switching order; "<ALL>", "<LEFT>", "<RIGHT>" stand
//   for the code lists.
// - the treated-strip text TrattStr: "start;end" per run of adjacent active
//   sections, left to right, "#"-joined, metres from the centre line
//   (negative to the left), three decimals, "." as separator.
//
// The routines work on TSezioni, the section part of a tool record, as a
// value; the tool record forms (var tool) copy it out and back. The job's
// live section state is rebuilt aside and published whole (SezioniPubblicate),
// so the drawing thread never sees half-rebuilt texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/attrezzo.h"
#include "core/published.h"

namespace velkor {

// The section part of a tool record (TDatiAttrezzo), with its defaults.
struct TSezioni {
    double LargMax = 4.0;
    std::string LargSezStr;
    std::int32_t SezioniMax = 1;
    std::int32_t SezioniMin = 0;
    std::string SezPrimaPass = "<ALL>";
    std::string SezAttiveStr = "<ALL>";
    std::string TrattStr = "-2.00;2.00";
    double LargTotAttiva = 4.0;
    std::vector<TDenti> LargLstDenti;

    static TSezioni Da(const TDatiAttrezzo& tool);
    void CopiaIn(TDatiAttrezzo& tool) const;

    bool operator==(const TSezioni&) const = default;
};

// What the section and rate controller tells about nozzle mode.
struct StatoUgelli {
    bool ThreadAttivo = false;      // the controller's thread runs
    bool ModUgelli = false;         // in nozzle mode
    std::int32_t NumeroUgelli = 0;  // of the implement's controller settings
    double DistanzaUgelli = 0.0;    // m
    std::int32_t UgelliPerNodo = 1; // DosTipoNodo: 1, 2 or 4

    bool ModalitaUgelli() const { return ThreadAttivo && ModUgelli; }
};

// ---- width texts

// LargSezStr contains "#" or "T".
bool ToolWithSection(const TSezioni& tool);
bool ToolWithSection(const TDatiAttrezzo& tool);
// 0 without sections, 1 with "F" (odd, centre section), else 2.
int ToolTypeSection(const TSezioni& tool);
int ToolTypeSection(const TDatiAttrezzo& tool);
// Kind of a width text: "T" → 2; no "#" → 0; "F" → 1; else 2.
int ToolTypeSection_Str(std::string_view testo);
// Total sections of a width text: "T" → 2; no "#" → 0; else, on the part
// before "$", with k the number of "#": 2k+1 with "F", else 2k+2.
int ToolNumSection_Str(std::string_view testo);
// The width at a 1-based "#"-position of the part before "$", with "F" and
// "T" removed and blanks trimmed; 0 when it is not a number.
double ToolDimSection(std::string_view testo, int posizione);
// Width text of a boom of `sezioni` equal sections of `larghezza` m ("%.2f").
std::string SectionsToString(int sezioni, double larghezza);

// Total sections of the current implement: NumeroUgelli × nozzles per node
// in nozzle mode, else the implement's Sections.
int NumeroSezioniTotali(const StatoUgelli& ugelli, std::int32_t Sections);
// LargMax and LargSezStr of a (job's) tool from the nozzle layout in nozzle
// mode, else from the current implement (unchanged when there is none).
void ToolExtensionPre(TSezioni& tool, const StatoUgelli& ugelli, const TDatiAttrezzo* corrente);
void ToolExtensionPre(TDatiAttrezzo& tool, const StatoUgelli& ugelli, const TDatiAttrezzo* corrente);

// Normalises LargSezStr, SezioniMax, LargMax and the placeholders of
// SezAttiveStr.
void ToolExtensionCheck(TSezioni& tool);
void ToolExtensionCheck(TDatiAttrezzo& tool);
// ToolExtensionCheck, then rebuilds TrattStr, LargTotAttiva and the strips
// LargLstDenti from SezAttiveStr.
void ToolExtensionCalc(TSezioni& tool);
void ToolExtensionCalc(TDatiAttrezzo& tool);

// ---- active-section texts

std::string ToolLargStrAttivaAllSez(int sezioniPerLato, bool dispari);
std::string ToolLargStrDisattivaAllSez();
std::string ToolLargStrAttivaSezL(int sezioniPerLato, bool dispari);
std::string ToolLargStrAttivaSezR(int sezioniPerLato, bool dispari);
// The code switched off (whole tokens, case-sensitive); on an odd boom "L0"
// and "R0" go together.
std::string ToolLargDisattivaSez(std::string_view attive, std::string_view codice, bool dispari);
// The code switched on, appended at the end (so the order of the tokens is
// the order of switching); on an odd boom "R0" means "L0".
std::string ToolLargAttivaSez(std::string_view attive, std::string_view codice, bool dispari);
// Separators tidied: "##" runs shortened (two passes of at most ten
// replacements each), one leading and one trailing "#" dropped.
std::string ToolLargCheckSez(std::string_view testo);

// ---- treated-strip texts

// Number of strips: 1 when the width text is empty, 0 when the strip text
// is empty, else the number of "#" plus 1.
int ToolLargDentiNum(std::string_view tratt, std::string_view larghezze);
// Strip n (1-based): start and end of its "start;end" pair, both 0 when the
// strip text is empty or a field is not a number. Always true.
bool ToolLarg1Dente(std::string_view tratt, std::string_view larghezze, int n, double& inizio, double& fine);

// Section edges across the boom ("%.3f"), for the disease strips: from
// −LargMax/2 through the widths to +LargMax/2.
std::vector<std::string> SezioniListaLarghezze(double LargMax, std::string_view LargSezStr);

// ---- the job's live section state

class SezioniPubblicate {
public:
    SezioniPubblicate();
    SezioniPubblicate(const SezioniPubblicate&) = delete;
    SezioniPubblicate& operator=(const SezioniPubblicate&) = delete;

    // The state published last; keep it for the cycle or the frame.
    std::shared_ptr<const TSezioni> Leggi() const { return stato_.load(); }
    void Pubblica(TSezioni nuove);
    // Copy, change and publish under the writers' lock, so two writers never
    // lose each other's change. The state published.
    std::shared_ptr<const TSezioni> Modifica(const std::function<void(TSezioni&)>& modifica);

private:
    std::mutex writers_;
    Published<TSezioni> stato_;
};

// The open job's section state: published from the job's tool copy when a
// job is opened or its tool is set up, changed by the section switching.
SezioniPubblicate& sezioniLavoro();

} // namespace velkor
