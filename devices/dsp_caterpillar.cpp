/*
 * Runs the steering rules against the serial line, one exchange per cycle: ask for the buttons,
 * compute, then send a command if one is due. The worker computes on a copy of the state and
 * publishes it whole, so Stato() never shows a half-finished cycle. One mutex guards that state,
 * the other the automatic state and the simulated press, which callers may change while the worker
 * waits for a reply; no method holds both at once.
 */
#include "devices/dsp_caterpillar.h"

#include <utility>

#include "devices/dsp_controllo_semi.h"
#include "positioning/porte_usate.h"

namespace velkor {

// The base is initialised first, so d.Base is read before d is moved from.
TDspCaterpillar::TDspCaterpillar(Dipendenze d) : TDspSeriale(d.Base), d_(std::move(d)) {}

// The worker has to stop here: once the base destructor runs, the overrides and members it uses
// are gone.
TDspCaterpillar::~TDspCaterpillar() { FermaLavoratore(); }

void TDspCaterpillar::Commuta()
{
    // Negating takes a load and a store, which the atomic alone would not join; the lock keeps the
    // worker's own update from falling in between.
    std::lock_guard l(mAuto_);
    automatico_.store(-automatico_.load());
}

void TDspCaterpillar::Test(bool destro)
{
    std::lock_guard l(mAuto_);
    btnTest_.store(destro ? 2 : 1); // the right button is number 2, the left 1
    // Clearing the start time lets the worker begin the count at its next cycle, so a second press
    // gets the full duration again.
    testDa_.reset();
}

StatoCaterpillar TDspCaterpillar::Stato() const
{
    std::lock_guard l(m_);
    return stato_;
}

bool TDspCaterpillar::RiconosciModelli()
{
    mod050328_.store(Montato(kModello050328));
    mod551344_.store(Montato(kModello551344));
    return mod050328_.load() || mod551344_.load();
}

std::optional<PortaDispositivo> TDspCaterpillar::PortaCorrente() const
{
    if (!d_.Impostazioni)
        return std::nullopt;
    const auto dev = d_.Impostazioni();
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspCaterpillar::Prepara()
{
    std::lock_guard l(m_);
    stato_ = StatoCaterpillar{};
    attiva_ = false;
}

void TDspCaterpillar::invia(std::string_view porta, const std::string& riga)
{
    if (Base().Porte)
        Base().Porte->ScritturaSuSeriale(porta, riga, false, true);
}

void TDspCaterpillar::Ciclo(std::string_view porta, std::stop_token st)
{
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (!dev)
        return;
    const bool fase = d_.FaseLavorazione && d_.FaseLavorazione();
    std::int32_t btnTest = 0;
    {
        std::lock_guard l(mAuto_);
        automatico_.store(AutomaticoFase(automatico_.load(), fase));
        if (btnTest_.load() > 0) {
            const auto adesso = std::chrono::steady_clock::now();
            if (!testDa_)
                testDa_ = adesso;
            // Expiry is checked before the value is copied out, so the cycle that finds more than
            // 1000 ms elapsed already sees the button released.
            if (adesso - *testDa_ > kDurataTest) {
                btnTest_.store(0);
                testDa_.reset();
            }
        }
        btnTest = btnTest_.load();
    }

    std::string risposta;
    if (Base().Porte) {
        // Input left from an earlier exchange is dropped first, or it could be taken for the
        // answer to this request.
        Base().Porte->SvuotaIngresso(porta);
        Base().Porte->ScritturaSuSeriale(porta, dev->Cmd, false, true);
        risposta = Base().Porte->LetturaRispostaTesto(
            porta,
            [](std::string_view t) { return RispostaIngressiIntera(t) ? Completezza::Righe : Completezza::Incompleta; },
            st);
    }
    // A stop may have cut the reply short, so nothing is computed or sent from it.
    if (st.stop_requested())
        return;
    const double distanza = d_.Distanza ? d_.Distanza() : 0.0;

    StatoCaterpillar s = Stato();
    ElaboraPulsanti(s, risposta, btnTest);
    {
        std::lock_guard l(mAuto_);
        // Read again, since Commuta may have changed it during the serial exchange.
        std::int32_t a = automatico_.load();
        GestioneAutomatico(s, *dev, a, distanza);
        automatico_.store(a);
    }
    ValoreToComando(s, *dev);
    const RigaCaterpillar riga = ElaboraComando(s, *dev);
    {
        std::lock_guard l(m_);
        stato_ = s;
    }
    // An active command is sent again every cycle, even unchanged. The rest line goes out only on
    // the change from active to idle.
    if (riga.Attiva)
        invia(porta, riga.Testo);
    else if (attiva_)
        invia(porta, RigaRiposoCaterpillar(dev->Cmd)); // the demand ended
    attiva_ = riga.Attiva;
}

void TDspCaterpillar::Riposo(std::string_view porta)
{
    {
        std::lock_guard l(m_);
        for (RDspCaterpillarPulsante* b : {&stato_.BtnSx, &stato_.BtnDx, &stato_.BtnAuto})
            b->Premuto = 0;
        for (RDspCaterpillarCanale* c : {&stato_.CnlSx, &stato_.CnlDx}) {
            c->Valore = 0.0;
            c->Comando = 0;
            c->CmdFisso = 0;
            c->OK = false;
            c->Canale = 0;
            c->CnlNullo = 0;
        }
    }
    // Cleared so that a following idle cycle does not send the rest line a second time.
    attiva_ = false;
    const auto dev = d_.Impostazioni ? d_.Impostazioni() : std::nullopt;
    if (dev)
        invia(porta, RigaRiposoCaterpillar(dev->Cmd));
}

} // namespace velkor
