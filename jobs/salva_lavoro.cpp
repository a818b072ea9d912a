#include "jobs/salva_lavoro.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "core/view_porta.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkor {

namespace {

std::shared_future<EsitoSalvataggio> giaFatto()
{
    std::promise<EsitoSalvataggio> p;
    p.set_value(EsitoSalvataggio{});
    return p.get_future().share();
}

constexpr std::size_t kBloccoCopia = std::size_t{1} << 20;

void annotaErrore(EsitoSalvataggio& e, const std::string& errore)
{
    if (e.Ok)
        e.Errore = errore;
    e.Ok = false;
}

} // namespace

void CopiaLavoroSenzaTraccia(const TWork& d, TWork& a)
{
    a.Nome = d.Nome;
    a.Ver_BuildCrea = d.Ver_BuildCrea;
    a.Ver_BuildSave = d.Ver_BuildSave;
    a.Ver_PrgName = d.Ver_PrgName;
    a.Ver_LangCode = d.Ver_LangCode;
    a.Descrizione = d.Descrizione;
    a.Cliente = d.Cliente;
    a.Campo = d.Campo;
    a.Operatore = d.Operatore;
    a.TipoLav = d.TipoLav;
    a.TipoMat = d.TipoMat;
    a.Coltura = d.Coltura;
    a.DataIniz = d.DataIniz;
    a.FileDXFImportato = d.FileDXFImportato;
    a.FileDXFDisegnato = d.FileDXFDisegnato;
    a.EstCentroCampo = d.EstCentroCampo;
    a.NordCentroCampo = d.NordCentroCampo;
    a.LatCentroCampo = d.LatCentroCampo;
    a.LonCentroCampo = d.LonCentroCampo;
    a.RaggioCampo = d.RaggioCampo;
    a.Perimetro = d.Perimetro;
    a.Area = d.Area;
    a.AreaFatta.store(d.AreaFatta.load());
    a.DistFatta.store(d.DistFatta.load());
    a.LitriTot = d.LitriTot;
    a.LitriFatti = d.LitriFatti;
    a.TmpPerimParz.store(d.TmpPerimParz.load());
    a.TmpAreaParz = d.TmpAreaParz;
    a.Modalita = d.Modalita;
    a.SubModalita = d.SubModalita;
    a.Fase = d.Fase;
    a.SubFase = d.SubFase;
    a.FilaCorr = d.FilaCorr;
    a.FilaUltimaFinita = d.FilaUltimaFinita;
    a.FileFatte = d.FileFatte;
    a.PaliFatti = d.PaliFatti;
    a.SecTotali = d.SecTotali;
    a.TickStart = d.TickStart;
    a.NotaDefaultPuntiSalvati = d.NotaDefaultPuntiSalvati;
    a.PassRifM2 = d.PassRifM2;
    a.NLast = d.NLast;
    a.FreeSenzaCont = d.FreeSenzaCont;
    a.PermessoAggancio = d.PermessoAggancio;
    a.SumOffSetSx = d.SumOffSetSx;
    a.SumOffSetDx = d.SumOffSetDx;
    a.ModPtA = d.ModPtA;
    a.ModPtB = d.ModPtB;
    a.Centro = d.Centro;
    // The drawing thread keeps the extent up to date while it holds the job
    // lock shared, as this copy does: its four fields are read as atomics.
    const auto estremo = [](const double& campo) {
        return std::atomic_ref<double>(const_cast<double&>(campo)).load(std::memory_order_relaxed);
    };
    a.RilMinX = estremo(d.RilMinX);
    a.RilMinY = estremo(d.RilMinY);
    a.RilMaxX = estremo(d.RilMaxX);
    a.RilMaxY = estremo(d.RilMaxY);
    a.PausaX = d.PausaX;
    a.PausaY = d.PausaY;
    a.PausaDir = d.PausaDir;
    a.PausaLastX = d.PausaLastX;
    a.PausaLastY = d.PausaLastY;
    a.PausaLastTC = d.PausaLastTC;
    a.Rif1E = d.Rif1E;
    a.Rif1N = d.Rif1N;
    a.Rif2E = d.Rif2E;
    a.Rif2N = d.Rif2N;
    a.NAttrezzo = d.NAttrezzo;
    a.Agganciato = d.Agganciato;
    a.LastAggancio = d.LastAggancio;
    a.StatoAggancio = d.StatoAggancio;
    a.PInizFila = d.PInizFila;
    a.IsWorking = d.IsWorking;
    a.InPausa = d.InPausa;
    a.LPassateCont = d.LPassateCont;
    a.LContInt = d.LContInt;
    a.LContEst = d.LContEst;
    a.LFile = d.LFile;
    a.IsInternoCont = d.IsInternoCont;
    a.IsInternoContPrec = d.IsInternoContPrec;
    a.IsLargIniz = d.IsLargIniz;
    a.Campitor = d.Campitor;
    a.Ripreso = d.Ripreso;
    a.BaseRTK = d.BaseRTK;
    a.LastPtSaved_Time.store(d.LastPtSaved_Time.load());
    a.OffSetVal = d.OffSetVal;
    a.OffSetDist = d.OffSetDist;
    a.OffsetStartE = d.OffsetStartE;
    a.OffSetStartN = d.OffSetStartN;
    a.OffsetProiE = d.OffsetProiE;
    a.OffsetProiN = d.OffsetProiN;
    a.OffSetDirTratt = d.OffSetDirTratt;
    a.OffSetBlock = d.OffSetBlock;
    a.OffSetPass = d.OffSetPass;
    a.Curve = d.Curve;
    a.CurveFile = d.CurveFile;
    a.CurvaSgan = d.CurvaSgan;
    a.ExtraInclin = d.ExtraInclin;
    a.ExtraVolt = d.ExtraVolt;
    a.ExtraPress = d.ExtraPress;
    a.ExtraPross = d.ExtraPross;
    a.ExtraUltras = d.ExtraUltras;
    a.ExtraInclMtr = d.ExtraInclMtr;
    a.ExtraLitri = d.ExtraLitri;
    a.ExtraLivello = d.ExtraLivello;
    a.ExtraSezione = d.ExtraSezione;
    a.ExtraTemps = d.ExtraTemps;
    a.ExtraGasolio = d.ExtraGasolio;
    a.ExtraCont = d.ExtraCont;
    a.ExtraKili = d.ExtraKili;
    a.ExtraBalle = d.ExtraBalle;
    a.ExtraPiante = d.ExtraPiante;
    a.LstPPali = d.LstPPali;
    a.Punti_ABPPali = d.Punti_ABPPali;
    a.DXFTracciamento = TracciamentoDXF(d);
    a.DXFStrade = d.DXFStrade;
    a.DXFNomeTracc = NomeTracciamentoDXF(d);
    a.DXFDrawList = d.DXFDrawList;
    a.DXFLineList = d.DXFLineList;
    a.DXFVertexPolylineList = d.DXFVertexPolylineList;
    a.DXFPointList = d.DXFPointList;
    a.DXFTextList = d.DXFTextList;
    a.DXFTraccList = d.DXFTraccList;
    a.DXFFailedList = d.DXFFailedList;
}

VisitaPunti InstantaneaLavoro::Punti() const
{
    // The chunks are shared and never changed under their holders: the
    // list of them is all the walk needs.
    return [traccia = Traccia](const std::function<void(const TPunti&)>& f) { traccia.PerOgni(f); };
}

SalvatoreLavoro::SalvatoreLavoro() : worker_([this] { ciclo(); }) {}

SalvatoreLavoro::~SalvatoreLavoro()
{
    {
        std::lock_guard lock(m_);
        fine_ = true;
    }
    cv_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SalvatoreLavoro::ciclo()
{
    std::unique_lock lock(m_);
    while (true) {
        cv_.wait(lock, [this] { return fine_ || !coda_.empty(); });
        if (coda_.empty())
            return; // fine_ and nothing left to do
        std::packaged_task<EsitoSalvataggio()> t = std::move(coda_.front());
        coda_.pop_front();
        occupato_ = true;
        lock.unlock();
        t();
        lock.lock();
        occupato_ = false;
        cv_.notify_all();
    }
}

std::shared_future<EsitoSalvataggio> SalvatoreLavoro::accoda(std::function<EsitoSalvataggio()> lavoro)
{
    std::packaged_task<EsitoSalvataggio()> t(std::move(lavoro));
    std::shared_future<EsitoSalvataggio> f = t.get_future().share();
    {
        std::lock_guard lock(m_);
        coda_.push_back(std::move(t));
    }
    cv_.notify_all();
    return f;
}

void SalvatoreLavoro::Attendi()
{
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return coda_.empty() && !occupato_; });
}

InstantaneaLavoro SalvatoreLavoro::Fotografa(const TWork& job, const ParametriSalvataggio& par)
{
    InstantaneaLavoro s;
    s.Lavoro = std::make_shared<TWork>();
    CopiaLavoroSenzaTraccia(job, *s.Lavoro);

    s.Contesto.IndiceAttrezzo = par.IndiceAttrezzo;
    double latitudine = 0.0;
    if (par.Gnss) {
        const GnssSnapshot g = par.Gnss->Snapshot();
        g.Base.CopyTo(s.Lavoro->BaseRTK);
        s.Contesto.FusoUTM = g.StatoGPS.Fuso;
        latitudine = g.StatoGPS.LatitSesDec;
    }
    s.Conversione = ConversioneDaStato(par.Datum, par.GPSSistema, par.GPSZona, s.Contesto.FusoUTM, latitudine);
    if (par.ViewPorta)
        LeggiVista(*par.ViewPorta, s.Contesto);
    if (par.PiantaPaliTestata)
        s.Contesto.PiantaPaliTestata = par.PiantaPaliTestata();
    if (par.Pandrel)
        s.Contesto.Pandrel = par.Pandrel();

    s.Traccia = job.LPunti.Condividi();
    s.NumeroPunti = s.Traccia.N;
    return s;
}

std::shared_future<EsitoSalvataggio> SalvatoreLavoro::AccodaSalvataggio(InstantaneaLavoro snap,
                                                                      const ParametriSalvataggio& par)
{
    return accoda([snap = std::move(snap), cartelle = par.Cartelle, codifica = par.Codifica,
                   senzaKml = par.DisabilitaFileKML]() {
        EsitoSalvataggio e;
        const TWork& w = *snap.Lavoro;
        const VisitaPunti punti = snap.Punti();
        std::string errore;
        if (w.Ripreso != 1) {
            if (VKSalvaLavoro(w, snap.Contesto, cartelle.DirLavori, codifica, punti, &errore)) {
                e.Eseguito = true;
                e.Scritti.push_back(cartelle.DirLavori / (w.Nome + ".VKW"));
            } else {
                annotaErrore(e, errore);
            }
        }
        if (!senzaKml) {
            errore.clear();
            if (VKSalvaLavKML(w, snap.Conversione, cartelle.DirLavKML, codifica, false, punti, &errore)) {
                e.Eseguito = true;
                e.Scritti.push_back(cartelle.DirLavKML / (w.Nome + ".KML"));
            } else {
                annotaErrore(e, errore);
            }
        }
        return e;
    });
}

std::shared_future<EsitoSalvataggio> SalvatoreLavoro::AccodaCopiaBuffer(std::string nome,
                                                                      const ParametriSalvataggio& par)
{
    return accoda([nome = std::move(nome), cartelle = par.Cartelle]() { return CopiaSuBuffer(nome, cartelle); });
}

std::mutex& BloccoBufferInvio()
{
    static std::mutex m;
    return m;
}

EsitoSalvataggio CopiaSuBuffer(const std::string& nome, const CartelleLavoro& cartelle)
{
    EsitoSalvataggio e;
    if (!platform::isPlainFileName(nome)) {
        annotaErrore(e, "job name is not a file name: \"" + nome + "\"");
        return e;
    }
    // The upload cycle deletes and promotes under the same lock: a copy is
    // never named after a file the cycle is about to replace.
    std::lock_guard blocco(BloccoBufferInvio());
    std::error_code ec;
    std::filesystem::create_directories(cartelle.DirLavBuffer, ec);
    struct Copia {
        const std::filesystem::path* dir;
        const char* estensione;
        const char* attesa;
    };
    for (const Copia& c : {Copia{&cartelle.DirLavori, ".VKW", ".WAIT_VKW"},
                           Copia{&cartelle.DirLavKML, ".KML", ".WAIT_KML"}}) {
        const std::filesystem::path sorgente = *c.dir / (nome + c.estensione);
        platform::UniqueFd fd(::open(sorgente.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
            continue; // nothing saved yet: the next save copies again
        const std::filesystem::path primo = cartelle.DirLavBuffer / (nome + c.estensione);
        const std::filesystem::path destinazione =
            std::filesystem::exists(primo, ec) ? cartelle.DirLavBuffer / (nome + c.attesa) : primo;
        std::string errore;
        // Through one bounded buffer: a long day's files are never held whole.
        const bool copiato = platform::writeFileAtomicStreamed(
            destinazione,
            [&fd](const platform::ByteSink& scrivi) {
                const auto buf = std::make_unique<char[]>(kBloccoCopia);
                for (;;) {
                    const ssize_t n = ::read(fd.get(), buf.get(), kBloccoCopia);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        return false;
                    if (n == 0)
                        return true;
                    if (!scrivi(std::string_view(buf.get(), static_cast<std::size_t>(n))))
                        return false;
                }
            },
            &errore);
        if (copiato) {
            e.Eseguito = true;
            e.Scritti.push_back(destinazione);
        } else {
            annotaErrore(e, errore);
        }
    }
    return e;
}

std::size_t RimuoviTemporaneiOrfani(const CartelleLavoro& cartelle)
{
    auto nostro = [](std::string_view target) {
        const std::size_t punto = target.rfind('.');
        if (punto == std::string_view::npos || punto == 0)
            return false;
        const std::string_view est = target.substr(punto);
        for (std::string_view e : {".VKW", ".KML", ".WAIT_VKW", ".WAIT_KML"})
            if (est.size() == e.size() && std::equal(est.begin(), est.end(), e.begin(), [](char a, char b) {
                    return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
                }))
                return true;
        return false;
    };
    std::size_t n = 0;
    std::vector<std::filesystem::path> fatte;
    for (const std::filesystem::path* d : {&cartelle.DirLavori, &cartelle.DirLavKML, &cartelle.DirLavBuffer}) {
        if (d->empty() || std::find(fatte.begin(), fatte.end(), *d) != fatte.end())
            continue;
        fatte.push_back(*d);
        n += platform::removeAtomicWriteTemporaries(*d, nostro);
    }
    return n;
}

std::shared_future<EsitoSalvataggio> VKSalvaLavoroCorrente(SalvatoreLavoro& saver, LavoroCorrente& lavoro,
                                                         const ParametriSalvataggio& par)
{
    if (par.DemoConfigurata)
        return giaFatto();
    std::optional<InstantaneaLavoro> snap;
    {
        const LavoroCorrente::Lettura r = lavoro.Leggi();
        if (!r)
            return giaFatto();
        snap = saver.Fotografa(*r, par);
    }
    return saver.AccodaSalvataggio(std::move(*snap), par);
}

std::shared_future<EsitoSalvataggio> VKCopiaLavoroSuBuffer(SalvatoreLavoro& saver, LavoroCorrente& lavoro,
                                                         const ParametriSalvataggio& par)
{
    if (par.VKModalita == 6 || par.VKModalita == 7 || par.VKModalita == 8 || par.DemoConfigurata ||
        !par.LavoriSuServer)
        return giaFatto();
    std::string nome;
    {
        const LavoroCorrente::Lettura r = lavoro.Leggi();
        if (!r || r->LPunti.size() <= 1)
            return giaFatto();
        nome = r->Nome;
    }
    return saver.AccodaCopiaBuffer(std::move(nome), par);
}

} // namespace velkor
