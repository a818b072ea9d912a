#include "app/barre_industria40_wiring.h"

#include <memory>
#include <string>
#include <utility>

#include "app/guida_automatica_wiring.h"
#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/barre_industria40.h"
#include "core/gruppi_dispositivi.h"
#include "core/servizi_dispositivi.h"
#include "core/view_porta.h"
#include "devices/barra_industria40.h"
#include "devices/dsp_caterpillar.h"
#include "devices/industria40.h"
#include "devices/industria40_auto.h"
#include "devices/profili_industria40.h"
#include "display/barre_industria40.h"
#include "display/draw_thread.h"
#include "display/sovrapposizioni_dispositivi.h"
#include "guidance/guida_automatica.h"

namespace velkor {
namespace {

template <class T>
const T* profiloBarraAttivo(const std::shared_ptr<DispositivoGen>& slot)
{
    const auto* p = dynamic_cast<const T*>(slot.get());
    return p && p->ThreadAttivo() ? p : nullptr;
}

} // namespace

DatiBarraIndustria DatiBarraIndustriaProgramma(ServiziProgramma& s)
{
    (void)s;
    // Everything from the published set: the drawing thread never reads
    // the program's own pointers, which the exit frees.
    const auto d = serviziDispositivi();
    const std::shared_ptr<TIndustria40> ind = d ? std::dynamic_pointer_cast<TIndustria40>(d->Industria40Gen) : nullptr;
    if (!d || !ind || !Industria40Attivo(*d))
        return {};
    ProfiliBarraIndustria p;
    if (d->IndRaccogliFruttaGen && d->IndRaccogliFruttaGen->ThreadAttivo())
        if (const auto* r = dynamic_cast<const TIndRaccogliFrutta*>(d->IndRaccogliFruttaGen.get())) {
            p.Velocita = r->Velocita();
            p.Carrello = r->Carrello();
        }
    if (const auto* r = profiloBarraAttivo<TIndRotopressa>(d->IndRotopressaGen)) {
        p.Balla = r->Balla();
        p.ContSec = r->ContSec();
    }
    if (const auto* r = profiloBarraAttivo<TIndPiantatrice>(d->IndPiantatriceGen))
        p.Pianta = r->Pianta();
    if (const auto* r = profiloBarraAttivo<TIndVendemmiatrice>(d->IndVendemmiatriceGen))
        p.Pallini = std::array<PallinoVendemmiatrice, 2>{r->Pallino(1), r->Pallino(2)};
    const std::shared_ptr<const ListeSensori> l = ind->Sensori();
    return CelleBarraIndustria(
        *l, ind->DoppiaPorta1(), ind->DoppiaPorta2(), [&ind](std::string_view porta) { return ind->NumeroPorta(porta); },
        [&ind](const SensoreIndustria40& x) { return ind->ViewSensore(x); }, p);
}

DatiBarraAutomatico DatiBarraAutomaticoProgramma(TApp& a, ServiziProgramma& s)
{
    DatiBarraAutomatico b;
    const auto d = serviziDispositivi();
    if (d) {
        if (const auto* c = profiloBarraAttivo<TDspCaterpillar>(d->DspCaterpillarGen)) {
            const StatoCaterpillar st = c->Stato();
            bool inverti = false;
            if (a.Attrezzo)
                if (const auto t = a.Attrezzo->Corrente())
                    inverti = t->DspCaterpillarDev.InvertiPos;
            b.Caterpillar.Attivo = true;
            b.Caterpillar.Automatico = c->Automatico();
            b.Caterpillar.PremutoSx = st.BtnSx.Premuto != 0;
            b.Caterpillar.PremutoDx = st.BtnDx.Premuto != 0;
            b.Caterpillar.TestoSx = std::to_string(inverti ? st.CnlDx.Canale : st.CnlSx.Canale);
            b.Caterpillar.TestoDx = std::to_string(inverti ? st.CnlSx.Canale : st.CnlDx.Canale);
        }
        if (d->DspPandrelGen && d->DspPandrelGen->ThreadAttivo()) {
            b.SeminatriceAttiva = true;
            b.SeminatriceAutomatico = d->DspPandrelGen->Automatico();
        }
    }
    if (const std::shared_ptr<TIndustria40AutoGen> r = d ? d->Industria40AutoGen : nullptr; r && r->AutomaticoAttivo()) {
        const TIndustria40AutoGen::Pannello p = r->StatoPannello();
        const auto canale = [&p](std::int32_t n) {
            return n > 0 && static_cast<std::size_t>(n) < p.Canale.size() ? std::to_string(p.Canale[static_cast<std::size_t>(n)])
                                                                           : std::string{};
        };
        const auto premuto = [&p](std::int32_t n) {
            return n > 0 && static_cast<std::size_t>(n) < p.Premuto.size() && p.Premuto[static_cast<std::size_t>(n)];
        };
        b.Automatico40.Attivo = true;
        b.Automatico40.Automatico = r->Automatico();
        b.Automatico40.PremutoSx = premuto(p.BtnSx);
        b.Automatico40.PremutoDx = premuto(p.BtnDx);
        b.Automatico40.TestoSx = canale(p.InvertiPos ? p.CnlDx : p.CnlSx);
        b.Automatico40.TestoDx = canale(p.InvertiPos ? p.CnlSx : p.CnlDx);
    }
    if (const TGuidaAutomaticaGen* g = s.GuidaAutomatica.Gen.get(); g && g->ThreadAttivo()) {
        b.AutosterzoAttivo = true;
        b.AutosterzoAutomatico = g->Automatico();
    }
    return b;
}

void RegistraBarreIndustria40(TApp& a, ServiziProgramma& s)
{
    SovrapposizioneMappa industria;
    industria.Codici = CodiciBarraIndustria();
    industria.Disegna = [&a, &s](TDraw& t) {
        if (!a.ViewPorta)
            return false;
        return DisegnaBarreIndustria(t, a.ViewPorta->BtnsGraf, DatiBarraIndustriaProgramma(s));
    };
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraIndustria, std::move(industria));
    SovrapposizioneMappa automatico;
    automatico.Codici = CodiciBarraAutomatico();
    automatico.Disegna = [&a, &s](TDraw& t) {
        if (!a.ViewPorta)
            return false;
        return DisegnaBarraAutomatico(t, a.ViewPorta->BtnsGraf, t.Deps().Immagini.get(),
                                      DatiBarraAutomaticoProgramma(a, s));
    };
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraAutomatico, std::move(automatico));
}

void LiberaBarreIndustria40(ServiziProgramma& s)
{
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraIndustria, {});
    s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraAutomatico, {});
}

} // namespace velkor
