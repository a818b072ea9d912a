#include "guidance/salva_punto.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <numbers>

#include "core/funzioni_math.h"
#include "core/impostazioni.h"
#include "core/log_errori.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"

namespace velkor {

namespace {

// Between two points of the same pass closer than this no area is added.
constexpr double kDistanzaMinimaArea = 0.01;
// The distance taken while the track holds fewer than two points.
constexpr double kDistanzaSenzaPunti = 100.0;
// Two positions closer than this are the same place.
constexpr double kStessoPunto = 1e-7;

bool modalitaPaliSalvaPunto(std::int32_t modalita)
{
    return modalita == 6 || modalita == 8;
}

bool modalitaContorno(std::int32_t modalita)
{
    return modalita == 3 || modalita == 4;
}

// Recording decides on the last point and then appends: two recorders at
// once (the cycle and a mode routine on another thread) must not both pass
// the gates on the same last point.
std::mutex& recordingMutex()
{
    static std::mutex m;
    return m;
}

void atomicAdd(std::atomic<double>& a, double v)
{
    a.fetch_add(v);
}

} // namespace

std::string NotaAggancio(bool tentativo, bool automatico)
{
    return std::string("PASS_") + (tentativo ? "HOOKTRY" : "START") + "_" + (automatico ? "AUTO" : "FORCED");
}

double TrovaDimTrattamento(std::string_view testo)
{
    if (testo.empty() || testo.find(';') == std::string_view::npos)
        return 0.0;
    double total = 0.0;
    for (std::string_view strip : SplitFields(testo, "#")) {
        const std::vector<std::string_view> f = SplitFields(strip, ";");
        const double start = FVal(f[0]);
        const double end = f.size() > 1 ? FVal(f[1]) : 0.0;
        total += end - start;
    }
    return total;
}

bool VKSalvaPunto(TWork& Work, const PuntoDaSalvare& punto, const ContestoRegistrazione& ctx)
{
    std::lock_guard serial(recordingMutex());

    // 1. No fixed solution on an RTK receiver: nothing, forced points too.
    if (ctx.RicevitoreRTK && !ctx.SoluzioneFissa) {
        if (ctx.Vista != nullptr)
            ctx.Vista->FlashMsg(Trad_Fai("StrNoFixedPrecision"), 0, 2);
        // An event point lost this way (a pass end in float) is data the
        // job loader misses; the operator sees only the warning, so it is
        // at least logged.
        if (punto.ForzaSalvataggio)
            VKSalvaLOGErrori("VKSalvaPunto: RTK not fixed, point not recorded: " + punto.Nota);
        return false;
    }

    try {
        TListaPunti& lista = Work.LPunti;
        bool forzato = punto.ForzaSalvataggio;
        std::string nota = punto.Nota;

        // 3. Mode rules.
        if (modalitaPaliSalvaPunto(Work.Modalita) && ctx.PiantaPaliPassate < 1) {
            forzato = Token(nota, 1, "_") == "POINT";
            if (!forzato)
                return false;
        } else if (Work.Modalita == 7 && punto.Fase == 2 && nota.empty()) {
            nota = Token(Work.DXFNomeTracc, 1, "|");
        }

        // 4. Time.
        const TPunti* ultimo = lista.back();
        if (!forzato && ultimo != nullptr) {
            const std::uint64_t intervallo =
                static_cast<std::uint64_t>(std::max<std::int32_t>(0, ctx.IntervalRecord)) * 1000u;
            const std::uint64_t trascorso = platform::ticksBetween(Work.LastPtSaved_Time.load(), ctx.Adesso);
            if (trascorso <= intervallo)
                return false;
        }

        // 5. Distance from the last point.
        const std::size_t n = lista.size();
        const double distanzaReale =
            ultimo != nullptr ? Distanza2D(ultimo->Est, ultimo->Nord, punto.NPtEst, punto.NPtNord) : 0.0;
        const double distanza = n >= 2 ? distanzaReale : kDistanzaSenzaPunti;

        // 6. A regular point where the last one is, with nothing new.
        if (ultimo != nullptr && distanza < ctx.PrecPtDistMin && ultimo->Fila == punto.Fila && !forzato &&
            ultimo->LargAttStr == std::string_view(punto.LargStr) && ultimo->Nota == std::string_view(nota))
            return false;

        // 6b. A regular point that repeats the last one (the same place at
        // the same receiver time: no new fix came) is a copy whatever the
        // notes say; during a hook attempt the stored point carries the
        // attempt's default note and the new one none, so step 6 never
        // catches it.
        if (ultimo != nullptr && !forzato && ultimo->Fila == punto.Fila && distanzaReale <= kStessoPunto &&
            ultimo->Ora == punto.NPtOra && ultimo->Data == std::string_view(punto.NPtData))
            return false;

        // 7, 8. What the point adds; counted once it is in the track.
        const double perimetro = (modalitaContorno(Work.Modalita) && ultimo != nullptr) ? distanzaReale : 0.0;
        double area = 0.0;
        double percorso = 0.0;
        if (n >= 2 && distanza > kDistanzaMinimaArea && ultimo->Fila == punto.Fila) {
            area = (TrovaDimTrattamento(punto.LargStr) + TrovaDimTrattamento(ultimo->LargAttStr.view())) / 2.0 *
                   distanza;
            percorso = distanza;
        }

        // 9. The point, complete before it is appended.
        TPunti p;
        p.Est = punto.NPtEst;
        p.Nord = punto.NPtNord;
        p.Quota = punto.NPtQuota;
        p.Dir = punto.NPtDir;
        p.Velocita = punto.Velocita;
        p.LargAttStr = punto.LargStr;
        p.Nota = nota.empty() ? Work.NotaDefaultPuntiSalvati : nota;
        p.Ora = punto.NPtOra;
        p.Data = punto.NPtData;
        p.Sat = punto.Sat;
        p.Dop = punto.Dop;
        p.Fila = punto.Fila;
        p.Fase = punto.Fase;
        std::int32_t running = ctx.RunningHookColor;
        std::int32_t finished = ctx.FinalHookColor;
        if (ctx.GestioneColorePassate)
            ctx.GestioneColorePassate(running, finished);
        p.RunningColor = running;
        p.FinalColor = finished;
        p.Lat = ctx.LatitSesDec;
        p.Lon = ctx.LongiSesDec;
        // A border closes on the same geographic point it started from.
        if (n > 0 && Upper(TRIMALL(p.Nota.view())) == "CLOSURE POINT") {
            p.Lat = lista[0].Lat;
            p.Lon = lista[0].Lon;
        }

        // 10. Appended last; a full track keeps what it has.
        if (!lista.push_back(p))
            return false;
        atomicAdd(Work.TmpPerimParz, perimetro);
        // The distance goes first: a reader that sees the new area then also
        // sees the distance it was worked over.
        atomicAdd(Work.DistFatta, percorso);
        atomicAdd(Work.AreaFatta, area);
        Work.LastPtSaved_Time.store(ctx.Adesso);
        return true;
    } catch (const std::exception& e) {
        VKSalvaLOGErrori(std::string("VKSalvaPunto: ") + e.what());
        return false;
    }
}

bool VKSalvaPunto(LavoroCorrente& lavoro, const PuntoDaSalvare& punto, const ContestoRegistrazione& ctx)
{
    JobReadLock hold(lavoro.Lock());
    const std::shared_ptr<TWork> work = lavoro.Work();
    if (!work)
        return false;
    return VKSalvaPunto(*work, punto, ctx);
}

void ToolInfoSezioni2Fila(const TDatiAttrezzo& tool, TFile& fila)
{
    if (!ToolWithSection(tool))
        return;
    fila.LInfoSez.clear();
    const bool odd = ToolTypeSection(tool) == 1;

    // The first "F" and the first "T", either case, go.
    std::string larghezze = tool.LargSezStr;
    for (const char* pair : {"Ff", "Tt"}) {
        const std::size_t p = larghezze.find_first_of(pair);
        if (p != std::string::npos)
            larghezze.erase(p, 1);
    }
    larghezze = larghezze.substr(0, larghezze.find('$'));
    const int n = std::max(0, tool.SezioniMax);
    std::vector<double> c(static_cast<std::size_t>(n) + 1, 0.0); // C(k): inner edge of section k
    for (int k = 0; k < n; ++k)
        c[static_cast<std::size_t>(k) + 1] = c[static_cast<std::size_t>(k)] + FVal(Token(larghezze, k + 1, "#"));
    auto C = [&](int k) { return c[static_cast<std::size_t>(k)]; };

    auto add = [&](std::string codice, double min, double max) {
        TPassataSez s;
        s.CodSez = std::move(codice);
        s.DstAssMin = min;
        s.DstAssMax = max;
        s.DstAssMed = (min + max) / 2.0;
        fila.LInfoSez.push_back(std::move(s));
    };
    for (int k = n - 1; k >= 0; --k) {
        if (odd && k == 0)
            add("L0", -C(1), C(1));
        else
            add("L" + std::to_string(k), -C(k + 1), -C(k));
    }
    for (int k = odd ? 1 : 0; k < n; ++k)
        add("R" + std::to_string(k), C(k), C(k + 1));
}

void ToolInfoSezione2Fila(const TDatiAttrezzo& tool, TFile& fila)
{
    if (ToolWithSection(tool))
        return;
    fila.LInfoSez.clear();
    TPassataSez s;
    s.CodSez = "L0";
    s.DstAssMin = -tool.LargMax / 2.0;
    s.DstAssMax = tool.LargMax / 2.0;
    s.DstAssMed = 0.0;
    fila.LInfoSez.push_back(std::move(s));
}

TFile VKCreaFila(const TDatiAttrezzo& tool, std::int32_t Num, std::uint8_t Fatta, std::int32_t Pezzo, double AEst,
                 double ANord, double BEst, double BNord)
{
    TFile f;
    f.Num = Num;
    const double dir = Cal_Azip(AEst, ANord, BEst, BNord) * 200.0 / std::numbers::pi;
    f.PT1.Est = AEst;
    f.PT1.Nord = ANord;
    f.PT1.Quota = 0.0;
    f.PT1.Dir = dir;
    f.PT2.Est = BEst;
    f.PT2.Nord = BNord;
    f.PT2.Quota = 0.0;
    f.PT2.Dir = dir;
    f.DistSx = -tool.LargMax / 2.0;
    f.DistDx = tool.LargMax / 2.0;
    f.Fatta = Fatta;
    f.Pezzo = Pezzo;
    if (ToolWithSection(tool))
        ToolInfoSezioni2Fila(tool, f);
    else
        ToolInfoSezione2Fila(tool, f);
    return f;
}

void VKSalvaFila(TWork& Work, std::int32_t Num, std::uint8_t Fatta, std::int32_t Posizione, std::int32_t Pezzo,
                 double AEst, double ANord, double BEst, double BNord)
{
    TFile f = VKCreaFila(Work.Campitor, Num, Fatta, Pezzo, AEst, ANord, BEst, BNord);
    const std::size_t pos = static_cast<std::size_t>(std::max<std::int32_t>(0, Posizione));
    if (pos < Work.LFile.size())
        Work.LFile.insert(Work.LFile.begin() + static_cast<std::ptrdiff_t>(pos), std::move(f));
    else
        Work.LFile.push_back(std::move(f));
}

void VKTogliPuntiTraccia(TWork& w, std::size_t da)
{
    const bool contorno = w.Modalita == 3 || w.Modalita == 4;
    double area = 0.0;
    double percorso = 0.0;
    double perimetro = 0.0;
    for (std::size_t i = std::max<std::size_t>(da, 1); i < w.LPunti.size(); ++i) {
        const TPunti& p = w.LPunti[i];
        const TPunti& prima = w.LPunti[i - 1];
        const double d = Distanza2D(prima.Est, prima.Nord, p.Est, p.Nord);
        if (contorno)
            perimetro += d;
        if (i >= 2 && d > 0.01 && prima.Fila == p.Fila) {
            area += (TrovaDimTrattamento(p.LargAttStr.view()) + TrovaDimTrattamento(prima.LargAttStr.view())) / 2.0 * d;
            percorso += d;
        }
    }
    auto togli = [](std::atomic<double>& v, double x) { v.store(std::max(0.0, v.load() - x)); };
    togli(w.AreaFatta, area);
    togli(w.DistFatta, percorso);
    togli(w.TmpPerimParz, perimetro);
    if (da < w.LPunti.size())
        w.LPunti.Tronca(da);
}

std::atomic<double>& PrecPtDistMin()
{
    static std::atomic<double> valore{0.2};
    return valore;
}

double VKCalcolaPrecPtDistMin(const Impostazioni& settings, bool ricevitoreRTK)
{
    const double v = FVal(ricevitoreRTK ? settings.PrecPtDistMinRtk.get() : settings.PrecPtDistMinTxt.get());
    PrecPtDistMin().store(v);
    return v;
}

} // namespace velkor
