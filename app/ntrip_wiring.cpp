#include "app/ntrip_wiring.h"

#include "app/servizi_programma.h"
#include "core/program_state.h"

namespace velkor {

void RegistraNtrip(RegistroSistema& r, ServiziProgramma& s)
{
    PassoSistema crea;
    crea.Nome = "MountPoint";
    crea.Posto = PassoCreazione::MountPoint;
    crea.Crea = [&s](TApp& a) {
        if (!s.Ntrip)
            return; // no correction queues without the GNSS channels
        ServiziNtrip& n = s.ClientNtrip;
        n.Credenziali = std::make_unique<ArchivioCredenziali>(a.Programma.Directory /
                                                              std::string(kNomeFileCredenziali));
        MountPointHooks h;
        if (GnssState* gnss = a.Strumento.get())
            h.AntenneAttive = [gnss] {
                const GnssSnapshot g = gnss->Snapshot();
                return std::pair{g.DoppioGPS.Attivo, g.TriploGPS.Attivo};
            };
        if (TViewPorta* vista = a.ViewPorta.get())
            h.Messaggio = [vista](std::string_view testo) { vista->FlashMsg(testo, 0, 5); };
        n.MountPoint = std::make_unique<TMountPoint>(*s.Ntrip, a.Programma.fileImpostazioni(), *n.Credenziali,
                                                     std::move(h));
        n.Inoltro.Imposta(n.MountPoint.get());
    };
    crea.Libera = [&s](TApp&) {
        ServiziNtrip& n = s.ClientNtrip;
        n.Inoltro.Imposta(nullptr);
        n.MountPoint.reset(); // worker joined, settings written
        n.Credenziali.reset();
    };
    r.Registra(std::move(crea));

    PassoSistema thread;
    thread.Nome = "ThreadMountPoint";
    thread.Posto = PassoCreazione::ThreadMountPoint;
    thread.Ordine = OrdineAvvio::MountPoint;
    thread.Avvia = [&s](TApp&) {
        if (s.ClientNtrip.MountPoint)
            s.ClientNtrip.MountPoint->Avvia();
    };
    thread.SegnalaArresto = [&s](TApp&) {
        if (s.ClientNtrip.MountPoint)
            s.ClientNtrip.MountPoint->SegnalaArresto();
    };
    thread.AttendiArresto = [&s](TApp&, std::chrono::steady_clock::time_point scadenza) {
        return !s.ClientNtrip.MountPoint || s.ClientNtrip.MountPoint->AttendiArresto(scadenza);
    };
    r.Registra(std::move(thread));
}

} // namespace velkor
