/*
 * Holds the logic of the nozzle controller window and of the nozzle description editor, without
 * any drawing. TFinGestUgelli reads the tool through the snapshot from Corrente and changes it
 * through ModificaCorrente; its own state is limited to pages, ports and the lock. The tool stores
 * the nozzle type and tips as texts, which are looked up in the nozzle table when needed, so a
 * change of type must be followed by a check of the tips. The lock works in two halves: the
 * Verifica methods compare a typed text, the Esito methods apply the result. TFinSettaggiUgelli
 * edits a private copy of one type as field texts, and the table sees nothing of it until Salva.
 */
#include "tools/fin_gest_ugelli.h"

#include <algorithm>
#include <cstdio>

#include "core/attrezzo.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "tools/dosaggio_sezioni.h"

namespace velkor {

namespace {

constexpr int kRigheUgelli = 2;

// Fixed decimals, cut at 63 characters by the buffer: 2.5 gives "2.5" with one decimal and "2.50"
// with two.
std::string numeroUgello(double v, int decimali)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimali, v);
    return b;
}

// Every `da` of the text replaced by `a`.
std::string sostituisciUgello(std::string testo, std::string_view da, std::string_view a)
{
    // The search resumes behind the inserted text, so a replacement that contains `da` is not
    // replaced again. `da` must not be empty: an empty text is found at every position and the
    // loop would not end.
    for (std::size_t i = testo.find(da); i != std::string::npos; i = testo.find(da, i + a.size()))
        testo.replace(i, da.size(), a);
    return testo;
}

} // namespace

// The table and the gates are kept as plain pointers and must outlive this object.
TFinGestUgelli::TFinGestUgelli(DipendenzeFinDosaggio d, const TTabellaUgelli* ugelli, BackoffGate* gatePwd,
                               BackoffGate* gateCodice)
    : d_(std::move(d)), ugelli_(ugelli), gatePwd_(gatePwd), gateCodice_(gateCodice)
{
}

const TTabellaUgelli& TFinGestUgelli::ugelli() const { return ugelli_ ? *ugelli_ : ListaUgelli(); }

// Null without a tool. Callers keep the returned pointer while they read, so all their values come
// from one state of the tool.
std::shared_ptr<const TDatiAttrezzo> TFinGestUgelli::Corrente() const
{
    return d_.Attrezzo ? d_.Attrezzo->Corrente() : nullptr;
}

void TFinGestUgelli::Mostra()
{
    pagine_ = GiroPagine(kPagine);
    pagine_.Visibile(PaginaMacchina, false);
    pagine_.Attiva(PaginaPorta);
    porte_.Riempi(false);
    if (d_.Attrezzo) {
        const auto tipi = ugelli().Tipi();
        const auto t = Corrente();
        // A type missing from the table becomes the table's first one, or empty when the table has
        // none. This has to precede controllaDescrizioni, which does not touch the tips of an
        // unknown type.
        if (t && PosizioneTipoUgello(*tipi, t->GestioneSezioniDev.TipoUgello) < 0) {
            const std::string primo = tipi->empty() ? std::string() : tipi->front().Nome;
            d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) { a.GestioneSezioniDev.TipoUgello = primo; });
        }
    }
    controllaDescrizioni();
    ResetBlocco();
}

// Replaces each tip that the stored type does not list with the first description of that type, or
// with an empty text when the type has no descriptions. Tips that the type does list stay as they
// are.
void TFinGestUgelli::controllaDescrizioni()
{
    if (!d_.Attrezzo)
        return;
    const auto tipi = ugelli().Tipi();
    d_.Attrezzo->ModificaCorrente([&](TDatiAttrezzo& a) {
        TGestioneSezioniDev& dev = a.GestioneSezioniDev;
        // Looked up inside the edit, so that the type and the tips checked against it belong to
        // the same state of the tool.
        const int tipo = PosizioneTipoUgello(*tipi, dev.TipoUgello);
        if (tipo < 0)
            return; // an unknown type keeps its tips as they are
        const RUgelloTipo& t = (*tipi)[static_cast<std::size_t>(tipo)];
        for (std::string& descr : dev.DescrUgello)
            if (PosizioneDescrUgello(*tipi, dev.TipoUgello, descr) < 0)
                descr = t.ListaDescr.empty() ? std::string() : t.ListaDescr.front().Identificativo();
    });
}

std::string TFinGestUgelli::Titolo(int pagina) const
{
    switch (pagina) {
    case PaginaPorta: return "Ombrivo - Sprayer - " + Trad_Fai("StrNozzle");
    case PaginaConfigurazione: return Trad_Fai("StrConfigurationNozzle");
    case PaginaTest: return Trad_Fai("StrTestSingleNozzle");
    default: return Trad_Fai("StrAreaMachine");
    }
}

void TFinGestUgelli::Imposta(CampoDosaggio c, double v)
{
    if (d_.Attrezzo)
        d_.Attrezzo->ModificaCorrente([c, v](TDatiAttrezzo& a) { ImpostaCampo(c, a.GestioneSezioniDev, v); });
}

int TFinGestUgelli::PuntePerNodo() const
{
    const auto t = Corrente();
    return DosTipoNodo(true, t ? t->GestioneSezioniDev.TipoNodo : 0);
}

// The position in TipiNodo is itself the stored value: "QUAD" stores 2. The order of that list is
// therefore part of the saved data.
void TFinGestUgelli::TipoNodoScelto(int posizione)
{
    if (!d_.Attrezzo || posizione < 0 || posizione >= static_cast<int>(TipiNodo().size()))
        return;
    d_.Attrezzo->ModificaCorrente([posizione](TDatiAttrezzo& a) { a.GestioneSezioniDev.TipoNodo = posizione; });
}

std::vector<std::string> TFinGestUgelli::NomiTipi() const
{
    std::vector<std::string> v;
    for (const RUgelloTipo& t : *ugelli().Tipi())
        v.push_back(t.Nome);
    return v;
}

int TFinGestUgelli::PosizioneTipo() const
{
    const auto t = Corrente();
    return t ? ugelli().PosizioneTipoUgello(t->GestioneSezioniDev.TipoUgello) : -1;
}

// The type is stored first because the check looks the tips up under the stored type. A name that
// is not in the table is stored too, and the tips then stay unchanged.
void TFinGestUgelli::TipoScelto(const std::string& tipo)
{
    if (!d_.Attrezzo)
        return;
    d_.Attrezzo->ModificaCorrente([&tipo](TDatiAttrezzo& a) { a.GestioneSezioniDev.TipoUgello = tipo; });
    controllaDescrizioni();
}

std::optional<RUgelloDescr> TFinGestUgelli::Descrizione(int k) const
{
    const auto t = Corrente();
    if (!t || k < 1 || k > kPunte)
        return std::nullopt;
    // Both positions and the final indexing use this one list, so an index cannot be applied to a
    // different state of the table.
    const auto tipi = ugelli().Tipi();
    const TGestioneSezioniDev& dev = t->GestioneSezioniDev;
    const int tipo = PosizioneTipoUgello(*tipi, dev.TipoUgello);
    const int descr = PosizioneDescrUgello(*tipi, dev.TipoUgello, dev.DescrUgello[static_cast<std::size_t>(k - 1)]);
    if (tipo < 0 || descr < 0)
        return std::nullopt;
    return (*tipi)[static_cast<std::size_t>(tipo)].ListaDescr[static_cast<std::size_t>(descr)];
}

std::vector<std::string> TFinGestUgelli::VociDescrizione() const
{
    std::vector<std::string> v;
    const auto tipi = ugelli().Tipi();
    const int tipo = PosizioneTipo();
    if (tipo < 0)
        return v;
    // The colour is written as a decimal number: names "A" and "B", colour 255 and a white font
    // give "A", a line break, then "B$255$1".
    for (const RUgelloDescr& d : (*tipi)[static_cast<std::size_t>(tipo)].ListaDescr)
        v.push_back(d.Nome1 + "\n" + d.Nome2 + "$" + std::to_string(d.Colore) + "$" + (d.FontBianco ? "1" : "0"));
    return v;
}

// The stored text separates the two names with ";". The chooser rows use a line break there, so
// the starting text is converted to match them.
std::string TFinGestUgelli::DescrizioneInScelta(int k) const
{
    const auto t = Corrente();
    if (!t || k < 1 || k > kPunte)
        return {};
    return sostituisciUgello(t->GestioneSezioniDev.DescrUgello[static_cast<std::size_t>(k - 1)], ";", "\n");
}

// The reverse of DescrizioneInScelta. Just the line breaks are converted, so the answer must
// arrive without the "$" fields of the row. It is ignored while the tool's type is not in the
// table.
void TFinGestUgelli::DescrizioneScelta(int k, const std::string& scelta)
{
    if (!d_.Attrezzo || k < 1 || k > kPunte || PosizioneTipo() < 0)
        return;
    const std::string v = sostituisciUgello(scelta, "\n", ";");
    d_.Attrezzo->ModificaCorrente(
        [k, &v](TDatiAttrezzo& a) { a.GestioneSezioniDev.DescrUgello[static_cast<std::size_t>(k - 1)] = v; });
}

std::string TFinGestUgelli::StatoTest(int k) const
{
    const auto t = Corrente();
    // The range test must stay ahead of the array access; a position outside 1..kPunte reads as
    // "OFF".
    const bool on = t && k >= 1 && k <= kPunte && t->GestioneSezioniDev.TestStato[static_cast<std::size_t>(k - 1)];
    return on ? "ON" : "OFF";
}

void TFinGestUgelli::InvertiTest(int k)
{
    if (!d_.Attrezzo || k < 1 || k > kPunte)
        return;
    // The flag is read and inverted within one edit, so the toggle acts on the value current at
    // that moment.
    d_.Attrezzo->ModificaCorrente([k](TDatiAttrezzo& a) {
        bool& b = a.GestioneSezioniDev.TestStato[static_cast<std::size_t>(k - 1)];
        b = !b;
    });
}

// ---- the lock

EsitoVerifica TFinGestUgelli::VerificaPassword(const std::string& digitato) const
{
    const auto t = Corrente();
    if (!t || digitato.empty())
        return EsitoVerifica::Respinta;
    return gatePwd_ ? t->GestioneSezioniDev.VerificaPwdSetMacchina(digitato, *gatePwd_)
                    : t->GestioneSezioniDev.VerificaPwdSetMacchina(digitato);
}

EsitoVerifica TFinGestUgelli::VerificaCodice(const std::string& digitato) const
{
    const auto t = Corrente();
    if (!t || digitato.empty())
        return EsitoVerifica::Respinta;
    return gateCodice_ ? t->GestioneSezioniDev.VerificaCodePwdMacchina(digitato, *gateCodice_)
                       : t->GestioneSezioniDev.VerificaCodePwdMacchina(digitato);
}

// Results other than Accettata leave the pages alone.
void TFinGestUgelli::EsitoPassword(EsitoVerifica e)
{
    // Once open the machine page stays open: a longer text typed past the
    // password does not lock it again.
    if (e != EsitoVerifica::Accettata || sbloccato_)
        return;
    sbloccato_ = true;
    pagine_.Visibile(PaginaBlocco, false);
    pagine_.Visibile(PaginaMacchina, true);
    pagine_.Attiva(PaginaMacchina);
}

// The permission lasts until the next ResetBlocco, which ConfermaNuovaPassword calls on every
// path, so one accepted code covers one confirmation.
void TFinGestUgelli::EsitoCodice(EsitoVerifica e)
{
    if (e == EsitoVerifica::Accettata)
        cambioConsentito_ = true;
}

bool TFinGestUgelli::ConfermaNuovaPassword(const std::string& nuova)
{
    // Stays true when there is nothing to store: no accepted code, an empty text or no tool. False
    // means that ImpostaPwdSetMacchina refused the new password.
    bool ok = true;
    if (cambioConsentito_ && !nuova.empty() && d_.Attrezzo) {
        // Hashed once, outside the writers' lock of the tool list.
        TGestioneSezioniDev prova;
        ok = prova.ImpostaPwdSetMacchina(nuova);
        if (ok) {
            const std::string hash = prova.PwdSetMacchina;
            d_.Attrezzo->ModificaCorrente([&hash](TDatiAttrezzo& a) { a.GestioneSezioniDev.PwdSetMacchina = hash; });
        }
    }
    ResetBlocco();
    return ok;
}

void TFinGestUgelli::ResetBlocco() { cambioConsentito_ = false; }

void TFinGestUgelli::IniziaTaratura()
{
    if (d_.ImpostaTaratura)
        d_.ImpostaTaratura(1);
}

// ---- the description editor

GrigliaUgelli CalcolaGrigliaUgelli(int descrizioni)
{
    // Nine descriptions: rows min(2, 8 / 4 + 1) = 2, columns 8 / 2 + 1 = 5, widths 4 / 4 + 1 = 2.
    // The fifth one lands in row 4 % 2 = 0, column 4 / 2 = 2.
    GrigliaUgelli g;
    const int m = std::max(0, descrizioni);
    // No descriptions: no cells, and the default single width, which keeps the shift keys hidden.
    if (m == 0)
        return g;
    // Up to four descriptions stay on one row; the fifth opens the second.
    g.Righe = std::min(kRigheUgelli, (m - 1) / TFinSettaggiUgelli::kColonnePerLarghezza + 1);
    for (int i = 1; i <= m; ++i)
        g.Celle.push_back({i, (i - 1) % g.Righe, (i - 1) / g.Righe});
    g.Colonne = (m - 1) / g.Righe + 1;
    g.Larghezze = (g.Colonne - 1) / TFinSettaggiUgelli::kColonnePerLarghezza + 1;
    return g;
}

TFinSettaggiUgelli::TFinSettaggiUgelli(TTabellaUgelli& tabella, int tipo, std::filesystem::path dirDrv)
    : tabella_(tabella), dirDrv_(std::move(dirDrv))
{
    const auto tipi = tabella_.Tipi();
    // A position outside the table leaves tipo_ at -1: Valido is false, the fields read empty and
    // Salva refuses.
    if (tipo < 0 || tipo >= static_cast<int>(tipi->size()))
        return;
    tipo_ = tipo;
    copia_ = (*tipi)[static_cast<std::size_t>(tipo)];
    griglia_ = CalcolaGrigliaUgelli(static_cast<int>(copia_.ListaDescr.size()));
    // testi_ mirrors the lists of copia_ index by index, and Salva relies on that. Since Salva
    // reads the texts back, an untouched flow of 1.234 is saved as the 1.23 shown.
    for (const RUgelloDescr& d : copia_.ListaDescr) {
        std::vector<std::array<std::string, 2>> punti;
        for (const RUgelloValore& v : d.ListaValori)
            punti.push_back({numeroUgello(v.Bar, 1), numeroUgello(v.LMin, 2)});
        testi_.push_back(std::move(punti));
    }
}

// Turns the 1-based pair into a field, or null outside the lists. The getters then answer with an
// empty text and the setters do nothing.
const std::array<std::string, 2>* TFinSettaggiUgelli::punto(int d, int p) const
{
    if (d < 1 || d > static_cast<int>(testi_.size()))
        return nullptr;
    const auto& punti = testi_[static_cast<std::size_t>(d - 1)];
    if (p < 1 || p > static_cast<int>(punti.size()))
        return nullptr;
    return &punti[static_cast<std::size_t>(p - 1)];
}

std::string TFinSettaggiUgelli::TestoBar(int d, int p) const
{
    const auto* c = punto(d, p);
    return c ? (*c)[0] : std::string();
}

std::string TFinSettaggiUgelli::TestoLMin(int d, int p) const
{
    const auto* c = punto(d, p);
    return c ? (*c)[1] : std::string();
}

void TFinSettaggiUgelli::ImpostaBar(int d, int p, const std::string& testo)
{
    // punto serves as the range check here; its result is const, so the write goes through testi_.
    if (punto(d, p))
        testi_[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)][0] = testo;
}

void TFinSettaggiUgelli::ImpostaLMin(int d, int p, const std::string& testo)
{
    if (punto(d, p))
        testi_[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)][1] = testo;
}

bool TFinSettaggiUgelli::Salva(std::string* errore)
{
    if (tipo_ < 0)
        return false;
    for (std::size_t d = 0; d < testi_.size(); ++d)
        for (std::size_t p = 0; p < testi_[d].size(); ++p) {
            RUgelloValore& v = copia_.ListaDescr[d].ListaValori[p];
            v.Bar = FVal(testi_[d][p][0]);
            v.LMin = FVal(testi_[d][p][1]);
        }
    // Copied from the table as it is now, not as it was at opening, so changes made meanwhile to
    // other types survive.
    TListaUgelli tipi = *tabella_.Tipi();
    // The list may have become shorter since the constructor. Like the check on tipo_, this return
    // leaves errore untouched.
    if (tipo_ >= static_cast<int>(tipi.size()))
        return false;
    tipi[static_cast<std::size_t>(tipo_)] = copia_;
    tabella_.Pubblica(std::move(tipi));
    return tabella_.ToolUgelliSaveList(dirDrv_, errore);
}

void TFinSettaggiUgelli::Indietro() { spostamento_ = std::max(0, spostamento_ - 1); }
// Larghezze is at least 1, so the upper bound is never negative; with two widths the shift is 0 or
// 1.
void TFinSettaggiUgelli::Avanti() { spostamento_ = std::min(griglia_.Larghezze - 1, spostamento_ + 1); }

} // namespace velkor
