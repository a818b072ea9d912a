// labels: shell threads
//
// The shell with real threads: the watchdog replaces a worker whose
// heartbeat stopped (once, counted) and gives up in order on one that does
// not end; a window asked for by another thread is opened by the window
// timer and its answer reaches the asking thread; the start-up update
// hand-shake always unlocks the touches.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include "core/aggiornamento_avvio.h"
#include "core/coda_finestre.h"
#include "core/impostazioni.h"
#include "core/inizializza.h"
#include "core/main_shell.h"
#include "core/program_state.h"
#include "core/stato_shell.h"
#include "core/support/shell_finta.h"
#include "platform/clock.h"

namespace velkor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A worker that beats with the (fake) time of the shell until told to stop
// beating; it always answers a stop request, unless told to hang.
class Lavoratore final : public ThreadSorvegliato {
public:
    explicit Lavoratore(platform::Clock& clock) : clock_(clock) {}
    // The hang flag is cleared before the stop request and the join: with appeso_ still set the
    // loop would go on for ever and the join would not return. A thread already joined by
    // AttendiArresto is no longer joinable and is skipped.
    ~Lavoratore() override
    {
        sblocca();
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

    platform::Tick UltimoBattito() const override { return battito_.load(); }
    // The end flag and the first beat are set before the thread exists. A caller that looks
    // straight after a restart thus finds a beat of the present time, and AttendiArresto does not
    // take the end of the former thread for that of the new one.
    void Inizia() override
    {
        fermo_.store(false);
        battito_.store(clock_.now());
        ++avvii_;
        thread_ = std::jthread([this](std::stop_token st) {
            // A stop request ends the loop only while appeso_ is false, so a hung worker keeps
            // turning after SegnalaArresto. fermo_ is set after the last turn.
            while (!st.stop_requested() || appeso_.load()) {
                if (!sospeso_.load())
                    battito_.store(clock_.now());
                std::this_thread::sleep_for(1ms);
            }
            fermo_.store(true);
        });
    }
    void SegnalaArresto() override { thread_.request_stop(); }
    // Polls fermo_ against the real steady clock, since the fake clock moves only when a test
    // advances it. On false the thread is still running and still joinable; on true it has been
    // joined, so Inizia must come before another call.
    bool AttendiArresto(std::chrono::milliseconds limite) override
    {
        const auto fine = std::chrono::steady_clock::now() + limite;
        while (!fermo_.load()) {
            if (std::chrono::steady_clock::now() >= fine)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        thread_.join();
        return true;
    }

    // Inizia does not clear this flag, so a replacement thread also stays silent after its start
    // beat until riprendeABattere is called.
    void smetteDiBattere() { sospeso_.store(true); }
    void riprendeABattere() { sospeso_.store(false); }
    void appendi() { appeso_.store(true); }
    void sblocca() { appeso_.store(false); }
    int avvii() const { return avvii_.load(); }

private:
    platform::Clock& clock_;
    std::jthread thread_;
    std::atomic<platform::Tick> battito_{0};
    std::atomic<bool> sospeso_{false};
    std::atomic<bool> appeso_{false};
    std::atomic<bool> fermo_{true};
    std::atomic<int> avvii_{0};
};

// Builds a shell with a fake window and a fake clock, so that the tests call the timer methods by
// hand and decide when time passes.
class ShellThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id plus a counter: tests in one process and test programs running side by side
        // get different directories.
        static std::atomic<int> n{0};
        dir_ = fs::temp_directory_path() /
               ("velkor_shell_thr_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::create_directories(dir_);
        statoShell().Switch = {};
        statoShell().ThreadNonFermati = 0;
        statoShell().CodiceUscita = 0;
        // A test that closes the shell leaves the queue refusing requests, so it is reopened for
        // the next one.
        codaFinestre().Riapri();
        p_.Directory = dir_;
        p_.VKModalita = 1;
        s_.setFile(p_.fileImpostazioni());
        VelkorInizializza(app_, registro_);
        app_.ViewPorta->ImpostaDimensioniClient(1024, 768);
        p_.AppStatus = 1;
        ShellHooks h;
        h.Suona = [](int) {};
        h.VelkorTermina = [] { return true; };
        shell_ = std::make_unique<MainShell>(app_, win_, clock_, std::move(h), "Orvalenzia A",
                                             std::vector<std::string>{});
        shell_->ImpostaAttesaThread(200ms);
    }
    void TearDown() override
    {
        installaLogErrori(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    // Declaration order matters: app_ is built from p_ and s_, win_ from r_, and shell_ comes last
    // so that it is destroyed before the objects it was built on.
    ProgramState p_;
    Impostazioni s_;
    TApp app_{p_, s_};
    RegistroSistema registro_;
    platform::FakeClock clock_{500000};
    test::Registro r_;
    test::FinestraFinta win_{r_};
    std::unique_ptr<MainShell> shell_;
};

TEST_F(ShellThreadsTest, AWorkerWhoseHeartbeatStopsIsRestartedOnceAndCounted)
{
    Lavoratore calcoli(clock_);
    calcoli.Inizia();
    app_.ThrCalcoli = &calcoli;
    for (int i = 0; i < 20; ++i)
        shell_->TmrSblocchiTimer();

    calcoli.smetteDiBattere();
    // Let the worker's last beat land before time moves on.
    std::this_thread::sleep_for(5ms);
    // The last beat stays at 500000 while the clock now reads 510001, an age of 10001.
    clock_.advance(10001);
    shell_->TmrSblocchiTimer();
    EXPECT_EQ(calcoli.avvii(), 2);
    EXPECT_EQ(app_.StatoGen->SbloccoThrCalcoli.load(), 1);

    // The new thread beats again: no further restart.
    calcoli.riprendeABattere();
    // The restart stored 510001 as the start beat and the fake clock stands still, so the beat has
    // age 0 in these turns, whenever the new thread first runs.
    for (int i = 0; i < 5; ++i)
        shell_->TmrSblocchiTimer();
    EXPECT_EQ(calcoli.avvii(), 2);
    EXPECT_EQ(app_.StatoGen->SbloccoThrCalcoli.load(), 1);
    EXPECT_EQ(statoShell().ThreadNonFermati.load(), 0);
}

TEST_F(ShellThreadsTest, AHungWorkerIsCountedAndTheProgramClosesInOrder)
{
    Lavoratore grafico(clock_);
    grafico.Inizia();
    app_.ThrGraf = &grafico;
    for (int i = 0; i < 20; ++i)
        shell_->TmrSblocchiTimer();
    grafico.smetteDiBattere();
    // Silent and hung together: the stop request is ignored and AttendiArresto gives false. The
    // worker is then not started again, which is why its start count stays at 1 and the restart
    // counter at 0.
    grafico.appendi();
    std::this_thread::sleep_for(5ms);
    clock_.advance(20000);
    shell_->TmrSblocchiTimer();
    EXPECT_EQ(statoShell().ThreadNonFermati.load(), 1);
    EXPECT_EQ(statoShell().CodiceUscita.load(), MainShell::kUscitaThreadBloccato);
    EXPECT_EQ(app_.StatoGen->SbloccoThrGraf.load(), 0);
    EXPECT_EQ(grafico.avvii(), 1);
    EXPECT_EQ(p_.AppStatus.load(), 2);
    shell_->TmrSblocchiTimer();  // the orderly close
    EXPECT_EQ(p_.AppStatus.load(), 3);
    EXPECT_TRUE(win_.Timer(TimerShell::Chiudi).first);
    grafico.sblocca();
}

TEST_F(ShellThreadsTest, AWindowAskedForByAnotherThreadOpensOnTheWindowTimer)
{
    std::atomic<bool> aperta{false};
    // Needs no atomic: the function of the request runs inside TmrFinestraTimer, on the same
    // thread that reads the id below.
    std::thread::id threadFinestra;
    // The future travels back through a promise. Waiting for it proves that Richiedi has returned,
    // so the request is already made when the timer method runs.
    std::promise<std::future<int>> consegna;
    std::jthread calcoli([&] {
        consegna.set_value(codaFinestre().Richiedi<int>([&] {
            threadFinestra = std::this_thread::get_id();
            aperta.store(true);
            return 42;
        }));
    });
    std::future<int> risposta = consegna.get_future().get();
    // The asking thread is never blocked: it looks at the answer and goes on.
    EXPECT_EQ(risposta.wait_for(0ms), std::future_status::timeout);
    EXPECT_FALSE(aperta.load());
    shell_->TmrFinestraTimer();
    EXPECT_TRUE(aperta.load());
    EXPECT_EQ(threadFinestra, std::this_thread::get_id());
    ASSERT_EQ(risposta.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(risposta.get(), 42);
}

TEST_F(ShellThreadsTest, WindowsStillWaitingAtTheCloseAreDropped)
{
    std::future<int> risposta = codaFinestre().Richiedi<int>([] { return 1; });
    shell_->CloseApp();
    // A dropped request abandons its answer, which makes the future ready with a future_error.
    // Readiness is asserted first because get on a pending request would block the test.
    ASSERT_EQ(risposta.wait_for(0ms), std::future_status::ready);
    EXPECT_THROW(risposta.get(), std::future_error);
    std::future<int> dopo = codaFinestre().Richiedi<int>([] { return 2; });
    EXPECT_THROW(dopo.get(), std::future_error);
}

// ---------------------------------------------------------------------------
// Start-up update hand-shake

class AggiornamentoTest : public ::testing::Test {
protected:
    // Polls for at most 5000 turns of 1 ms, about five seconds or somewhat more, and returns in
    // either case. A timeout shows up in the caller's next check of the same flag.
    void attendi(const std::function<bool()>& cond)
    {
        for (int i = 0; i < 5000 && !cond(); ++i)
            std::this_thread::sleep_for(1ms);
    }
    ProgramState p_;
    platform::FakeClock clock_{0};
};

TEST_F(AggiornamentoTest, WithoutAnUpdateClientTouchesAreUnlocked)
{
    ControlloAggiornamentoAvvio c(p_, false, {}, clock_);
    c.Avvia();
    attendi([&] { return p_.Aggiorn_FineProcesso.load(); });
    EXPECT_TRUE(p_.Aggiorn_FineProcesso.load());
    EXPECT_FALSE(p_.Aggiorn_InizioProcesso.load());
    EXPECT_TRUE(c.AttendiArresto(std::chrono::steady_clock::now() + 2s));
}

TEST_F(AggiornamentoTest, AFailingCheckStillUnlocksTouches)
{
    AggiornamentoHooks h;
    h.ScaricaFileInf = [](std::stop_token) { throw std::runtime_error("no network"); };
    h.RichiestaAggiornamento = [](std::stop_token) -> bool { throw std::runtime_error("server down"); };
    ControlloAggiornamentoAvvio c(p_, false, h, clock_);
    // Esegui runs the check on the test thread, with a stop token that can never be stopped. An
    // exception leaving it would therefore fail the test here.
    c.Esegui({});
    EXPECT_TRUE(p_.Aggiorn_FineProcesso.load());
    EXPECT_FALSE(p_.Aggiorn_FaiRichiesta.load());
}

TEST_F(AggiornamentoTest, IgnoreUpdateStillFetchesTheInfFiles)
{
    bool inf = false;
    bool chiesto = false;
    AggiornamentoHooks h;
    h.ScaricaFileInf = [&](std::stop_token) { inf = true; };
    // The true passed to the constructor below is what keeps this hook from being called.
    h.RichiestaAggiornamento = [&](std::stop_token) { return chiesto = true; };
    ControlloAggiornamentoAvvio c(p_, true, h, clock_);
    c.Esegui({});
    EXPECT_TRUE(inf);
    EXPECT_FALSE(chiesto);
    EXPECT_TRUE(p_.Aggiorn_FineProcesso.load());
}

TEST_F(AggiornamentoTest, AcceptedUpdateDownloadsAndClosesRefusedOneUnlocks)
{
    for (const bool accetta : {true, false}) {
        SCOPED_TRACE(accetta);
        ProgramState p;
        std::atomic<int> download{0};
        AggiornamentoHooks h;
        h.RichiestaAggiornamento = [](std::stop_token) { return true; };
        h.DownloadAggiornamento = [&](std::stop_token) {
            ++download;
            return true;
        };
        ControlloAggiornamentoAvvio c(p, false, h, clock_);
        c.Avvia();
        attendi([&] { return p.Aggiorn_FaiRichiesta.load(); });
        // Takes the request and clears it in one step. Without a request there is nothing to
        // answer, so the test stops here.
        ASSERT_TRUE(p.Aggiorn_FaiRichiesta.exchange(false));
        EXPECT_FALSE(p.Aggiorn_FineProcesso.load());  // still locked while the operator decides
        // The answer is one flag. The download flag leads to the hook, which returns true, so the
        // program is told to close and touches stay locked; the end flag releases the waiting
        // thread without a download.
        if (accetta)
            p.Aggiorn_FaiDownload = true;
        else
            p.Aggiorn_FineProcesso = true;
        EXPECT_TRUE(c.AttendiArresto(std::chrono::steady_clock::now() + 5s));
        EXPECT_EQ(download.load(), accetta ? 1 : 0);
        EXPECT_EQ(p.Aggiorn_ChiudiApp.load(), accetta);
        EXPECT_EQ(p.Aggiorn_FineProcesso.load(), !accetta);
    }
}

TEST_F(AggiornamentoTest, AStopWhileWaitingForTheOperatorUnlocksAndEnds)
{
    AggiornamentoHooks h;
    h.RichiestaAggiornamento = [](std::stop_token) { return true; };
    ControlloAggiornamentoAvvio c(p_, false, h, clock_);
    c.Avvia();
    attendi([&] { return p_.Aggiorn_FaiRichiesta.load(); });
    // Nobody has answered, so the stop is the way out of the wait, and the end flag checked below
    // must come from the check itself.
    c.SegnalaArresto();
    EXPECT_TRUE(c.AttendiArresto(std::chrono::steady_clock::now() + 5s));
    EXPECT_TRUE(p_.Aggiorn_FineProcesso.load());
}

} // namespace
} // namespace velkor
