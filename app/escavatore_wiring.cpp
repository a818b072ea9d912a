#include "app/escavatore_wiring.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/servizi_programma.h"
#include "core/attrezzo.h"
#include "core/ini_file.h"
#include "core/log_errori.h"
#include "core/messaggio_inquadrato.h"
#include "core/suoni.h"
#include "display/barra_escavatore.h"
#include "piledriver/escavatore.h"
#include "positioning/geometria_macchina.h"

namespace velkor {

void AbilitazioneEscavatoreProgramma(TApp& a, ServiziProgramma& s)
{
    if (!s.EscavatoreMcn)
        return;
    const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
    s.EscavatoreMcn->Abilitazione(a.Programma.VKModalita, t ? t->Attrezzatura : std::string());
}

bool EscavatoreAbilitatoProgramma(const ServiziProgramma& s)
{
    return s.EscavatoreMcn && s.EscavatoreMcn->Abilitato();
}

bool EscavatoreSenzaCabinaProgramma(const ServiziProgramma& s)
{
    return EscavatoreAbilitatoProgramma(s) && s.EscavatoreMcn->CabinaAssente();
}

void RegistraEscavatore(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema p;
    p.Nome = "EscavatoreMcn";
    p.Posto = PassoCreazione::EscavatoreMcn;
    p.Crea = [&s](TApp& a) {
        DipendenzeEscavatore d;
        d.Set = [&a] {
            const auto t = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr;
            return t ? t->EscavatoreSet : TEscavatoreSet{};
        };
        d.ModificaSet = [&a](const std::function<void(TEscavatoreSet&)>& f) {
            if (a.Attrezzo)
                a.Attrezzo->ModificaCorrente([&f](TDatiAttrezzo& t) { f(t.EscavatoreSet); });
        };
        d.DistanzaBersaglio = [&a](double e, double n) -> std::optional<double> {
            const BersaglioPalo b = a.Programma.Bersaglio_ABPPali.get();
            if (!b.Valido)
                return std::nullopt;
            return std::hypot(e - b.X, n - b.Y);
        };
        d.Suona = [](int c) { VKSuona(c); };
        d.Tono = [](int f, int ms) { VKTono(f, ms); };
        d.Millisecondi = [] { return static_cast<std::int64_t>(OraDelGiornoMs()); };
        s.EscavatoreMcn = std::make_shared<TEscavatoreMcn>(std::move(d));
        IniFile ini;
        if (ini.load(a.Programma.fileImpostazioni()))
            s.EscavatoreMcn->Importa(ini);
        s.DispositiviComandi.Escavatore = s.EscavatoreMcn;
        // The bar of the map, while the excavator works without its cabin.
        SovrapposizioneMappa barra;
        barra.Codici = CodiciBarraEscavatore();
        barra.Disegna = [&a, &s](TDraw& t) {
            const TEscavatoreMcn* e = s.EscavatoreMcn.get();
            if (!e || !a.ViewPorta)
                return false;
            DatiBarraEscavatore b;
            b.Abilitato = e->Abilitato();
            b.CabinaAssente = e->CabinaAssente();
            b.PiantaAbilitata = e->PiantaAbilitata();
            b.PosizioneTerra = e->PosizioneTerra();
            b.AltezzaPiomboDaTerra = e->AltezzaPiomboDaTerra();
            if (const auto tool = a.Attrezzo ? a.Attrezzo->Corrente() : nullptr) {
                b.FattaCalibBasePiombo = tool->EscavatoreSet.FattaCalibBasePiombo;
                b.DislCalibBasePiombo = tool->EscavatoreSet.DislCalibBasePiombo;
            }
            return DisegnaBarraEscavatore(t, a.ViewPorta->BtnsGraf, b);
        };
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraEscavatore, std::move(barra));
    };
    p.Libera = [&s](TApp& a) {
        s.Sovrapposizioni.Imposta(SovrapposizioneDispositivo::BarraEscavatore, {});
        s.DispositiviComandi.Escavatore.reset();
        if (s.EscavatoreMcn) {
            // The three options go back into VELKOR.INI (the other keys stay).
            IniFile ini;
            const auto file = a.Programma.fileImpostazioni();
            if (ini.load(file)) {
                const std::string prima = ini.toBytes();
                s.EscavatoreMcn->Esporta(ini);
                std::string errore;
                if (ini.toBytes() != prima && !ini.save(file, &errore))
                    VKSalvaLOGErrori("Escavatore: " + errore);
            }
        }
        s.EscavatoreMcn.reset();
    };
    r.Registra(std::move(p));

    PassoSistema abil;
    abil.Nome = "AbilitazioneEscavatore";
    abil.Posto = PassoCreazione::AbilitazioneEscavatore;
    abil.Crea = [&s](TApp& a) { AbilitazioneEscavatoreProgramma(a, s); };
    r.Registra(std::move(abil));
}

void ContestoEscavatore(ContestoGeometria& c, const ServiziProgramma& s)
{
    if (s.EscavatoreMcn)
        s.EscavatoreMcn->Contesto(c.Escavatore);
}

} // namespace velkor
