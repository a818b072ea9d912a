#include "positioning/vk_io.h"

#include <pthread.h>

#include <chrono>

#include "core/attrezzo.h"
#include "core/gnss_state.h"
#include "core/impostazioni.h"
#include "core/program_state.h"
#include "core/suoni.h"
#include "core/text_format.h"
#include "core/traduzioni.h"
#include "platform/serial_port.h"
#include "positioning/correzioni_ntrip.h"
#include "positioning/gnss_line_assembler.h"
#include "positioning/gnss_line_sink.h"
#include "positioning/ricevitore.h"
#include "positioning/script_ricevitore.h"

namespace velkor {

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr int kTickLettura = 10;      // ms: the longest wait of the reader loop
constexpr std::size_t kLettura = 1024; // bytes taken by one read
constexpr int kBaudPredefinito = 115200;

void dormi(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

bool contieneVkIo(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

} // namespace

struct GnssChannels::Runtime {
    std::mutex sequenza;   // one whole opening or closing of the channel at a time
    std::mutex operazione; // the port and the reader thread
    std::shared_ptr<platform::SerialPort> port;
    std::jthread ThreadReadPort; // CThrReadPort1..3
    int timeoutScrittura = 100;  // ms

    std::mutex riparazioneMutex;
    std::jthread riparatore;
    std::atomic<bool> riparazioneInCorso{false};
};

GnssChannels::GnssChannels(GnssChannelsDeps deps) : deps_(std::move(deps))
{
    for (auto& r : rt_)
        r = std::make_unique<Runtime>();
}

GnssChannels::~GnssChannels()
{
    for (auto& r : rt_) {
        r->riparatore.request_stop();
        if (r->riparatore.joinable())
            r->riparatore.join();
    }
    for (int n = 1; n <= 3; ++n)
        chiudiCanale(n);
}

GnssChannels::Runtime* GnssChannels::runtime(int canale)
{
    if (canale < 1 || canale > 3)
        return nullptr;
    return rt_[static_cast<std::size_t>(canale - 1)].get();
}

void GnssChannels::ImpostaRisolutore(platform::PortResolver resolver)
{
    std::lock_guard lock(resolverMutex_);
    deps_.resolver = std::move(resolver);
}

void GnssChannels::VKApriComunicazione(int Canale)
{
    for (int n = 1; n <= 3; ++n)
        if (Canale == 0 || Canale == n)
            apriCanale(n);
}

void GnssChannels::VKChiudiComunicazione(int Canale)
{
    for (int n = 1; n <= 3; ++n)
        if (Canale == 0 || Canale == n)
            chiudiCanale(n);
}

bool GnssChannels::VKApriGPSPorta(TZRCanalCom& Canal)
{
    Runtime* rt = runtime(Canal.Canale);
    if (!rt)
        return false;
    std::lock_guard lock(rt->operazione);
    if (rt->port) // already open: one owner per port
        return false;

    const std::string nome = platform::normalizePortName(Canal.Port);
    if (nome.empty())
        return false;

    const RicevitoreCorrente ric = RicevitoreCorrente::Leggi(deps_.attrezzo, deps_.gnss);
    const TOpzStrum opzioni = deps_.gnss.Leggi([](const GnssRecords& r) { return r.Strumento.Opzioni; });

    const int baud = VelocitaGPS(Canal.BaudRate, ric.Modello, opzioni.Receiver);

    const std::string classe = Canal.Canale == 1 ? std::string("GPS") : "GPS " + std::to_string(Canal.Canale);
    std::string modello = Trad_Fai("MsgNoDataDetected3%s");
    if (modello.empty())
        modello = "No %s data detected on port %s";
    const std::string messaggio = formatText(modello, {classe, nome});
    auto fallito = [&] {
        VKSuona(601);
        if (deps_.hooks.segnalaErrore)
            deps_.hooks.segnalaErrore(messaggio);
        return false;
    };

    std::optional<std::filesystem::path> percorso;
    {
        std::lock_guard rl(resolverMutex_);
        percorso = deps_.resolver.resolve(nome);
    }
    if (!percorso)
        return fallito();
    auto port = platform::SerialPort::open(*percorso, baud);
    if (!port)
        return fallito();
    port->flush(platform::SerialPort::Queue::Both);

    rt->timeoutScrittura = baud <= 9600 ? 50 : 100;
    Canal.HandlePort.store(port->fd());
    rt->port = std::move(port);
    Canal.IndexDatRic.store(0);
    if (CodaCorrezioni* coda = deps_.ntrip.Coda(Canal.Canale))
        coda->Svuota(); // corrections older than the port are of no use

    // The set-up script, queued behind whatever is still waiting.
    IngressoScript in = IngressoScriptCorrente();
    in.Ricevitore = ric;
    in.Opzioni = opzioni;
    const RisultatoScript script = Canal.Canale == 1 ? ScriptCanalePrincipale(in) : ScriptCanaleSecondario(in);
    AccodaScript(Canal, script);

    const bool principale = Canal.Canale == 1;
    deps_.gnss.Scrivi([&](GnssRecords& r) {
        if (script.Modello)
            r.Strumento.Tipo_HwSw.Modello = *script.Modello;
        if (script.AzzeraFreqLatenza) {
            r.Strumento.Opzioni.FreqStatusMode = -1;
            r.Strumento.StatoGPS.Latenza = -1;
        }
        if (script.ConfRicev)
            r.AlignNov.ConfRicev = true;
        // The base is looked for again after every opening of the main
        // receiver (not of the second or third, whose repair would otherwise
        // make the main position jump).
        if (principale) {
            r.Strumento.Base.Prevista = ric.CurrentGPSIsRTK();
            r.Strumento.Base.Attiva = false;
        }
    });
    return true;
}

int GnssChannels::VelocitaGPS(int BaudRate, std::string_view Modello, std::string_view Receiver)
{
    if (contieneVkIo(Modello, "SSII") || Receiver == "PUBX")
        return 4800;
    return BaudRate == 0 ? kBaudPredefinito : BaudRate;
}

int GnssChannels::VelocitaAperta(int canale)
{
    Runtime* rt = runtime(canale);
    if (!rt)
        return 0;
    std::lock_guard lock(rt->operazione);
    return rt->port ? rt->port->speed() : 0;
}

bool GnssChannels::VKChiudiGPSPorta(TZRCanalCom& Canal)
{
    Runtime* rt = runtime(Canal.Canale);
    if (!rt)
        return false;
    std::lock_guard lock(rt->operazione);
    const bool aveva = rt->ThreadReadPort.joinable() || rt->port;
    Canal.ThrAttiva.store(false);
    if (rt->ThreadReadPort.joinable()) {
        // The loop sees the stop within one tick (10 ms) plus one read.
        rt->ThreadReadPort.request_stop();
        rt->ThreadReadPort.join();
    }
    rt->ThreadReadPort = std::jthread();
    rt->port.reset();
    Canal.HandlePort.store(-1);
    return aveva;
}

bool GnssChannels::apriCanale(int n)
{
    TZRCanalCom* canal = deps_.conf.Canale(n);
    Runtime* rt = runtime(n);
    if (!canal || !rt)
        return false;
    std::lock_guard seq(rt->sequenza);
    // A channel that is still open is closed first, so its reader never
    // outlives the reopening.
    VKChiudiGPSPorta(*canal);

    const auto tool = deps_.attrezzo.Corrente();
    const RicevitoreCorrente ric = RicevitoreCorrente::Leggi(deps_.attrezzo, deps_.gnss);

    deps_.gnss.Scrivi([&](GnssRecords& r) {
        if (n == 1) {
            r.AlignNov.Attivo = ric.CurrentGPSUsePreciseDir();
            r.HeadingU.Attivo = false;
            r.InclinNov.Attivo = false;
        } else if (n == 2) {
            r.DoppioGPS.Attivo = false;
        } else {
            r.TriploGPS.Attivo = false;
        }
    });
    canal->ThrAttiva.store(false);
    if (!tool)
        return false;

    const std::string porta = n == 1 ? tool->GPSPort_1 : n == 2 ? tool->GPSPort_2 : tool->GPSPort_3;
    const bool portaCambiata = porta != canal->Port;
    {
        std::lock_guard lock(rt->operazione);
        canal->Port = porta;
        canal->BaudRate = n == 1 ? tool->GPSBaudRate_1 : n == 2 ? tool->GPSBaudRate_2 : tool->GPSBaudRate_3;
        canal->Bluetooth = n == 1 ? tool->GPSBluetooth_1 : n == 2 ? tool->GPSBluetooth_2 : tool->GPSBluetooth_3;
    }

    auto antennaAttiva = [&](bool attivo) {
        deps_.gnss.Scrivi([&](GnssRecords& r) { (n == 2 ? r.DoppioGPS : r.TriploGPS).Attivo = attivo; });
    };
    if (n >= 2) {
        const auto& configurata = n == 2 ? deps_.hooks.doppioGPSAttivo : deps_.hooks.triploGPSAttivo;
        if (!configurata || !configurata())
            return false;
        // The antenna's data comes from the position simulation.
        if (contieneVkIo(porta, "Simulator")) {
            antennaAttiva(true);
            return true;
        }
    }

    if (portaCambiata && canal->Bluetooth == 2) {
        if (!deps_.hooks.connessioneBLE || !deps_.hooks.connessioneBLE(porta, n))
            return false;
    }
    if (!VKApriGPSPorta(*canal))
        return false;
    {
        std::lock_guard lock(rt->operazione);
        if (!avviaLettore(*canal, *rt))
            return false;
    }
    if (n >= 2)
        antennaAttiva(true);
    return true;
}

bool GnssChannels::avviaLettore(TZRCanalCom& canal, Runtime& rt)
{
    if (!rt.port)
        return false;
    canal.ThrAttiva.store(true);
    rt.ThreadReadPort = std::jthread([this, &canal, &rt](std::stop_token st) {
        const std::string nome = "ThrReadPort" + std::to_string(canal.Canale);
        pthread_setname_np(pthread_self(), nome.c_str());
        CicloLettura(canal, rt, st);
    });
    return true;
}

void GnssChannels::chiudiCanale(int n)
{
    TZRCanalCom* canal = deps_.conf.Canale(n);
    Runtime* rt = runtime(n);
    if (!canal || !rt)
        return;
    std::lock_guard seq(rt->sequenza);
    VKChiudiGPSPorta(*canal);
}

void GnssChannels::CicloLettura(TZRCanalCom& Canal, Runtime& rt, std::stop_token st)
{
    if (!Canal.ThrAttiva.load())
        return;
    // The port stays open while this thread runs: closing joins it first.
    const std::shared_ptr<platform::SerialPort> port = rt.port;
    if (!port)
        return;
    CadenzaComandi cadenza;

    while (Canal.ThrAttiva.load() && !st.stop_requested()) {
        const auto inizio = Steady::now();
        const platform::SerialWait w = port->waitReadable(kTickLettura);
        const bool demo = deps_.hooks.demoAttiva && deps_.hooks.demoAttiva();
        bool portaViva = w == platform::SerialWait::Readable || w == platform::SerialWait::Timeout;
        if (w == platform::SerialWait::Readable)
            portaViva = PortaLeggiCaratteri(Canal, rt, demo);
        if (!portaViva) {
            // A receiver that is gone wakes poll at once: keep the tick
            // instead of spinning, and leave the rest to the watchdog.
            std::this_thread::sleep_until(inizio + std::chrono::milliseconds(kTickLettura));
        }

        const RicevitoreCorrente ric = RicevitoreCorrente::Leggi(deps_.attrezzo, deps_.gnss);
        const int frequenza = ric.CurrentGPSFrequency();
        if (deps_.ntrip.ThreadEnabled.load())
            inoltraCorrezioni(Canal, rt, ric.CurrentGPS_C_ComNav(), frequenza);

        if (ric.CurrentGPSNoComm())
            Canal.MsgToSend.Svuota();

        const std::uint32_t attesa = ric.CurrentGPSReceiver() == 3 ? 500 : 300;
        bool presa = false;
        if (auto riga = cadenza.Prossima(Canal, deps_.clock.now(), attesa, &presa))
            InviaStringaStandard(*riga, Canal, rt, frequenza);
        if (presa)
            dormi(5ms);
    }
    Canal.ThrAttiva.store(false);
}

bool GnssChannels::PortaLeggiCaratteri(TZRCanalCom& Canal, Runtime& rt, bool demo)
{
    platform::SerialWait stato{};
    const std::size_t n = rt.port->readAvailable(std::span(Canal.BufTmpBlkRcv.data(), kLettura), &stato);
    if (n == 0)
        return stato == platform::SerialWait::Timeout || stato == platform::SerialWait::Readable;
    if (!Canal.ThrAttiva.load())
        return true;
    // During a demo replay the replay feeds the parser; what the receiver
    // sends is read and dropped.
    if (demo)
        return true;
    const auto esito = AssemblaBlocco(Canal, std::span<const std::uint8_t>(Canal.BufTmpBlkRcv.data(), n), deps_.sink);
    if (esito == GnssLineOutcome::PurgeReceive)
        rt.port->flush(platform::SerialPort::Queue::Input);
    return true;
}

void GnssChannels::InviaStringaStandard(const std::string& Dati, TZRCanalCom& Canal, Runtime& rt, int frequenza)
{
    const std::string riga = RigaPerRicevitore(Dati, frequenza);
    if (riga.empty() || !rt.port)
        return;
    // The whole line at once: the reader thread is the port's only writer.
    rt.port->write(std::span(reinterpret_cast<const std::uint8_t*>(riga.data()), riga.size()), rt.timeoutScrittura,
                   /*drain=*/false);
    contaInvio(Canal);
}

void GnssChannels::contaInvio(TZRCanalCom& Canal)
{
    const platform::Tick ora = deps_.clock.now();
    if (Canal.ThrWriteFreqStart.load() == 0) {
        Canal.ThrWriteFreqStart.store(ora);
    } else if (platform::ticksBetween(Canal.ThrWriteFreqStart.load(), ora) >= 1000) {
        Canal.ThrWriteFreqValue.store(Canal.ThrWriteFreqCounter.load());
        Canal.ThrWriteFreqCounter.store(0);
        Canal.ThrWriteFreqStart.store(ora);
    }
    Canal.ThrWriteFreqCounter.fetch_add(1);
    Canal.ThrWriteLastSend.store(ora);
}

void GnssChannels::inoltraCorrezioni(TZRCanalCom& Canal, Runtime& rt, bool comNavC, int frequenza)
{
    CodaCorrezioni* coda = deps_.ntrip.Coda(Canal.Canale);
    if (!coda || coda->Conta() == 0 || !rt.port)
        return;
    // A ComNav C receiver takes corrections in automatic interface mode.
    if (comNavC) {
        InviaStringaStandard("INTERFACEMODE AUTO AUTO ON", Canal, rt, frequenza);
        dormi(5ms);
    }
    std::array<std::uint8_t, 4096> blocco;
    // At most 64 KB a round, so a flood of corrections cannot hold the loop.
    for (int i = 0; i < 16; ++i) {
        const std::size_t n = coda->Preleva(blocco);
        if (n == 0)
            break;
        rt.port->write(std::span<const std::uint8_t>(blocco.data(), n), rt.timeoutScrittura, /*drain=*/false);
    }
    if (comNavC) {
        dormi(5ms);
        InviaStringaStandard("INTERFACEMODE COMPASS COMPASS ON", Canal, rt, frequenza);
    }
}

IngressoScript GnssChannels::IngressoScriptCorrente() const
{
    IngressoScript in;
    in.Ricevitore = RicevitoreCorrente::Leggi(deps_.attrezzo, deps_.gnss);
    in.Opzioni = deps_.gnss.Leggi([](const GnssRecords& r) { return r.Strumento.Opzioni; });
    in.DisabilitaBase = deps_.impostazioni.DisabilitaBase.load();
    in.NtripAbilitato = deps_.ntrip.Abilitato.load();
    in.VKExtendedMode = deps_.programma.VKExtendedMode.load();
    in.VKModalita = deps_.programma.VKModalita;
    in.AlignNovAttivo = deps_.gnss.Leggi([](const GnssRecords& r) { return r.AlignNov.Attivo; });
    return in;
}

bool GnssChannels::RichiediRiparazione(int canale)
{
    Runtime* rt = runtime(canale);
    TZRCanalCom* canal = deps_.conf.Canale(canale);
    if (!rt || !canal)
        return false;
    std::lock_guard lock(rt->riparazioneMutex);
    if (rt->riparazioneInCorso.load())
        return false;
    // The previous repair has ended (its last step clears the flag).
    if (rt->riparatore.joinable())
        rt->riparatore.join();
    rt->riparazioneInCorso.store(true);
    canal->ThrRepairStatus.store(2);
    rt->riparatore = std::jthread([this, canale](std::stop_token st) { riparazione(canale, st); });
    return true;
}

void GnssChannels::riparazione(int n, std::stop_token st)
{
    TZRCanalCom* canal = deps_.conf.Canale(n);
    Runtime* rt = runtime(n);
    pthread_setname_np(pthread_self(), ("ThrGPSRepair" + std::to_string(n)).c_str());

    canal->ThrRepairStatus.store(2);
    VKChiudiComunicazione(n);
    canal->ThrRepairStatus.store(3);
    {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lk(m);
        cv.wait_for(lk, st, 500ms, [] { return false; });
    }
    if (!st.stop_requested())
        VKApriComunicazione(n);
    canal->ThrRepairStatus.store(4);
    canal->ThrRepairCount.fetch_add(1);
    canal->ThrRepairStatus.store(-1);
    rt->riparazioneInCorso.store(false);
}

void ThreadGPSControllo(TZRCanalCom& canal, GnssChannels& canali, platform::Tick ora, bool mappaMostrata,
                        bool simulato)
{
    if (!canal.ThrAttiva.load() || simulato)
        return;
    const bool fresco = platform::ticksBetween(canal.ThrReadLastRcv.load(), ora) < 1200;
    switch (canal.ThrRepairStatus.load()) {
    case -1:
        canal.ThrRepairFirstInvalid.store(ora);
        canal.ThrRepairStatus.store(fresco ? 0 : 1);
        break;
    case 0:
        if (platform::ticksBetween(canal.ThrRepairFirstInvalid.load(), ora) > 3000)
            canal.ThrRepairStatus.store(1);
        break;
    case 1: {
        if (fresco || !mappaMostrata) {
            canal.ThrRepairStatus.store(0);
            break;
        }
        const std::int32_t ritardo = canal.ThrRepairDelay.load();
        const std::uint64_t limite = static_cast<std::uint64_t>(ritardo > 0 ? ritardo : 0) * 1000u;
        if (platform::ticksBetween(canal.ThrRepairFirstInvalid.load(), ora) > limite)
            canali.RichiediRiparazione(canal.Canale);
        break;
    }
    default: // 2, 3, 4: a repair is running
        break;
    }
}

} // namespace velkor
