// A fake main window and fake watched threads for the shell's tests: they
// record what the shell asked, in order, and answer as the test sets them.
#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/main_shell.h"
#include "core/thread_sorvegliato.h"

namespace velkor::test {

// A shared record of events, in order.
struct Registro {
    std::vector<std::string> voci;
    void operator()(std::string v) { voci.push_back(std::move(v)); }
    // Index of the first entry equal to `v`, or -1.
    int indice(const std::string& v) const
    {
        for (std::size_t i = 0; i < voci.size(); ++i)
            if (voci[i] == v)
                return static_cast<int>(i);
        return -1;
    }
    bool ha(const std::string& v) const { return indice(v) >= 0; }
};

inline const char* nomeTimer(TimerShell t)
{
    switch (t) {
    case TimerShell::Finestra:
        return "TmrFinestra";
    case TimerShell::Sblocchi:
        return "TmrSblocchi";
    case TimerShell::Salva:
        return "TmrSalva";
    case TimerShell::Chiudi:
        return "TmrChiudi";
    }
    return "?";
}

class FinestraFinta final : public FinestraShell {
public:
    explicit FinestraFinta(Registro& r) : r_(r) {}

    void ImpostaTimer(TimerShell timer, bool attivo, std::uint32_t intervalloMs) override
    {
        timer_[timer] = {attivo, intervalloMs};
        r_(std::string(nomeTimer(timer)) + (attivo ? " on" : " off"));
    }
    void ImpostaTitolo(const std::string& titolo) override { Titolo = titolo; }
    void ImpostaOpacita(int alfa) override
    {
        Opacita.push_back(alfa);
        r_("alpha " + std::to_string(alfa));
    }
    void CursoreAttesa(bool attivo) override
    {
        Attesa = attivo;
        r_(attivo ? "hourglass" : "cursor");
    }
    void Chiudi() override
    {
        ++Chiusa;
        r_("window closed");
    }
    void MostraNomeLavoro(bool visibile) override { NomeVisibile = visibile; }
    std::optional<std::string> ChiediLettera(const std::string&, const std::string&, const std::string&) override
    {
        r_("letter question");
        if (Lettere.empty())
            return std::nullopt;
        auto l = Lettere.front();
        Lettere.pop_front();
        return l;
    }
    void MostraSplash() override
    {
        r_("splash");
        if (AllaSplash)
            AllaSplash();
    }
    void Posiziona(bool videoMode) override { r_(videoMode ? "place 1024x768" : "place beside task bar"); }
    std::pair<int, int> DimensioniClient() const override { return Client; }
    bool MostraAvvertenze() override
    {
        r_("warning window");
        return AccettaAvvertenze;
    }
    double AggiornaValoreDouble(const ParametriValore& p) override
    {
        UltimoValore = p;
        r_("value editor");
        return RispostaValore;
    }
    std::optional<std::filesystem::path> FileTraduzioni() override
    {
        r_("translation file dialog");
        return FileTrad;
    }

    // State as the shell left it.
    std::pair<bool, std::uint32_t> Timer(TimerShell t) const
    {
        auto it = timer_.find(t);
        return it == timer_.end() ? std::pair<bool, std::uint32_t>{false, 0} : it->second;
    }

    std::string Titolo;
    std::vector<int> Opacita;
    bool Attesa = false;
    int Chiusa = 0;
    bool NomeVisibile = false;
    std::deque<std::optional<std::string>> Lettere;
    std::function<void()> AllaSplash;
    std::pair<int, int> Client{1024, 768};
    bool AccettaAvvertenze = false;
    ParametriValore UltimoValore;
    double RispostaValore = 0.0;
    std::optional<std::filesystem::path> FileTrad;

private:
    Registro& r_;
    std::map<TimerShell, std::pair<bool, std::uint32_t>> timer_;
};

// A watched thread without a thread: its heartbeat and its answer to a stop
// are set by the test.
class ThreadFinto final : public ThreadSorvegliato {
public:
    ThreadFinto(std::string nome, Registro& r) : nome_(std::move(nome)), r_(r) {}

    platform::Tick UltimoBattito() const override { return Battito; }
    void Inizia() override
    {
        ++Inizi;
        r_("start " + nome_);
        if (AllInizio)
            AllInizio();
    }
    void SegnalaArresto() override { r_("signal " + nome_); }
    bool AttendiArresto(std::chrono::milliseconds) override
    {
        r_("join " + nome_);
        return SiFerma;
    }

    platform::Tick Battito = 0;
    int Inizi = 0;
    bool SiFerma = true;
    std::function<void()> AllInizio;

private:
    std::string nome_;
    Registro& r_;
};

} // namespace velkor::test
