/*
 * Keeps one slot per open serial port, with its user count, its queue of turns and a shared handle
 * to the device. Slot data and queues change under one pool mutex, while reads and writes run
 * outside it on a copied handle, so a slow device does not block the other ports. The mutex does
 * not serialise exchanges: callers must hold the turn around their reads and writes, since those
 * calls do not check it. Each wait has its own ticket, and a slot's generation number tells
 * waiters that their port was closed.
 */
#include "positioning/porte_usate.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/impostazioni.h"
#include "platform/serial_port.h"
#include "positioning/checksum_dispositivi.h"

namespace velkor {

namespace {

void pausa(int ms)
{
    // Zero and negative values mean no pause.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// The environment is kept by reference, so it must outlive the pool.
TPorteUsate::TPorteUsate(const DeviceIoEnv& env, platform::PortResolver resolver)
    : env_(env), resolver_(std::move(resolver))
{
}

TPorteUsate::~TPorteUsate()
{
    std::lock_guard lock(m_);
    for (auto& s : slots_) {
        s->port.reset();
        s->dati.Reset();
        s->turni.clear();
        ++s->generazione;
        s->cv.notify_all();
    }
}

// Applies from the next open or reopen; ports already open keep their device.
void TPorteUsate::ImpostaRisolutore(platform::PortResolver resolver)
{
    std::lock_guard lock(m_);
    resolver_ = std::move(resolver);
}

// An empty name marks a free slot, so it must never match. The returned pointer survives growth of
// the vector because the slots are allocated separately.
TPorteUsate::Slot_* TPorteUsate::trova(const std::string& nome) const
{
    if (nome.empty())
        return nullptr;
    for (const auto& s : slots_)
        if (s->dati.Nome == nome)
            return s.get();
    return nullptr;
}

// Call this after every change to the queue, before the lock is released, or copies taken by Slot
// would show an outdated queue.
void TPorteUsate::aggiornaTesto(Slot_& s)
{
    s.dati.Processi.clear();
    for (const auto& a : s.turni)
        s.dati.Processi += std::to_string(a.numero) + ",";
}

void TPorteUsate::ApriPorta(std::string_view Port, int BaudRate)
{
    const std::string nome = platform::normalizePortName(Port);
    if (nome.empty())
        return;
    // The icon is only chosen under the lock and shown after it is released, so the hook does not
    // run while the pool is blocked.
    int icona = 0;
    {
        std::lock_guard lock(m_);
        if (Slot_* s = trova(nome)) {
            ++s->dati.Utilizzo;
            if (BaudRate != s->dati.Velocita)
                icona = 2; // shared at another speed: it keeps its first one
        } else {
            // Opened under the pool lock, so two first users of one port
            // never both try to open it.
            std::unique_ptr<platform::SerialPort> port;
            // An unresolved name and a failed open both leave port null; no slot is taken, so the
            // failed caller is not counted as a user.
            if (auto percorso = resolver_.resolve(nome))
                port = platform::SerialPort::open(*percorso, BaudRate);
            if (!port) {
                icona = 4;
            } else {
                // Freed slots are reused before the list grows. The generation is left as it is,
                // so waiters from the slot's previous use still notice the change.
                auto libero = std::find_if(slots_.begin(), slots_.end(), [](const auto& x) { return x->dati.Nome.empty(); });
                if (libero == slots_.end()) {
                    slots_.push_back(std::make_unique<Slot_>());
                    libero = std::prev(slots_.end());
                }
                Slot_& s = **libero;
                s.dati.Assign(nome, BaudRate, port->fd());
                s.turni.clear();
                s.port = std::move(port);
            }
        }
    }
    if (icona != 0)
        if (const auto h = env_.hooks(); h.flashIcon)
            h.flashIcon(2, icona, 3);
}

void TPorteUsate::ChiudiPorta(std::string_view Port)
{
    const std::string nome = platform::normalizePortName(Port);
    std::lock_guard lock(m_);
    Slot_* s = trova(nome);
    if (!s)
        return;
    // A count of 2 drops to 1 and the port stays open; 1 drops to 0 and the slot is freed.
    if (--s->dati.Utilizzo <= 0) {
        // The device closes once the last read or write still using it ends.
        s->port.reset();
        s->dati.Reset();
        s->turni.clear();
        // Waiters compare this number with the one they saved, so it must change before they are
        // woken.
        ++s->generazione;
        s->cv.notify_all();
    }
}

// The index stays in range, but after the port is closed the same slot may serve another name.
int TPorteUsate::IndicePorta(std::string_view Port) const
{
    const std::string nome = platform::normalizePortName(Port);
    if (nome.empty())
        return -1;
    std::lock_guard lock(m_);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]->dati.Nome == nome)
            return static_cast<int>(i);
    return -1;
}

std::optional<TZRCommDisp> TPorteUsate::Slot(std::string_view Port) const
{
    const std::string nome = platform::normalizePortName(Port);
    std::lock_guard lock(m_);
    if (const Slot_* s = trova(nome))
        return s->dati;
    return std::nullopt;
}

// Joins the end of the queue and sleeps until its own ticket is at the head. On success the entry
// stays in the queue: being at the head is what holding the turn means, and rilascia removes it.
bool TPorteUsate::attendiTurno(const std::string& nome, int NumPr, std::stop_token stop, std::uint64_t* biglietto)
{
    std::unique_lock lock(m_);
    Slot_* s = trova(nome);
    if (!s)
        return false;
    // If this is 4 and the port is closed, the slot moves to 5. Even if it is reopened under
    // another name before this thread wakes, 5 differs from 4 and the wait fails.
    const std::uint64_t gen = s->generazione;
    // Tickets are unique across the pool, so two waits with the same user number stay distinct.
    const std::uint64_t mio = prossimoBiglietto_++;
    s->turni.push_back({NumPr, mio});
    aggiornaTesto(*s);

    // The wait releases the pool lock while sleeping. If a stop is requested when the ticket is
    // already at the head, the result is still true and the caller must give the turn back.
    const bool mioTurno = s->cv.wait(lock, stop, [&] {
        return s->generazione != gen || (!s->turni.empty() && s->turni.front().biglietto == mio);
    });
    // Tested before anything else, since the slot's queue may by now belong to another port.
    if (s->generazione != gen)
        return false; // the port was closed: its queue went with it
    if (!mioTurno) {
        // Stopped while waiting: leave the queue so nobody waits for us.
        const auto it = std::find_if(s->turni.begin(), s->turni.end(), [&](const Attesa& a) { return a.biglietto == mio; });
        if (it != s->turni.end())
            s->turni.erase(it);
        aggiornaTesto(*s);
        s->cv.notify_all();
        return false;
    }
    if (biglietto)
        *biglietto = mio;
    return true;
}

// Removes one entry, chosen by ticket, else by user number, else the head. An unknown port or an
// entry not found changes nothing.
void TPorteUsate::rilascia(const std::string& nome, std::optional<int> numero, std::optional<std::uint64_t> biglietto)
{
    std::lock_guard lock(m_);
    Slot_* s = trova(nome);
    if (!s || s->turni.empty())
        return;
    auto it = s->turni.begin(); // the holder, by default
    // A ticket from before a close and reopen is no longer found, so a late release cannot end
    // someone else's turn.
    if (biglietto) {
        it = std::find_if(s->turni.begin(), s->turni.end(), [&](const Attesa& a) { return a.biglietto == *biglietto; });
    } else if (numero) {
        // With the queue 21, 22, 21, number 21 removes the head, while 22 removes the waiting
        // second entry and leaves the holder in place.
        if (s->turni.front().numero != *numero)
            it = std::find_if(s->turni.begin(), s->turni.end(), [&](const Attesa& a) { return a.numero == *numero; });
    }
    if (it == s->turni.end())
        return;
    s->turni.erase(it);
    aggiornaTesto(*s);
    // Everyone is woken because each waiter checks for its own ticket; waking just one could pick
    // a thread that is not next.
    s->cv.notify_all();
}

bool TPorteUsate::InizioComunicazione(std::string_view Port, int NumPr, std::stop_token stop)
{
    return attendiTurno(platform::normalizePortName(Port), NumPr, std::move(stop), nullptr);
}

void TPorteUsate::FineComunicazione(std::string_view Port)
{
    rilascia(platform::normalizePortName(Port), std::nullopt, std::nullopt);
}

void TPorteUsate::FineComunicazione(std::string_view Port, int NumPr)
{
    rilascia(platform::normalizePortName(Port), NumPr, std::nullopt);
}

// The copied handle keeps the device open for the caller's read or write even if ChiudiPorta drops
// the slot's handle meanwhile.
std::shared_ptr<platform::SerialPort> TPorteUsate::porta(std::string_view Port) const
{
    const std::string nome = platform::normalizePortName(Port);
    std::lock_guard lock(m_);
    const Slot_* s = trova(nome);
    return s ? s->port : nullptr;
}

std::vector<std::uint8_t> TPorteUsate::LetturaByteDaSeriale(std::string_view Port, int Pausa)
{
    const auto p = porta(Port);
    if (!p)
        return {};
    std::vector<std::uint8_t> buf(4096);
    // The buffer shrinks to the bytes actually read, so a silent device gives an empty vector.
    buf.resize(p->read(buf, {kLetturaTotaleMs, kLetturaSilenzioMs}));
    pausa(Pausa);
    return buf;
}

std::vector<std::uint8_t> TPorteUsate::LetturaByteConTempi(std::string_view Port, platform::SerialReadTimeouts tempi,
                                                            std::size_t massimo, int Pausa)
{
    const auto p = porta(Port);
    if (!p)
        return {};
    // Asking for 10000 bytes gives a buffer of 4096.
    std::vector<std::uint8_t> buf(std::min(massimo, kRispostaMassima));
    buf.resize(p->read(buf, tempi));
    pausa(Pausa);
    return buf;
}

std::vector<std::uint8_t> TPorteUsate::LetturaRispostaDaSeriale(std::string_view Port, const RispostaCompleta& completa,
                                                                 int Pausa, std::stop_token stop)
{
    const auto p = porta(Port);
    if (!p)
        return {};
    // The deadline is set before the first read, so that read's time counts towards the total.
    const auto fine = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRispostaMassimaMs);
    std::vector<std::uint8_t> buf(kRispostaMassima);
    std::size_t letti = p->read(buf, {kLetturaTotaleMs, kLetturaSilenzioMs});
    // Without a completeness test, the first read is the whole reply.
    while (letti > 0 && letti < buf.size() && completa && !stop.stop_requested()) {
        // The test sees all bytes from the start of the reply, not just the latest piece.
        const Completezza c = completa(std::span(buf.data(), letti));
        if (c == Completezza::Intera)
            break;
        const auto resto =
            std::chrono::duration_cast<std::chrono::milliseconds>(fine - std::chrono::steady_clock::now()).count();
        if (resto <= 0)
            break;
        const int attesa = c == Completezza::Righe ? kAttesaRigheMs : kAttesaSeguitoMs;
        // New bytes go after those already held. With 150 ms left, an incomplete reply waits 150
        // ms rather than 200, and whole lines wait 40.
        const std::size_t n = p->read(std::span(buf).subspan(letti),
                                      {static_cast<int>(std::min<long long>(resto, attesa)), kLetturaSilenzioMs});
        if (n == 0)
            break;
        letti += n;
    }
    buf.resize(letti);
    pausa(Pausa);
    return buf;
}

bool TPorteUsate::RiapriPortaCaduta(std::string_view Port)
{
    const std::string nome = platform::normalizePortName(Port);
    std::lock_guard lock(m_);
    Slot_* s = trova(nome);
    if (!s)
        return false;
    if (s->port) {
        // Asks for the line state without waiting; anything but a hangup or an error counts as
        // present.
        const platform::SerialWait w = s->port->waitReadable(0);
        if (w != platform::SerialWait::Hangup && w != platform::SerialWait::Error)
            return true;
    }
    // Gone: the dead descriptor is let go (reads and writes do nothing
    // meanwhile), and the name is opened again, as ApriPorta does, under the
    // pool lock.
    s->port.reset();
    std::unique_ptr<platform::SerialPort> port;
    if (auto percorso = resolver_.resolve(nome))
        port = platform::SerialPort::open(*percorso, s->dati.Velocita);
    // The slot stays with no device but keeps its users and queue, so a later call can try again.
    if (!port)
        return false;
    // The generation is not touched, so threads waiting for a turn keep their places.
    s->dati.Handle = port->fd();
    s->port = std::move(port);
    return true;
}

int TPorteUsate::ScritturaByteSuSeriale(std::string_view Port, std::span<const std::uint8_t> lp, int Pausa)
{
    const auto p = porta(Port);
    if (!p)
        return 0;
    // An empty span skips the write, but the pause still applies.
    const std::size_t n = lp.empty() ? 0 : p->write(lp, kScritturaMs);
    pausa(Pausa);
    return static_cast<int>(n);
}

void TPorteUsate::SvuotaIngresso(std::string_view Port)
{
    if (const auto p = porta(Port))
        p->flush(platform::SerialPort::Queue::Input);
}

std::string TPorteUsate::LetturaDaSeriale(std::string_view Port)
{
    const std::string nome = platform::normalizePortName(Port);
    if (nome.empty())
        return {};
    return testoLetto(nome, LetturaByteDaSeriale(nome, kPausaCarattereMs));
}

std::string TPorteUsate::LetturaRispostaTesto(std::string_view Port,
                                              const std::function<Completezza(std::string_view)>& completa,
                                              std::stop_token stop)
{
    const std::string nome = platform::normalizePortName(Port);
    if (nome.empty())
        return {};
    RispostaCompleta c;
    // The wrapper refers to the caller's function, which is sound because it is used only within
    // this call. Without a function it stays empty and a single read is done.
    if (completa)
        c = [&completa](std::span<const std::uint8_t> b) {
            return completa(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        };
    return testoLetto(nome, LetturaRispostaDaSeriale(nome, c, kPausaCarattereMs, std::move(stop)));
}

std::string TPorteUsate::testoLetto(const std::string& nome, const std::vector<std::uint8_t>& bytes) const
{
    std::string testo(bytes.begin(), bytes.end());
    const auto hooks = env_.hooks();
    // The simulated answer replaces whatever was read, even when the port is not open; the trace
    // below then shows the substituted text.
    if (env_.simulazione() && !(hooks.portaNonSimulata && hooks.portaNonSimulata(nome)))
        testo = env_.SimulazioneScheda(nome);
    if (env_.impostazioni().VisualizzaRicezione.load())
        env_.MostraDatiRicevuti(nome, testo);
    return testo;
}

int TPorteUsate::ScritturaSuSeriale(std::string_view Port, std::string_view Comando, bool CheckSum, bool ACapo)
{
    const std::string nome = platform::normalizePortName(Port);
    if (nome.empty() || Comando.empty())
        return 0;
    // The checksum is added before the line end, so it does not cover CR LF.
    std::string comando = CheckSum ? GetStrChecksum(Comando) : std::string(Comando);
    if (ACapo)
        comando += "\r\n";
    // One byte at a time with a pause after each: the devices were built
    // for this pace.
    int scritti = 0;
    // The port is looked up for each byte, so if it closes midway the rest add 0 to the count.
    // Twelve bytes take at least 120 ms in pauses.
    for (char c : comando) {
        const std::uint8_t b = static_cast<std::uint8_t>(c);
        scritti += ScritturaByteSuSeriale(nome, std::span<const std::uint8_t>(&b, 1), kPausaCarattereMs);
    }
    if (env_.impostazioni().VisualizzaInvio.load())
        env_.MostraDatiInviati(nome, comando);
    return scritti;
}

TurnGuard::TurnGuard(TPorteUsate& pool, std::string_view Port, int NumPr, std::stop_token stop)
    : pool_(pool), nome_(platform::normalizePortName(Port))
{
    ottenuto_ = pool_.attendiTurno(nome_, NumPr, std::move(stop), &biglietto_);
}

// Releasing by ticket ends exactly this guard's turn, even if another entry has the same user
// number. The pool must outlive the guard.
TurnGuard::~TurnGuard()
{
    if (ottenuto_)
        pool_.rilascia(nome_, std::nullopt, biglietto_);
}

} // namespace velkor
