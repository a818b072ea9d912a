/*
 * Turns the catalogue rows of the mounted models into settings of the board layer, then keeps a
 * worker handing board statuses back to that layer. AttivaThread drives it all: it works out one
 * flag per model, and the Settaggio steps read that same set, first for the mode, then per port,
 * then for the picture, before the ports are opened and the worker starts. The worker's steps use
 * this object and its dependencies, which must therefore outlive it. Other threads see the flags
 * through a mutex.
 */
#include "devices/box_attrezzo40.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "devices/industria40_auto.h"

namespace velkor {
namespace {

bool unoDi(const FlagModelli& f, const std::vector<Modello>& modelli)
{
    return std::any_of(modelli.begin(), modelli.end(),
                       [&f](Modello m) { return f[static_cast<std::size_t>(m)]; });
}

// Trims only the two ends and keeps inner blanks: " rullo 3 " becomes "RULLO 3". Text made of
// blanks alone gives an empty string. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string maiuscoloSenzaSpazi(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto primo = s.find_first_not_of(" \t\r\n");
    if (primo == std::string::npos)
        return {};
    const auto ultimo = s.find_last_not_of(" \t\r\n");
    return s.substr(primo, ultimo - primo + 1);
}

} // namespace

TIndBoxAttrezzo40::TIndBoxAttrezzo40(Dipendenze d) : d_(std::move(d)) {}

// The worker's steps capture this, so it is stopped before the members they use are destroyed.
TIndBoxAttrezzo40::~TIndBoxAttrezzo40() { lav_.Ferma(); }

FlagModelli TIndBoxAttrezzo40::Flag() const
{
    std::lock_guard lock(m_);
    return flag_;
}

void TIndBoxAttrezzo40::SettaggioModalita(const FlagModelli& f) const
{
    TIndustria40& ind = *d_.Ind;
    if (f[static_cast<std::size_t>(Modello::ModPoettinger1)])
        ind.ImpostaDoppiaScheda(1, true);
    bool ethernet = false, entrambi = false;
    for (const RigaCatalogo& r : RigheCatalogo()) {
        if (!unoDi(f, r.Modelli))
            continue;
        ethernet = ethernet || r.Modalita == Modo::Ethernet;
        entrambi = entrambi || r.Modalita == Modo::SerialeOEthernet;
    }
    if (ethernet)
        ind.ImpostaModi(1, false, true);
    // Comes after the LAN-only case and reads the serial mode back from the layer, so it keeps
    // whatever serial choice stands by then. Rows that are serial only cause no call here.
    if (entrambi)
        ind.ImpostaModi(1, ind.ModoSeriale(1), true);
}

void TIndBoxAttrezzo40::SettaggioScheda(const FlagModelli& f, std::string_view porta) const
{
    if (porta.empty())
        return;
    TIndustria40& ind = *d_.Ind;
    // The board's kind is the layer's: a LAN board is a board address,
    // anything else (whatever the name of the serial port) is serial.
    const bool ethernet = TIndustria40::PortaEthernet(porta);
    // A true result ends the set-up of this port: no catalogue setting or sensor is added on top.
    if (ind.SettaggioDaFile(porta, 0))
        return;
    for (const RigaCatalogo& r : RigheCatalogo()) {
        if (!unoDi(f, r.Modelli))
            continue;
        if (r.InclinazioniDaScheda)
            ind.SetInclinazioniDaScheda(porta, true);
        if (r.AzzeraContAutomatico)
            ind.SetAzzeraContAutomatico(porta, true);
        if (*r.StatusLettura != '\0')
            ind.SetStatusLettura(porta, r.StatusLettura);
        for (const SensoreCatalogo& s : r.Sensori)
            ind.NewSensore(s.Tipo, porta, ethernet ? s.Ethernet : s.Seriale, 0, "");
        if (r.ContatoriGrezzi)
            ind.ImpostaContatoriGrezzi(porta);
        // Auto is optional: without it the channels and buttons are skipped, while the row's other
        // settings still apply.
        if (r.FilaAutomatica && d_.Auto) {
            TIndustria40Auto& a = *d_.Auto;
            a.ImpostaCanali(1, 2);
            a.ImpostaBottoni(1, 2, 3);
            a.NewCanale(porta, "PWM1");
            a.NewCanale(porta, "PWM2");
            a.NewJoystick(porta, "btn1", false, "dn");
            a.NewJoystick(porta, "btn2", false, "dn");
            a.NewJoystick(porta, "btn3", true, "Automatic");
        }
    }
}

std::string TIndBoxAttrezzo40::SettaggioImmagine(const FlagModelli& f) const
{
    std::string nome;
    for (const auto& [m, immagine] : ImmaginiCatalogo()) {
        if (!f[static_cast<std::size_t>(m)])
            continue;
        // Each mounted model overwrites the choice before it, so the last one in the list decides,
        // even when its "@" yields an empty name and no picture is set. string_view compares the
        // text; == on two char pointers would compare addresses.
        nome = std::string_view(immagine) == "@" ? maiuscoloSenzaSpazi(d_.NomeAttrezzo ? d_.NomeAttrezzo() : "")
                                                 : std::string(immagine);
    }
    if (!nome.empty())
        d_.Ind->ImpostaPictures(nome);
    return nome;
}

void TIndBoxAttrezzo40::AttivaThread()
{
    if (lav_.Attivo() || !d_.Ind)
        return;
    FlagModelli f{};
    for (const ModelloCatalogo& m : CatalogoBox())
        f[static_cast<std::size_t>(m.Id)] = d_.Montato && d_.Montato(m.Nome);
    {
        // Montato has already run outside the lock, so readers wait only for this copy. It comes
        // before the early return, so a start with nothing mounted still replaces the old flags
        // with all false.
        std::lock_guard lock(m_);
        flag_ = f;
    }
    if (std::none_of(f.begin(), f.end(), [](bool b) { return b; }))
        return;
    TIndustria40& ind = *d_.Ind;
    SettaggioModalita(f);
    ind.OttieniPorte1();
    const std::string p1 = ind.Porta(1);
    const std::string p2 = ind.Porta(2);
    SettaggioScheda(f, p1);
    SettaggioScheda(f, p2);
    SettaggioImmagine(f);
    ind.SettaggioDefault();
    ind.ApriPorte({p1, p2});
    LavoratoreProfilo40::Passi p;
    // Both ports are read before row following runs, so it works on what this cycle received, and
    // a stop request keeps it from commanding again. The port names are captured by value because
    // the steps run after AttivaThread has returned.
    p.Ciclo = [this, p1, p2](std::stop_token st) {
        riceviValori(p1, st);
        riceviValori(p2, st);
        if (d_.Auto && d_.Auto->AutomaticoAttivo() && !st.stop_requested())
            d_.Auto->GestioneAutomatico(p1);
        return true;
    };
    // A cycle abandoned on an error: its outputs go neutral and the next one
    // starts afresh.
    p.Abbandona = [this, p1] {
        if (d_.Auto)
            d_.Auto->Neutro(p1);
    };
    p.Fine = [this, p1] {
        if (d_.Auto && d_.Auto->AutomaticoAttivo())
            d_.Auto->Neutro(p1);
    };
    p.ChiudiPorte = [this, p1, p2] { d_.Ind->ChiudiPorte({p1, p2}); };
    lav_.Avvia(std::move(p), d_.Pausa);
}

void TIndBoxAttrezzo40::riceviValori(std::string_view porta, std::stop_token st)
{
    TIndustria40& ind = *d_.Ind;
    if (porta.empty() || !ind.ValoreAttesa(porta) || !ind.DeviceAttivo())
        return;
    ind.SetParametri(ind.RicezioneStatus(porta, st), porta);
}

void TIndBoxAttrezzo40::SegnalaArresto() { lav_.SegnalaArresto(); }

bool TIndBoxAttrezzo40::AttendiArresto(std::chrono::steady_clock::time_point scadenza)
{
    return lav_.AttendiArresto(scadenza);
}

void TIndBoxAttrezzo40::DisattThread() { DisattivaLavoratore(lav_); }

} // namespace velkor
