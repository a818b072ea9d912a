#include "positioning/fin_riposizionamento.h"

#include <cmath>

#include "core/gnss_state.h"
#include "core/stringhe.h"
#include "core/text_format.h"
#include "core/traduzioni.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

std::string tre(double v) { return platform::formatFixed(v, 3); }

bool dato(double v) { return std::fabs(v) > RiposizionamentoTolleranza; }

} // namespace

TFinRiposizionamento::TFinRiposizionamento(TRiposizionamento& riposizionamento, GnssState& gnss)
    : riposizionamento_(riposizionamento), gnss_(gnss), dati_(*riposizionamento.dati())
{
}

void TFinRiposizionamento::Inizializza()
{
    const int modo = dati_.Attivo;
    vista_.modo = modo;
    vista_.colore = modo == RiposizionamentoLocale ? ColoreTitoloRiposizionamento::Lime
                    : modo == RiposizionamentoBase ? ColoreTitoloRiposizionamento::Acqua
                                                   : ColoreTitoloRiposizionamento::Grigio;
    vista_.pannelloVisibile = modo != RiposizionamentoSpento;
    mostraDati();

    vista_.localeAcceso = modo == RiposizionamentoLocale;
    vista_.baseAccesa = modo == RiposizionamentoBase;
    vista_.salvaPuntoVisibile = modo == RiposizionamentoLocale;
    vista_.salvaBaseVisibile = modo == RiposizionamentoBase;

    Origine();
    Lista();
}

void TFinRiposizionamento::mostraDati()
{
    caselle_.Nome = dati_.Nome;
    caselle_.Est = tre(dati_.E_Calc);
    caselle_.Nord = tre(dati_.N_Calc);
    caselle_.Quota = tre(dati_.Q_Calc);
    caselle_.H1 = tre(dati_.H1_Calc);
    caselle_.H2 = tre(dati_.H2_Calc);
}

void TFinRiposizionamento::Origine()
{
    const bool locale = dati_.Attivo == RiposizionamentoLocale;
    const double e = locale ? dati_.E_Orig : 0.0;
    const double n = locale ? dati_.N_Orig : 0.0;
    const double q = locale ? dati_.Q_Orig : 0.0;
    vista_.origineImpostata = dato(e) && dato(n) && dato(q);

    if (locale)
        vista_.titolo = formatText(Trad_Fai("StrPROJCoordFrom%s"), {"(" + tre(e) + "," + tre(n) + "," + tre(q) + ")"});
    else
        vista_.titolo = Trad_Fai("StrPosUseBaseCoord");

    vista_.testoSalvaPunto = Trad_Fai("StrSetReferencePoint");
    if (vista_.origineImpostata)
        vista_.testoSalvaPunto += " (" + dati_.Nome + ")";
}

void TFinRiposizionamento::Lista()
{
    vista_.nomi.clear();
    if (dati_.Attivo == RiposizionamentoSpento)
        return;
    riposizionamento_.ImportaPunti(dati_.Attivo);
    for (const RPunto& p : riposizionamento_.ListaPunti())
        vista_.nomi.push_back(p.Nome);
}

void TFinRiposizionamento::PremiModo(int modoBottone)
{
    int modo = modoBottone;
    if (!riposizionamento_.Abilitato() || modoBottone == dati_.Attivo ||
        (modoBottone != RiposizionamentoLocale && modoBottone != RiposizionamentoBase))
        modo = RiposizionamentoSpento;
    if (modo == RiposizionamentoSpento) {
        // Mode 0 reads nothing: the values stay, hidden.
        dati_.Attivo = RiposizionamentoSpento;
    } else {
        dati_ = riposizionamento_.leggiDati(modo);
    }
    Inizializza();
}

void TFinRiposizionamento::mostraPunto(const RPunto& punto)
{
    caselle_.Nome = punto.Nome;
    caselle_.Est = tre(punto.Est);
    caselle_.Nord = tre(punto.Nord);
    caselle_.Quota = tre(punto.Quota);
}

bool TFinRiposizionamento::Cambia(const std::string& nome)
{
    const RPunto* punto = riposizionamento_.trovaPunto(nome);
    if (!punto)
        return false;
    mostraPunto(*punto);
    // The origin belonged to the point saved before; this window's copy is
    // cleared so the operator saves the new point, and the positions in use
    // keep their shift meanwhile.
    dati_.E_Orig = 0.0;
    dati_.N_Orig = 0.0;
    dati_.Q_Orig = 0.0;
    Origine();
    return true;
}

TFinRiposizionamento::EsitoLista TFinRiposizionamento::Aggiungi()
{
    const int modo = dati_.Attivo;
    if (modo == RiposizionamentoSpento)
        return EsitoLista::NessunModo;
    if (!riposizionamento_.InserisciPunto(0, caselle_.Nome, FVal(caselle_.Est), FVal(caselle_.Nord),
                                          FVal(caselle_.Quota)))
        return EsitoLista::NomeNonValido;
    const bool scritto = riposizionamento_.EsportaPunti(modo);
    Lista();
    return scritto ? EsitoLista::Fatto : EsitoLista::ScritturaFallita;
}

TFinRiposizionamento::EsitoLista TFinRiposizionamento::Elimina()
{
    const int modo = dati_.Attivo;
    if (modo == RiposizionamentoSpento)
        return EsitoLista::NessunModo;
    if (!riposizionamento_.EliminaPunto(caselle_.Nome))
        return EsitoLista::NonTrovato;
    const bool scritto = riposizionamento_.EsportaPunti(modo);
    Lista();
    if (!riposizionamento_.ListaPunti().empty())
        mostraPunto(riposizionamento_.ListaPunti().front());
    return scritto ? EsitoLista::Fatto : EsitoLista::ScritturaFallita;
}

void TFinRiposizionamento::SalvaPuntoRiferimento()
{
    if (dati_.Attivo != RiposizionamentoLocale)
        return;
    const PuntoPiano ricevitore = gnss_.Leggi([](const GnssRecords& r) {
        const TStatoGPS& s = r.Strumento.StatoGPS;
        return PuntoPiano{s.EstGPSOrig, s.NordGPSOrig, s.QuotaGPSOrig};
    });
    dati_.Nome = TRIMALL(caselle_.Nome);
    dati_.E_Orig = ricevitore.Est;
    dati_.N_Orig = ricevitore.Nord;
    dati_.Q_Orig = ricevitore.Quota;
    dati_.E_Calc = FVal(caselle_.Est);
    dati_.N_Calc = FVal(caselle_.Nord);
    dati_.Q_Calc = FVal(caselle_.Quota);
    dati_.H1_Calc = FVal(caselle_.H1);
    dati_.H2_Calc = FVal(caselle_.H2);
    Origine();
}

bool TFinRiposizionamento::SalvaBaseRiferimento()
{
    if (dati_.Attivo != RiposizionamentoBase)
        return false;
    const TBaseInfo base = gnss_.Leggi([](const GnssRecords& r) { return r.Strumento.Base; });
    if (!dato(base.Est) || !dato(base.Nord) || !dato(base.Quota))
        return false;
    caselle_.Est = tre(base.Est);
    caselle_.Nord = tre(base.Nord);
    caselle_.Quota = tre(base.Quota);
    return true;
}

void TFinRiposizionamento::DopoSistemaDiRiferimento()
{
    gnss_.Scrivi([](GnssRecords& r) { r.Strumento.Base.Attiva = false; });
}

bool TFinRiposizionamento::Ok()
{
    if (dati_.Attivo == RiposizionamentoBase) {
        dati_.Nome = TRIMALL(caselle_.Nome);
        dati_.E_Calc = FVal(caselle_.Est);
        dati_.N_Calc = FVal(caselle_.Nord);
        dati_.Q_Calc = FVal(caselle_.Quota);
        dati_.H1_Calc = FVal(caselle_.H1);
        dati_.H2_Calc = FVal(caselle_.H2);
    }
    riposizionamento_.pubblica(dati_);
    return riposizionamento_.scriviDati(dati_);
}

} // namespace velkor
