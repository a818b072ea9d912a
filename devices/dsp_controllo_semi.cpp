/*
 * Polls the alarm board and turns its text replies into one record per sensor. NewAllarmi, run
 * from Prepara, sizes the records; Ciclo then asks for a reply through RiceviValori, lets
 * GestioneAllarmi compare it with the state before, and sounds what GestioneWarning picks. The
 * records are shared with their readers under m_, while allarme_ sums them up in an atomic that is
 * read without the lock.
 */
#include "devices/dsp_controllo_semi.h"

#include <algorithm>
#include <utility>

namespace velkor {

namespace {

bool spazioSemi(char c) { return c == ' ' || c == '\t'; }

std::string_view senzaSpaziSemi(std::string_view s)
{
    while (!s.empty() && spazioSemi(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && spazioSemi(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::map<std::int32_t, std::string> RigheIngressi(std::string_view risposta)
{
    std::map<std::int32_t, std::string> righe;
    std::size_t i = 0;
    while (i < risposta.size()) {
        std::size_t j = risposta.find_first_of("\r\n", i);
        if (j == std::string_view::npos)
            j = risposta.size();
        std::string_view riga = senzaSpaziSemi(risposta.substr(i, j - i));
        // At the last line j is the size, so i passes it and the loop ends. The LF of a CR LF pair
        // gives one empty line, which fails the next test.
        i = j + 1;
        if (!riga.starts_with("In"))
            continue;
        riga.remove_prefix(2);
        // The key is "In" and the number as written in decimal: "In01" is
        // nobody's.
        if (!riga.empty() && riga.front() == '0')
            continue;
        std::int32_t n = 0;
        std::size_t cifre = 0;
        // Six digits at most: numbers past the sensors a board can have are
        // nobody's key.
        while (cifre < riga.size() && riga[cifre] >= '0' && riga[cifre] <= '9' && cifre < 7) {
            n = n * 10 + (riga[cifre] - '0');
            ++cifre;
        }
        // The loop reads up to seven digits, so n stays at or below 9999999 and cannot overflow; a
        // seventh digit marks the number as too long.
        if (cifre == 0 || cifre > 6)
            continue;
        riga = senzaSpaziSemi(riga.substr(cifre));
        if (riga.empty() || riga.front() != '=')
            continue;
        righe.try_emplace(n, senzaSpaziSemi(riga.substr(1)));
    }
    return righe;
}

bool RispostaIngressiIntera(std::string_view letto) { return !letto.empty() && letto.back() == '\n'; }

void GestioneAllarmi(std::vector<RecordDspControlloSemiAllarme>& allarmi, std::string_view risposta)
{
    // With three sensors and the reply lines "In1=ON" and "In3=OFF", record 0 is set, record 1
    // keeps its state and record 2 is cleared: the board counts from 1, the records from 0.
    const std::map<std::int32_t, std::string> righe = RigheIngressi(risposta);
    for (std::size_t k = 0; k < allarmi.size(); ++k) {
        RecordDspControlloSemiAllarme& a = allarmi[k];
        const bool prima = a.Attivo;
        if (risposta.empty()) {
            // A board that stops answering ends its alarms as an OFF does: Spegni is set below for
            // those that were on.
            a.Attivo = false;
        } else if (const auto r = righe.find(static_cast<std::int32_t>(k + 1)); r != righe.end()) {
            a.Attivo = r->second == "ON";
        }
        a.Accendi = a.Attivo && !prima;
        a.Spegni = prima && !a.Attivo;
    }
}

int GestioneWarning(const std::vector<RecordDspControlloSemiAllarme>& allarmi)
{
    if (std::any_of(allarmi.begin(), allarmi.end(), [](const auto& a) { return a.Accendi; }))
        return 600;
    if (std::any_of(allarmi.begin(), allarmi.end(), [](const auto& a) { return a.Spegni; }))
        return 101;
    return 0;
}

TDspControlloSemi::TDspControlloSemi(Dipendenze d) : TDspSeriale(std::move(d.Base)), d_(std::move(d)) {}

TDspControlloSemi::~TDspControlloSemi() { FermaLavoratore(); }

std::vector<bool> TDspControlloSemi::AllarmiAttivi() const
{
    std::lock_guard l(m_);
    std::vector<bool> v(allarmi_.size());
    for (std::size_t i = 0; i < allarmi_.size(); ++i)
        v[i] = allarmi_[i].Attivo;
    return v;
}

std::vector<RecordDspControlloSemiAllarme> TDspControlloSemi::Allarmi() const
{
    std::lock_guard l(m_);
    return allarmi_;
}

void TDspControlloSemi::NewAllarmi()
{
    std::int32_t n = 0;
    if (d_.Impostazioni)
        if (const auto dev = d_.Impostazioni())
            n = std::clamp(dev->NumAlarms, std::int32_t{0}, kMaxAllarmiSemi);
    std::lock_guard l(m_);
    // Starting from false makes an alarm that still lasts after a restart count as new, so it
    // sounds 600 again.
    allarmi_.assign(static_cast<std::size_t>(n), {});
    allarme_.store(false);
}

std::string TDspControlloSemi::RiceviValori(std::string_view porta, std::stop_token st)
{
    TPorteUsate* porte = Base().Porte;
    if (!porte || !d_.Impostazioni)
        return {};
    const auto dev = d_.Impostazioni();
    if (!dev)
        return {};
    // Only the answer to this request: a late reply of another board on
    // the line is dropped first.
    porte->SvuotaIngresso(porta);
    porte->ScritturaSuSeriale(porta, dev->Cmd, false, true);
    return porte->LetturaRispostaTesto(
        porta,
        [](std::string_view t) { return RispostaIngressiIntera(t) ? Completezza::Righe : Completezza::Incompleta; },
        std::move(st));
}

bool TDspControlloSemi::RiconosciModelli()
{
    mod050722_.store(Montato(kModello050722));
    return mod050722_.load();
}

std::optional<PortaDispositivo> TDspControlloSemi::PortaCorrente() const
{
    if (!d_.Impostazioni)
        return std::nullopt;
    const auto dev = d_.Impostazioni();
    if (!dev)
        return std::nullopt;
    return PortaDispositivo{dev->Porta, dev->BaudRate};
}

void TDspControlloSemi::Ciclo(std::string_view porta, std::stop_token st)
{
    const std::string risposta = RiceviValori(porta, st);
    // A read cut short by the stop says nothing about the sensors; an empty one would clear every
    // alarm and sound 101.
    if (st.stop_requested())
        return;
    int suono = 0;
    {
        std::lock_guard l(m_);
        GestioneAllarmi(allarmi_, risposta);
        suono = GestioneWarning(allarmi_);
        allarme_.store(std::any_of(allarmi_.begin(), allarmi_.end(), [](const auto& a) { return a.Attivo; }));
    }
    // Played after the lock is released, so readers of the records do not wait for the sound.
    if (suono != 0)
        Suona(suono);
}

} // namespace velkor
