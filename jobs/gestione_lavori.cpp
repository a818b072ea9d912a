#include "jobs/gestione_lavori.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/data_ora.h"
#include "core/stringhe.h"
#include "core/titolo_tastiera.h"
#include "jobs/intestazione_lavoro.h"
#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> fileLavori(const fs::path& dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        std::error_code e2;
        if (!nome.empty() && nome[0] != '.' && Upper(it->path().extension().string()) == ".VKW" &&
            it->is_regular_file(e2))
            out.push_back(it->path());
    }
    return out;
}

std::string testoModalita(int modo)
{
    switch (modo) {
    case 2: return "AB " + TestoOppure("StrCurved", "Curved");
    case 3: return "AB " + TestoOppure("StrOutline", "Outline");
    case 4: return "Free";
    case 6: return TestoOppure("StrPlanting", "Planting");
    case 7: return TestoOppure("StrBoundaries", "Boundaries");
    case 8: return "Pile Drivers";
    default: return "AB " + TestoOppure("StrStraight", "Straight");
    }
}

std::string testoFase(int modo, int fase)
{
    struct Voce {
        int fase;
        const char* codice;
        const char* inglese;
    };
    static const Voce contorno[] = {{0, "StrSurrounding", "surrounding"},
                                    {1, "StrDefiningAB", "defining AB"},
                                    {2, "StrConfirmAB", "confirm AB"},
                                    {3, "StrTrackingPasses", "tracking passes"},
                                    {4, "StrFinished", "Finished"},
                                    {-1, "StrMovingToSurround", "moving to surround"}};
    static const Voce libero[] = {{-1, "StrMovingToSurround", "moving to surround"},
                                  {0, "StrSurrounding", "surrounding"},
                                  {1, "StrTrackingPasses", "tracking passes"},
                                  {2, "StrFinished", "Finished"}};
    static const Voce altri[] = {{0, "StrMovingAPt", "move to point A"},
                                 {1, "StrGoToBPt", "go to point B"},
                                 {2, "StrTrackingPasses", "tracking passes"},
                                 {3, "StrFinished", "Finished"}};
    auto cerca = [&](const auto& tabella) -> std::string {
        for (const Voce& v : tabella)
            if (v.fase == fase)
                return TestoOppure(v.codice, v.inglese);
        return TestoOppure("StrUnknownPhase", "unknown phase");
    };
    return modo == 3 ? cerca(contorno) : modo == 4 ? cerca(libero) : cerca(altri);
}

std::string durata(std::string_view secondi)
{
    const long long s = std::max<long long>(0, LVal(secondi));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

bool copiaFile(const fs::path& da, const fs::path& a, std::string* errore)
{
    const auto bytes = platform::readFileBytes(da);
    if (!bytes) {
        if (errore)
            *errore = "cannot read " + da.string();
        return false;
    }
    return platform::writeFileAtomic(a, *bytes, errore);
}

} // namespace

std::string FormattaArea(double m2, double fattore, const std::string& simbolo)
{
    const int decimali = fattore > 1 ? 3 : fattore > 0.1 ? 2 : fattore > 0.01 ? 1 : 0;
    const double valore = fattore > 0 ? m2 / (fattore * 10000.0) : 0.0;
    return TRIMALL(platform::formatFixed(valore, decimali)) + simbolo;
}

void LoadFromJob(CJobManArea& area, const std::string& job, const ContestoJobMan& c)
{
    CViewDataWork& v = area.ViewDataWork;
    v.Svuota();
    area.DatiJobOk = false;
    const auto file = platform::findFileIgnoringCase(c.DirLavori, job + ".VKW");
    const IntestazioneLavoro h = file ? LeggiIntestazioneLavoro(*file) : IntestazioneLavoro{};
    if (!h.Letto)
        return;
    auto val = [&](const char* sezione, const char* chiave) { return h.Valore(sezione, chiave); };
    v.Nome = val("INFO", "WNAME");
    if (const std::string d = val("INFO", "DATECREA"); !d.empty())
        v.Data = VKData2Str(d);
    if (const std::string t = val("INFO", "TOTALSEC"); !t.empty())
        v.Durata = durata(t);
    v.Campo = val("STATUS", "FIELDTYPE");
    v.Lavoraz = val("STATUS", "WORKTYPE");
    v.Pass = LVal(val("STATISTICS", "PASSDONE"));
    if (const std::string a = val("STATISTICS", "AREADONE"); !a.empty())
        v.AreaFatta = FormattaArea(FVal(a), c.FattoreArea, c.SimboloArea);
    v.ToolName = val("TOOL", "TTOOL1");
    v.ToolType = val("TOOL", "TTOOL2");
    // A section string ("T..." or with "#") is no width.
    if (const std::string w = val("TOOL", "WIDTHTOT");
        !w.empty() && w.find('T') == std::string::npos && w.find('#') == std::string::npos)
        v.DimTool = platform::formatFixed(FVal(w), 2);
    const int modo = LVal(val("STATUS", "WORKMOD"));
    const int fase = LVal(val("STATUS", "WSTEP"));
    v.Modal = testoModalita(modo);
    v.Fase = testoFase(modo, fase);
    if (modo == 3 || modo == 4)
        v.AreaTot = FormattaArea(FVal(val("STATISTICS", "AREATOT")), c.FattoreArea, c.SimboloArea);
    area.DatiJobOk = modo == c.VKModalita;
}

std::unique_ptr<CJobManArea> CreaJobManArea(const TRect& pannello, const ContestoJobMan& c, std::string& ultimoUsato)
{
    auto a = std::make_unique<CJobManArea>();
    a->CalcolaAree(pannello);
    const std::string ultimo = Upper(TRIMALL(ultimoUsato));
    int y = a->AreaJobLst.Top + 5;
    for (const fs::path& f : fileLavori(c.DirLavori)) {
        const std::string nome = TRIMALL(f.stem().string());
        if (nome.empty())
            continue;
        CJMRigaJob r;
        r.RectRiga = {a->AreaJobLst.Left + 1, y, a->AreaJobLst.Right - 1, y + 50};
        y += 50;
        r.Job = f.stem().string();
        r.StatoLav = StatoLavoro(LeggiIntestazioneLavoro(f), false);
        if (a->CurJob < 0 && r.Job == ultimo)
            a->CurJob = static_cast<int>(a->LstJob.size());
        a->LstJob.push_back(std::move(r));
    }
    if (a->CurJob < 0 && !a->LstJob.empty()) {
        a->CurJob = static_cast<int>(a->LstJob.size()) - 1;
        ultimoUsato = a->LstJob.back().Job;
    }
    if (a->CurJob >= 0) {
        a->LstJob[static_cast<std::size_t>(a->CurJob)].Current = true;
        SelezionaRiga(*a, a->CurJob, c);
    }
    a->CalcolaPrimoVisibile();
    return a;
}

void SelezionaRiga(CJobManArea& area, int i, const ContestoJobMan& c)
{
    for (CJMRigaJob& r : area.LstJob)
        r.Selected = false;
    if (area.LstJob.empty()) {
        area.CurSel = -1;
        area.ViewDataWork.Svuota();
        area.DatiJobOk = false;
        return;
    }
    area.CurSel = std::clamp(i, 0, static_cast<int>(area.LstJob.size()) - 1);
    CJMRigaJob& r = area.LstJob[static_cast<std::size_t>(area.CurSel)];
    r.Selected = true;
    LoadFromJob(area, r.Job, c);
}

bool EliminaSelezionato(CJobManArea& area, const ContestoJobMan& c)
{
    if (!area.SelezioneValida())
        return false;
    const std::string job = area.LstJob[static_cast<std::size_t>(area.CurSel)].Job;
    if (!c.LavoroAperto.empty() && Upper(job) == Upper(c.LavoroAperto))
        return false; // the open job's file: the next save would bring it back
    std::error_code ec;
    if (const auto f = platform::findFileIgnoringCase(c.DirLavori, job + ".VKW"))
        fs::remove(*f, ec);
    area.LstJob.erase(area.LstJob.begin() + area.CurSel);
    if (area.CurJob >= static_cast<int>(area.LstJob.size()))
        area.CurJob = static_cast<int>(area.LstJob.size()) - 1;
    area.RicalcolaAree();
    SelezionaRiga(area, area.CurSel, c);
    area.CalcolaPrimoVisibile();
    return true;
}

int EliminaPiuVecchi(CJobManArea& area, const ContestoJobMan& c)
{
    struct Voce {
        std::size_t riga;
        fs::file_time_type quando;
    };
    std::vector<Voce> voci;
    for (std::size_t i = 0; i < area.LstJob.size(); ++i) {
        std::error_code ec;
        const auto f = platform::findFileIgnoringCase(c.DirLavori, area.LstJob[i].Job + ".VKW");
        voci.push_back({i, f ? fs::last_write_time(*f, ec) : fs::file_time_type::min()});
    }
    // Oldest first; equal times keep the list order.
    std::stable_sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) { return a.quando < b.quando; });
    std::vector<bool> via(area.LstJob.size(), false);
    int eliminati = 0;
    for (std::size_t k = 0; k + 5 < voci.size(); ++k) {
        const CJMRigaJob& r = area.LstJob[voci[k].riga];
        if (!c.LavoroAperto.empty() && Upper(r.Job) == Upper(c.LavoroAperto))
            continue; // never the open job's file
        std::error_code ec;
        if (const auto f = platform::findFileIgnoringCase(c.DirLavori, r.Job + ".VKW"))
            fs::remove(*f, ec);
        via[voci[k].riga] = true;
        ++eliminati;
    }
    std::vector<CJMRigaJob> restano;
    int corrente = -1;
    for (std::size_t i = 0; i < area.LstJob.size(); ++i) {
        if (via[i])
            continue;
        if (static_cast<int>(i) == area.CurJob)
            corrente = static_cast<int>(restano.size());
        restano.push_back(std::move(area.LstJob[i]));
    }
    area.LstJob = std::move(restano);
    area.CurJob = corrente >= 0 ? corrente : static_cast<int>(area.LstJob.size()) - 1;
    area.RicalcolaAree();
    SelezionaRiga(area, area.CurSel, c);
    area.CalcolaPrimoVisibile();
    return eliminati;
}

bool BackupLavori(const ContestoJobMan& c, const fs::path& cartella, std::string* errore)
{
    std::error_code ec;
    fs::create_directories(cartella, ec);
    if (!fs::is_directory(cartella, ec)) {
        if (errore)
            *errore = "cannot make " + cartella.string();
        return false;
    }
    bool ok = true;
    for (const fs::path& f : fileLavori(c.DirLavori)) {
        ok = copiaFile(f, cartella / f.filename(), errore) && ok;
        // The companion holds the lat/lon of the points: a restored job
        // needs it.
        if (const auto kml = platform::findFileIgnoringCase(c.DirLavKML, f.stem().string() + ".KML")) {
            fs::create_directories(cartella / "KML", ec);
            ok = copiaFile(*kml, cartella / "KML" / kml->filename(), errore) && ok;
        }
    }
    return ok;
}

int CreaKmlMancanti(const ContestoJobMan& c, const std::function<bool(const fs::path& lavoro)>& crea)
{
    int scritti = 0;
    for (const fs::path& f : fileLavori(c.DirLavori)) {
        if (platform::findFileIgnoringCase(c.DirLavKML, f.stem().string() + ".KML") ||
            StatoLavoro(LeggiIntestazioneLavoro(f), true) <= 0)
            continue;
        if (crea && crea(f))
            ++scritti;
    }
    return scritti;
}

std::string NomeCartellaBackup(const std::string& software, char lettera, const std::string& versione,
                               const std::string& build, const std::string& dataOra)
{
    return "Backup " + software + " " + std::string(1, lettera) + " " + versione + " " + build + " " + dataOra;
}

} // namespace velkor
