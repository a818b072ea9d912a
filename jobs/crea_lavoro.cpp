#include "jobs/crea_lavoro.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "core/attrezzo.h"
#include "core/bottoni.h"
#include "core/data_ora.h"
#include "core/funzioni_grafiche.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/lavoro.h"
#include "core/lavoro_corrente.h"
#include "core/lingue.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/stringhe.h"
#include "core/suoni.h"
#include "core/text_format.h"
#include "core/titolo_tastiera.h"
#include "core/traduzioni.h"
#include "core/valori_derivati.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "platform/file_system.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEstensioneLavoro = ".VKW";

void suona(const ServiziLavoro& s, int codice)
{
    if (s.Suona)
        s.Suona(codice);
    else
        VKSuona(codice);
}

std::string oggi(const ServiziLavoro& s)
{
    if (s.Oggi)
        return s.Oggi();
    const CivilDate d = localToday();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

// A control character as the message shows it ("\x09"): printed as it is it
// would be invisible or break the line.
std::string mostraCarattere(unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
    return buf;
}

// The first refused character of the name, as shown in the message; empty
// when there is none.
std::string primoCarattereVietato(std::string_view name)
{
    for (std::string_view c : kCaratteriVietatiLavoro)
        if (name.find(c) != std::string_view::npos)
            return std::string(c);
    for (std::string_view c : kCaratteriVietatiWindows)
        if (name.find(c) != std::string_view::npos)
            return std::string(c);
    for (char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 32 || u == 127)
            return mostraCarattere(u);
    }
    return {};
}

// The job file of a name in the jobs folder, found in any case.
std::optional<fs::path> fileLavoro(const fs::path& DirLavori, const std::string& nome)
{
    if (DirLavori.empty())
        return std::nullopt;
    return platform::findFileIgnoringCase(DirLavori, nome + std::string(kEstensioneLavoro));
}

void entra(const ServiziLavoro& s, TWork& w, const ChiamataModalita& c)
{
    if (s.EntraModalita)
        s.EntraModalita(w, c);
}

// Steps shared by creation and resume once the job is in place: every
// section open and forced closed, the section panel type read again, the
// kilometre counter reset.
void sezioniEContatore(ServiziLavoro& s)
{
    if (s.ApriChiudiSezioni)
        s.ApriChiudiSezioni(true);
    if (s.ForzaChiusuraSezioni)
        s.ForzaChiusuraSezioni(true);
    if (!s.Programma.Directory.empty())
        CheckTipoPannelloDistrib(s.Programma.fileImpostazioni(), s.Programma);
}

void azzeraContaKM(ServiziLavoro& s)
{
    if (s.Gnss)
        s.Gnss->Scrivi([](GnssRecords& r) { r.Strumento.StatoGPS.ContaKM = 0.0; });
}

TWorkInizio inizioLavoro(const ServiziLavoro& s, const std::string& data)
{
    TWorkInizio i;
    i.Oggi = data;
    i.VKBuild = s.Programma.VKBuild;
    i.TitoloFinP = s.Programma.TitoloFinP.get();
    i.LangCode = std::string(codiceLingua(s.Settings.Lingua.load()));
    return i;
}

} // namespace

// ---------------------------------------------------------------------------
// Modes

FamigliaModalita FamigliaDi(int modalita)
{
    switch (modalita) {
    case 2:
        return FamigliaModalita::CurvAB;
    case 3:
        return FamigliaModalita::DrittoCont;
    case 4:
        return FamigliaModalita::FreeCont;
    case 6:
    case 8:
        return FamigliaModalita::PiantaPali;
    case 7:
        return FamigliaModalita::Autocad;
    default:
        return FamigliaModalita::PtAB;
    }
}

ChiamataModalita AvvioModalita(int modalita)
{
    const FamigliaModalita f = FamigliaDi(modalita);
    switch (f) {
    case FamigliaModalita::DrittoCont:
    case FamigliaModalita::FreeCont:
        return {f, RoutineModalita::InitPrepara, false};
    default:
        return {f, RoutineModalita::InitFase0, false};
    }
}

std::optional<ChiamataModalita> RipresaModalita(int modalita, int fase)
{
    const FamigliaModalita f = FamigliaDi(modalita);
    using R = RoutineModalita;
    if (f == FamigliaModalita::DrittoCont)
        return std::nullopt;
    if (f == FamigliaModalita::FreeCont) {
        switch (fase) {
        case -1:
            return ChiamataModalita{f, R::InitPrepara, false};
        case 0:
            return ChiamataModalita{f, R::InitFase0, true};
        case 1:
            return ChiamataModalita{f, R::CreaFile, false};
        case 2:
            return ChiamataModalita{f, R::TerminaLavoro, false};
        default:
            return std::nullopt;
        }
    }
    switch (fase) {
    case 0:
        return ChiamataModalita{f, R::InitFase0, false};
    case 1:
        return ChiamataModalita{f, R::IniziaAB, true};
    case 2:
        return ChiamataModalita{f, R::CompletaAB, true};
    case 3:
        return ChiamataModalita{f, R::TerminaLavoro, false};
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Name and folder

bool WorkDirOK(const fs::path& DirLavori)
{
    if (TRIMALL(DirLavori.string()).empty())
        return false;
    std::error_code ec;
    if (!fs::exists(DirLavori, ec))
        fs::create_directories(DirLavori, ec);
    return fs::is_directory(DirLavori, ec);
}

std::string WorkNewCheck(std::string_view name, bool CheckIfExist, const fs::path& DirLavori)
{
    const std::string nome = TRIMALL(name);
    if (nome.empty())
        return TestoOppure("StrInvalidJobName:Empty", "Invalid job name: it is empty");
    if (const std::string c = primoCarattereVietato(nome); !c.empty())
        return formatText(TestoOppure("StrInvalidCharacter:%sin%s", "Invalid character: \"%s\" in \"%s\""),
                          {c, nome});
    if (!WorkDirOK(DirLavori))
        return TestoOppure("StrJobDirNotFound", "Job dir not found");
    if (CheckIfExist && fileLavoro(DirLavori, nome))
        return formatText(TestoOppure("StrJob%sAlreadyExist", "Job %s already exist!"), {nome});
    return {};
}

// ---------------------------------------------------------------------------
// Creation

bool VKCreaNuovoLavoro(ServiziLavoro& s, bool CheckIfExist)
{
    ProgramState& p = s.Programma;
    Impostazioni& st = s.Settings;

    // 1. The open job is saved first, whatever happens next.
    bool aperto = false;
    bool inLavorazione = false;
    if (auto r = s.Lavoro.Leggi()) {
        aperto = true;
        inLavorazione = FaseLavorazioneLavoro(*r);
    }
    if (aperto) {
        if (s.VKSalvaLavoroCorrente)
            s.VKSalvaLavoroCorrente();
        if (inLavorazione && s.VKCopiaLavoroSuBuffer)
            s.VKCopiaLavoroSuBuffer();
    }

    // 2.
    const std::string nome = Upper(TRIMALL(statoShell().NomeLavoro.get()));
    if (nome.empty())
        return false;

    // 3.
    if (const std::string msg = WorkNewCheck(nome, CheckIfExist, p.DirLavori); !msg.empty()) {
        suona(s, 200);
        if (s.ViewPorta)
            s.ViewPorta->BottomMsg(msg, 0, 10);
        return false;
    }

    // 4. A demo replay ends (its thread joined) before its job goes.
    if (s.FermaDemo)
        s.FermaDemo();

    // 5.
    if (s.ViewPorta)
        s.ViewPorta->VKElGr.Empty(true, true, true, true);
    suona(s, 300);
    if (s.ViewPorta)
        VKTogliBarraLed(*s.ViewPorta);
    st.VKImpostaUltimoLavoroUsato(nome);

    // 6. The new job is filled aside: nobody sees it until it is published.
    const std::string data = oggi(s);
    auto w = std::make_shared<TWork>(inizioLavoro(s, data));
    w->Empty();
    w->Ver_BuildCrea = p.VKBuild;
    w->Nome = nome;
    w->DataIniz = data;
    w->Modalita = p.VKModalita;
    w->SubModalita = p.VKSubModalita;
    if (w->Modalita == 2 && st.LastPassRef_ABCurvo.load() == 2)
        w->SubModalita = 12;

    // 7. Pile rows take no tool row, field or customer.
    const bool pali = w->Modalita == 6 || w->Modalita == 8;
    if (!pali) {
        w->TipoLav = p.TipoLav_NewJob.get();
        w->NAttrezzo = p.NAttrezzo_NewJob.load();
        w->TipoMat = p.TipoMat_NewJob.get();
        w->Coltura = p.Coltura_NewJob.get();
        w->Cliente = p.Cliente_NewJob.get();
        w->Campo = p.Campo_NewJob.get();
        if (s.Campi)
            for (const TListaFileCampi& c : s.Campi())
                if (c.Nome == w->Campo) {
                    w->LatCentroCampo = c.Lat;
                    w->LonCentroCampo = c.Lon;
                    w->RaggioCampo = std::fabs(c.Raggio);
                    break;
                }
    }

    // 8. The drawings chosen for this job.
    w->FileDXFImportato = p.FileDXFImportato.get();
    w->FileDXFDisegnato = p.FileDXFDisegnato.get();
    p.FileDXFImportato.set(std::string());
    p.FileDXFDisegnato.set(std::string());

    // 10. The job's own copy of its tool configuration (a row outside the
    // list takes the first configuration).
    if (s.Attrezzo) {
        if (s.Attrezzo->Elemento(w->NAttrezzo) == nullptr)
            w->NAttrezzo = 0;
        if (const auto t = s.Attrezzo->Elemento(w->NAttrezzo)) {
            w->Campitor.CopiaDa(*t);
            s.Attrezzo->ImpostaCorrente(w->NAttrezzo);
        }
    }
    w->Campitor.SezPrimaPass = "<ALL>";
    st.scrivi(&Impostazioni::ListaIndexAttrezzoCorrente, w->NAttrezzo);

    // 11. (first half) The tool copy's sections.
    StatoUgelli ugelli;
    ugelli.ThreadAttivo = s.ModalitaUgelli && s.ModalitaUgelli();
    ugelli.ModUgelli = ugelli.ThreadAttivo;
    ToolExtensionPre(w->Campitor, ugelli, s.Attrezzo ? s.Attrezzo->Corrente().get() : nullptr);
    ToolExtensionCalc(w->Campitor);

    // 5. (the old job goes) and 9.: the new job is published; the old one
    // is freed when its last reader lets go. The mode starts on the job in
    // place, with the drawing paused.
    // The old job is let go only after the pause, so freeing a large job
    // never holds up the drawing.
    std::shared_ptr<TWork> vecchio;
    {
        auto scrittura = s.Lavoro.Scrivi();
        vecchio = s.Lavoro.Sostituisci(w);
        TWork& nuovo = *w;
        switch (FamigliaDi(nuovo.Modalita)) {
        case FamigliaModalita::CurvAB:
            nuovo.PassRifM2 = st.LastPassRef_ABCurvo.load();
            nuovo.NLast = st.NLines_ABCurvo.load() + 1;
            break;
        case FamigliaModalita::Autocad:
            if (nuovo.SubModalita == 17) {
                if (s.VKAggiungiDatiDXF)
                    s.VKAggiungiDatiDXF(nuovo);
            } else if (s.VKCaricaContornoDXF) {
                s.VKCaricaContornoDXF(nuovo, nuovo.FileDXFDisegnato);
            }
            if (s.ViewPorta)
                s.ViewPorta->Zoom_Type.store(ZT_Job);
            break;
        default:
            break;
        }
        entra(s, nuovo, AvvioModalita(nuovo.Modalita));
    }
    vecchio.reset();

    // 11. (second half)
    sezioniEContatore(s);

    // 12.
    if (s.ViewPorta)
        s.ViewPorta->TipoCoord.store(0);
    VKCalcolaPrecDistAggancio(st);
    VKCalcolaPrecAngStacco(st);
    if (s.VKSalvaLavoroCorrente)
        s.VKSalvaLavoroCorrente();
    azzeraContaKM(s);
    if (s.MostraTitoloProg)
        s.MostraTitoloProg();
    return true;
}

// ---------------------------------------------------------------------------
// Resume

bool VKWorkContinua(ServiziLavoro& s, int Modo)
{
    ProgramState& p = s.Programma;
    // 1. A stored name that could leave the jobs folder is no job file.
    const std::string nome = s.Settings.VKUltimoLavoroUsato();
    std::optional<fs::path> file;
    if (!TRIMALL(nome).empty() && primoCarattereVietato(nome).empty())
        file = fileLavoro(p.DirLavori, nome);
    if (!file) {
        if (s.GraphButton) {
            TVkMainButtons& bar = *s.GraphButton;
            bar.Clear();
            bar.SetDomanda("NULL_COMMAND",
                           "File not found " + (p.DirLavori / (nome + std::string(kEstensioneLavoro))).string());
            bar.Add(TestoOppure("StrOK", "OK"), -1, 100, 100, kBtnNormale, 0x00FFFF, 0x000000);
        }
        return false;
    }

    // A replay running for the job left behind ends first (the replay's
    // own restart keeps it).
    if (s.FermaDemo)
        s.FermaDemo();

    // 2. Read aside: a file that fails to read leaves the open job alone.
    auto w = std::make_shared<TWork>(inizioLavoro(s, oggi(s)));
    w->Nome = nome;
    if (s.VKCaricaLavoro && !s.VKCaricaLavoro(*w, *file))
        return false;
    if (s.VKCaricaLavKML)
        s.VKCaricaLavKML(*w);

    // 3. Free passes go on after the highest pass number recorded.
    if (w->Modalita == 4 && s.StatoGen) {
        int ultimo = w->FreeSenzaCont ? 0 : s.StatoGen->LastPassCodeUsed.load();
        for (const TPunti& pt : w->LPunti)
            ultimo = std::max(ultimo, static_cast<int>(pt.Fila));
        s.StatoGen->LastPassCodeUsed.store(ultimo);
    }

    // 4.
    w->Ripreso = Modo;

    // 6. Published, then the mode re-entered at its stored phase.
    std::shared_ptr<TWork> vecchio;
    {
        auto scrittura = s.Lavoro.Scrivi();
        vecchio = s.Lavoro.Sostituisci(w);
        if (const auto c = RipresaModalita(w->Modalita, w->Fase))
            entra(s, *w, *c);
    }
    vecchio.reset();

    // 5.
    sezioniEContatore(s);
    azzeraContaKM(s);
    if (s.DopoRipresa)
        s.DopoRipresa();
    return true;
}

// ---------------------------------------------------------------------------
// Texts

void Trad_LoadCreaLavoro(Traduzioni& t)
{
    t.Trad_AddVoice("StrInvalidJobName:Empty", "Invalid job name: it is empty");
    t.Trad_AddVoice("StrInvalidCharacter:%sin%s", "Invalid character: \"%s\" in \"%s\"");
    t.Trad_AddVoice("StrJobDirNotFound", "Job dir not found");
    t.Trad_AddVoice("StrJob%sAlreadyExist", "Job %s already exist!");
}

} // namespace velkor
