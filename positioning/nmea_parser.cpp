#include "positioning/nmea_parser.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "core/lavoro_corrente.h"
#include "core/stringhe.h"
#include "positioning/nmea_campi.h"
#include "positioning/nmea_frasi.h"
#include "positioning/riposizionamento.h"

namespace velkor {
namespace {

bool contieneNmeaParser(std::string_view testo, std::string_view cosa)
{
    return !cosa.empty() && testo.find(cosa) != std::string_view::npos;
}

bool iniziaConNmeaParser(std::string_view testo, std::string_view cosa) { return testo.substr(0, cosa.size()) == cosa; }

// Groups of GSA and GSV lines end at the first later line of another kind:
// that publishes the satellites used and in view.
struct FineGruppi {
    bool gsa = false;
    bool gsv = false;

    void applica(GnssRecords& r) const
    {
        TSatelliti& s = r.Strumento.Satelliti;
        if (gsa)
            s.SatUsati = s.SatUsaTotali;
        if (gsv) {
            s.SatVisibili = s.SatVisTotali;
            s.DataSat = s.ContSat;
        }
    }
};

// One satellite of a GSV line into the group being received. A satellite
// listed again in the same group (NMEA 4.10 receivers list it once per
// signal) is counted once, and an empty signal does not hide one already
// received.
void SalvaDatiSat(TSatelliti& s, const SatelliteGSV& sat)
{
    if (sat.Numero == 0)
        return;
    SDatiSat* e = TSatelliti::Sat(s.ContSat, sat.Numero);
    if (e == nullptr)
        return;
    if (!e->Visible) {
        e->Codice = std::string(sat.Testo);
        e->Elev = sat.Elevazione;
        e->Azim = sat.Azimut;
        e->SNR = sat.SNR;
        e->Visible = true;
        ++s.SatContTotali;
        if (sat.SNR > 0.0)
            ++s.SatContatore;
    } else if (e->SNR <= 0.0 && sat.SNR > 0.0) {
        e->SNR = sat.SNR;
        ++s.SatContatore;
    }
}

// The channel numbering of the parser: 2 and 3 are the extra antennas,
// anything else is the main receiver (the demo replay comes as 1).
int numeroCanale(const TZRCanalCom& c) { return (c.Canale == 2 || c.Canale == 3) ? c.Canale : 1; }

// Heading and pitch of a dual-antenna receiver into every active record.
template <class F>
void perOgniHeadingAttivo(GnssRecords& r, F&& f)
{
    if (r.AlignNov.Attivo)
        f(static_cast<THeadingRicevitore&>(r.AlignNov));
    if (r.HeadingU.Attivo)
        f(static_cast<THeadingRicevitore&>(r.HeadingU));
}

PuntoPiano spostamento(const DatiRiposizionamento* dati, const PuntoPiano& orig, const TBaseInfo& base)
{
    if (dati != nullptr)
        return applicaRiposizionamento(*dati, orig, base);
    if (base.Attiva)
        return PuntoPiano{orig.Est - base.Est, orig.Nord - base.Nord, orig.Quota - base.Quota};
    return orig;
}

void posizioneNonValida(GnssRecords& r)
{
    TStatoGPS& s = r.Strumento.StatoGPS;
    r.Strumento.Precisione.NavValid = 0;
    r.Strumento.Precisione.IsFixed = false;
    s.EstGPSCentro = 0.0;
    s.NordGPSCentro = 0.0;
    s.EstGPSLat = 0.0;
    s.NordGPSLat = 0.0;
}

constexpr double kPianoMax = 10000000.0;

} // namespace

// What each sentence's handler is given: the line split once, its channel,
// and the groups it closes.
struct NmeaParser::Frase {
    TZRCanalCom& canal;
    int ch;
    StatoCanale& sc;
    std::string_view riga;
    const ParoleNmea& w;
    const ContestoParser& ctx;
    FineGruppi fine;
    const std::string& ultimo; // the previous sentence's name on the channel
    std::string_view nome;
    TipoRiga tipo;
};

NmeaParser::NmeaParser(GnssState& stato, const TClassDatum& datum, NmeaParserOpzioni opzioni)
    : stato_(stato), datum_(datum), op_(std::move(opzioni))
{
    if (!op_.Casuale) {
        const auto seme = static_cast<std::uint32_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        op_.Casuale = SorgenteCasualeMt(seme);
    }
    if (!op_.Oggi)
        op_.Oggi = localToday;
}

platform::Tick NmeaParser::adesso() const
{
    return op_.Orologio != nullptr ? op_.Orologio->now() : platform::systemClock().now();
}

GnssLineOutcome NmeaParser::OnLine(TZRCanalCom& canal, std::string_view line)
{
    (void)ElaboraRiga(canal, line);
    return GnssLineOutcome::Done;
}

void NmeaParser::RiapriCanale(int canale)
{
    const int ch = (canale == 2 || canale == 3) ? canale : 1;
    StatoCanale& sc = canali_[static_cast<std::size_t>(ch - 1)];
    std::lock_guard lock(sc.m);
    sc.ultimaOraGGA.clear();
    sc.attesa = RispostaAttesa::Nessuna;
}

RispostaAttesa NmeaParser::ProssimoMessaggio() const
{
    const StatoCanale& sc = canali_[0];
    std::lock_guard lock(sc.m);
    return sc.attesa;
}

double NmeaParser::direzione(const GnssRecords& r, bool trattore) const
{
    const auto& hook = trattore ? op_.Hooks.DirezioneTrattore : op_.Hooks.DirezioneCorrente;
    if (hook)
        return hook(r);
    return std::numbers::pi / 2.0 - r.Strumento.StatoGPS.Direz * std::numbers::pi / 200.0;
}

void NmeaParser::contaPosizione(TZRCanalCom& canal, platform::Tick t)
{
    const platform::Tick inizio = canal.ThrReadFreqStart.load();
    if (inizio == 0) {
        canal.ThrReadFreqStart.store(t);
    } else if (platform::ticksBetween(inizio, t) >= 1000) {
        canal.ThrReadFreqValue.store(canal.ThrReadFreqCounter.load());
        canal.ThrReadFreqCounter.store(0);
        canal.ThrReadFreqStart.store(t);
    }
    canal.ThrReadFreqCounter.fetch_add(1);
    canal.ThrReadLastRcv.store(t);
}

void NmeaParser::centroCampo()
{
    if (op_.Lavoro == nullptr)
        return;
    std::optional<PuntoCentroCampo> c;
    {
        const LavoroCorrente::Lettura work = op_.Lavoro->Leggi();
        if (!work)
            return;
        c = CalcolaEstNordCentroCampo(work->RaggioCampo, work->LatCentroCampo, work->LonCentroCampo, datum_);
        if (!c || (c->Est == work->EstCentroCampo && c->Nord == work->NordCentroCampo))
            return;
    }
    // Only when it changed (a new job, other datum settings): the write
    // pauses the drawing.
    const LavoroCorrente::Scrittura work = op_.Lavoro->Scrivi();
    if (!work)
        return;
    work->EstCentroCampo = c->Est;
    work->NordCentroCampo = c->Nord;
}

RisultatoRiga NmeaParser::ElaboraRiga(TZRCanalCom& canal, std::string_view riga)
{
    const RisultatoRiga esito = elabora(canal, riga);
    if (esito.Scartata())
        scartate_.fetch_add(1, std::memory_order_relaxed);
    return esito;
}

RisultatoRiga NmeaParser::elabora(TZRCanalCom& canal, std::string_view riga)
{
    if (riga.size() < 10 || riga.size() > kRigaNmeaMax)
        return {};
    const int ch = numeroCanale(canal);
    StatoCanale& sc = canali_[static_cast<std::size_t>(ch - 1)];
    std::lock_guard canaleLock(sc.m);

    const ContestoParser ctx = op_.Hooks.Contesto ? op_.Hooks.Contesto() : ContestoParser{};

    if (op_.Log != nullptr && op_.AbilitaFileLogNMEA != nullptr && op_.AbilitaFileLogNMEA->load())
        (void)op_.Log->FileLogNMEA(riga, canal.Canale, ctx.DemoAttivo > 0);

    const std::string ultimo = canal.NMEA_LastMsg();
    FineGruppi fine;
    fine.gsa = !contieneNmeaParser(riga, "GSA") && contieneNmeaParser(ultimo, "GSA");
    fine.gsv = !contieneNmeaParser(riga, "GSV") && contieneNmeaParser(ultimo, "GSV");
    const auto soloFineGruppi = [&](RisultatoRiga esito) {
        if (fine.gsa || fine.gsv)
            stato_.Scrivi([&](GnssRecords& r) { fine.applica(r); });
        return esito;
    };

    if (riga.front() != '$')
        return elaboraNonDollaro(canal, ch, sc, riga, ctx, fine.gsa, fine.gsv);

    // Inclination of a receiver with an inertial sensor: no checksum, so
    // its two angles are read strictly. The separator is the character after
    // the tag ("," or "_"); a line whose angles are not both numbers in
    // range is dropped and counted, never taken as a level machine.
    if (iniziaConNmeaParser(riga, "$&IMU")) {
        std::string_view t = riga;
        if (const std::size_t bs = t.find('\\'); bs != std::string_view::npos)
            t = t.substr(0, bs);
        constexpr std::size_t kTag = 5;
        const char sep = t.size() > kTag ? t[kTag] : '\0';
        CampoNmea avIn, later;
        if (sep == ',' || sep == '_') {
            const ParoleNmea w(t, sep);
            avIn = CampoReale(w(2), -90.0, 90.0);
            later = CampoReale(w(3), -90.0, 90.0);
        }
        if (!avIn.Numero() || !later.Numero())
            return soloFineGruppi({EsitoRiga::CampoErrato, TipoRiga::IMU});
        stato_.Scrivi([&](GnssRecords& r) {
            fine.applica(r);
            TNovatelIncl& inc = r.InclinNov;
            inc.Attivo = true;
            inc.In_InclLater = later.valore / 90.0;
            inc.In_InclAvIn = avIn.valore / 90.0;
            inc.In_OkLater = true;
            inc.In_OkAvIn = true;
        });
        return {EsitoRiga::Gestita, TipoRiga::IMU};
    }

    // Checked and split in one pass.
    bool checksumValido = false;
    const ParoleNmea w = ParoleNmea::Frase(riga, checksumValido);
    if (!checksumValido)
        return soloFineGruppi({EsitoRiga::ChecksumErrato, TipoRiga::Altro});

    // One table of handlers by the sentence name (word 1).
    using Gestore = RisultatoRiga (NmeaParser::*)(const Frase&);
    struct Voce {
        std::string_view nome;
        TipoRiga tipo;
        Gestore gestore;
    };
    static constexpr Voce kFrasi[] = {
        {"$GPGGA", TipoRiga::GGA, &NmeaParser::fraseGGA},     {"$GNGGA", TipoRiga::GGA, &NmeaParser::fraseGGA},
        {"$GPGSA", TipoRiga::GSA, &NmeaParser::fraseGSA},     {"$GNGSA", TipoRiga::GSA, &NmeaParser::fraseGSA},
        {"$GPRMC", TipoRiga::RMC, &NmeaParser::fraseRMC},     {"$GNRMC", TipoRiga::RMC, &NmeaParser::fraseRMC},
        {"$GPGSV", TipoRiga::GSV, &NmeaParser::fraseGSV},     {"$GLGSV", TipoRiga::GSV, &NmeaParser::fraseGSV},
        {"$BDGSV", TipoRiga::GSV, &NmeaParser::fraseGSV},     {"$GPGST", TipoRiga::GST, &NmeaParser::fraseGST},
        {"$GNGST", TipoRiga::GST, &NmeaParser::fraseGST},     {"$GPNTR", TipoRiga::NTR, &NmeaParser::fraseNTR},
        {"$GNNTR", TipoRiga::NTR, &NmeaParser::fraseNTR},     {"$GPTRA", TipoRiga::TRA, &NmeaParser::fraseTRA},
        {"$GNTRA", TipoRiga::TRA, &NmeaParser::fraseTRA},     {"$PMCAG", TipoRiga::PMCAG, &NmeaParser::frasePMCAG},
        {"$PASHR", TipoRiga::PASHR, &NmeaParser::frasePASHR},
    };
    const std::string_view nome = w(1);
    for (const Voce& v : kFrasi)
        if (nome == v.nome)
            return (this->*v.gestore)(Frase{canal, ch, sc, riga, w, ctx, fine, ultimo, nome, v.tipo});
    return soloFineGruppi({EsitoRiga::Ignorata, TipoRiga::Altro});
}

RisultatoRiga NmeaParser::soloFineGruppi(const Frase& f, RisultatoRiga esito)
{
    if (f.fine.gsa || f.fine.gsv)
        stato_.Scrivi([&](GnssRecords& r) { f.fine.applica(r); });
    return esito;
}

RisultatoRiga NmeaParser::fraseGGA(const Frase& f)
{
    return elaboraGGA(f.canal, f.ch, f.sc, f.riga, f.w, f.ctx, f.fine.gsa, f.fine.gsv);
}

RisultatoRiga NmeaParser::fraseGSA(const Frase& f)
{
    const FraseGSA g = LeggiGSA(f.w);
    if (!g.Valida)
        return soloFineGruppi(f, {EsitoRiga::CampoErrato, f.tipo});
    const bool presa = stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        if (!r.Strumento.Opzioni.NMEAinGSA)
            return false;
        TSatelliti& s = r.Strumento.Satelliti;
        if (f.nome == "$GNGSA" && f.ultimo == "$GNGSA")
            s.SatUsaTotali = std::min(s.SatUsaTotali + g.SatUsati, kSatInVistaMax);
        else
            s.SatUsaTotali = g.SatUsati;
        TPrecisione& p = r.Strumento.Precisione;
        p.PDOP = g.PDOP;
        p.HDOP = g.HDOP;
        p.VDOP = g.VDOP;
        return true;
    });
    if (!presa)
        return {EsitoRiga::Ignorata, f.tipo};
    f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::fraseRMC(const Frase& f)
{
    const FraseRMC m = LeggiRMC(f.w);
    if (!m.Valida)
        return soloFineGruppi(f, {EsitoRiga::CampoErrato, f.tipo});
    const std::optional<std::string> data = DataDaRMC(m.Data, op_.Oggi);
    stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        TStatoGPS& s = r.Strumento.StatoGPS;
        double velocita = m.VelocitaKmh;
        if (f.ctx.DemoAttivo > 0)
            velocita *= f.ctx.DemoVelocita;
        if (s.GetMoveStatus() < kMoveAvanti)
            velocita = 0.0;
        double rotta = m.RottaGon;
        if (velocita < 0.0) {
            // A replay run backwards.
            velocita = -velocita;
            rotta += rotta < 200.0 ? 200.0 : -200.0;
        }
        s.Speed = velocita;
        s.DirDaGPS = rotta;
        if (op_.Simulazioni.SimSingolaAnt)
            SimulazioneDirSingolaAntenna(r, f.ctx.Macchina, op_.Casuale);
        if (data)
            s.Data = *data;
    });
    f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::fraseGSV(const Frase& f)
{
    const FraseGSV g = LeggiGSV(f.w);
    if (!g.Valida)
        return soloFineGruppi(f, {EsitoRiga::CampoErrato, f.tipo});
    stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        TSatelliti& s = r.Strumento.Satelliti;
        if (!contieneNmeaParser(f.ultimo, "GSV")) {
            s.ContSat.fill(SDatiSat{});
            s.SatContatore = 0;
            s.SatContTotali = 0;
            s.SatVisTotali = 0;
        }
        if (!contieneNmeaParser(f.nome, f.ultimo))
            s.SatVisTotali = std::min(s.SatVisTotali + g.SatInVista, kSatInVistaMax);
        for (int i = 0; i < g.NumSat; ++i)
            SalvaDatiSat(s, g.Sat[static_cast<std::size_t>(i)]);
    });
    f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::fraseGST(const Frase& f)
{
    const FraseGST g = LeggiGST(f.w);
    if (!g.Valida)
        return soloFineGruppi(f, {EsitoRiga::CampoErrato, f.tipo});
    stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        if (f.ch == 2) {
            r.DoppioGPS.RMSLat = g.RMSLat;
            r.DoppioGPS.RMSLon = g.RMSLon;
        } else if (f.ch == 3) {
            r.TriploGPS.RMSLat = g.RMSLat;
            r.TriploGPS.RMSLon = g.RMSLon;
        } else {
            TPrecisione& p = r.Strumento.Precisione;
            p.RMSLat = g.RMSLat;
            p.RMSLon = g.RMSLon;
            p.RMSAlt = g.RMSAlt;
            p.RMSNav = std::sqrt(g.RMSLat * g.RMSLat + g.RMSLon * g.RMSLon + g.RMSAlt * g.RMSAlt);
            if (!std::isfinite(p.RMSNav)) // errors beyond any use: the largest there is
                p.RMSNav = std::numeric_limits<double>::max();
        }
    });
    if (f.ch == 1)
        f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::fraseNTR(const Frase& f)
{
    const RisultatoRiga esito = elaboraBase(TipoRiga::NTR, f.riga, &BaseLineComNav, f.fine.gsa, f.fine.gsv);
    f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return esito;
}

RisultatoRiga NmeaParser::fraseTRA(const Frase& f)
{
    const FraseAssetto a = LeggiTRA(f.w);
    if (!a.Valida)
        return soloFineGruppi(f, {EsitoRiga::CampoErrato, f.tipo});
    const double offR = f.ctx.Macchina.OffsetRotazioneMasterSlave;
    const double offI = f.ctx.OffsetInclinazioneMasterSlave;
    stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        perOgniHeadingAttivo(r, [&](THeadingRicevitore& h) {
            h.In_Direz = DirezioneGon(a.Direzione, offR);
            h.In_Inclin = a.Inclinazione / 0.9 - offI;
        });
    });
    f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::frasePMCAG(const Frase& f)
{
    stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        (void)ElaboraPMCAG(f.w, r.Strumento);
    });
    f.canal.SetNMEA_LastMsg(std::string(f.nome));
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::frasePASHR(const Frase& f)
{
    // Ashtech attitude: word 4 heading, 5 pitch, 7 and 8 deviations.
    const FraseAssetto a = LeggiPASHR(f.w);
    if (!a.Valida)
        return soloFineGruppi(f, {EsitoRiga::CampoErrato, f.tipo});
    const double offR = f.ctx.Macchina.OffsetRotazioneMasterSlave;
    const double offI = f.ctx.OffsetInclinazioneMasterSlave;
    stato_.Scrivi([&](GnssRecords& r) {
        f.fine.applica(r);
        perOgniHeadingAttivo(r, [&](THeadingRicevitore& h) {
            h.In_DistanzaMR = a.InclinazioneRMS;
            h.In_Direz = DirezioneGon(a.Direzione, offR);
            h.In_Inclin = a.Inclinazione / 0.9 - offI;
            h.In_DirezRMS = a.DirezioneRMS / 0.9;
            h.In_InclinRMS = a.InclinazioneRMS / 0.9;
        });
    });
    return {EsitoRiga::Gestita, f.tipo};
}

RisultatoRiga NmeaParser::elaboraNonDollaro(TZRCanalCom& canal, int ch, StatoCanale& sc, std::string_view riga,
                                             const ContestoParser& ctx, bool chiudiGSA, bool chiudiGSV)
{
    const FineGruppi fine{chiudiGSA, chiudiGSV};
    const auto soloFineGruppi = [&](RisultatoRiga esito) {
        if (fine.gsa || fine.gsv)
            stato_.Scrivi([&](GnssRecords& r) { fine.applica(r); });
        return esito;
    };
    const bool log = riga.find('#') != std::string_view::npos;

    // 1. The body of the reply expected on the main channel. A log is never
    // taken for it (it may come between a reply's header and its body).
    if (ch == 1 && sc.attesa != RispostaAttesa::Nessuna && riga.front() != '#') {
        const RispostaAttesa attesa = sc.attesa;
        sc.attesa = RispostaAttesa::Nessuna;
        if (attesa == RispostaAttesa::VERSION) {
            const std::string corpo = CorpoRisposta(riga);
            ContestoVersione cv;
            cv.UsaDirezionePrecisa = ctx.UsaDirezionePrecisa;
            cv.FrequenzaUscita = ctx.FrequenzaUscita;
            const ComandiVersione comandi = stato_.Scrivi([&](GnssRecords& r) {
                fine.applica(r);
                cv.Receiver = r.Strumento.Opzioni.Receiver;
                return ElaboraVersione(corpo, cv, r.Strumento.Tipo_HwSw, r.AlignNov, r.HeadingU);
            });
            if (comandi.ImpostaUnicoreHeading && op_.Hooks.VKImpostaUnicoreHeading)
                op_.Hooks.VKImpostaUnicoreHeading(canal);
            for (const std::string& c : comandi.Righe)
                canal.MsgToSend.Accoda(c);
        } else {
            stato_.Scrivi([&](GnssRecords& r) {
                fine.applica(r);
                ElaboraCorpo(attesa, riga, r.Strumento);
            });
        }
        return {EsitoRiga::Gestita, TipoRiga::Risposta};
    }

    // 2-4. Logs, each with its CRC.
    if (log && (contieneNmeaParser(riga, "#HEADING") || contieneNmeaParser(riga, "#BSLNXYZ") || contieneNmeaParser(riga, "#REFSTATION"))) {
        if (!Crc32LogValido(riga.substr(riga.find('#'))))
            return soloFineGruppi({EsitoRiga::ChecksumErrato, TipoRiga::Altro});
        if (ch == 1)
            sc.attesa = RispostaAttesa::Nessuna;
        if (contieneNmeaParser(riga, "#HEADING")) {
            const std::optional<LogHeading> h = LeggiHeading(riga);
            stato_.Scrivi([&](GnssRecords& r) {
                fine.applica(r);
                if (h)
                    perOgniHeadingAttivo(r, [&](THeadingRicevitore& rec) {
                        ScriviHeading(rec, *h, ctx.Macchina.OffsetRotazioneMasterSlave,
                                      ctx.OffsetInclinazioneMasterSlave);
                    });
            });
            return {EsitoRiga::Gestita, TipoRiga::LogHeading};
        }
        if (contieneNmeaParser(riga, "#BSLNXYZ"))
            return elaboraBase(TipoRiga::LogBase, riga, &BaseLinePrecision, fine.gsa, fine.gsv);
        return elaboraBase(TipoRiga::LogBase, riga, &BaseLineUnicore, fine.gsa, fine.gsv);
    }

    // 5. Reply headers, on the main channel only.
    if (ch == 1) {
        const RispostaAttesa r = IntestazioneRisposta(riga);
        if (r != RispostaAttesa::Nessuna) {
            sc.attesa = r;
            if (r == RispostaAttesa::VERSION) {
                const std::string porta(ParolaSpazi(riga, 2));
                stato_.Scrivi([&](GnssRecords& rec) {
                    fine.applica(rec);
                    rec.Strumento.StatoGPS.InternalPort = porta;
                });
                return {EsitoRiga::Gestita, TipoRiga::Risposta};
            }
            return soloFineGruppi({EsitoRiga::Gestita, TipoRiga::Risposta});
        }
    }

    // 6. Anything else has no NMEA checksum to pass.
    return soloFineGruppi({ChecksumNmeaValido(riga) ? EsitoRiga::Ignorata : EsitoRiga::ChecksumErrato,
                           TipoRiga::Altro});
}

RisultatoRiga NmeaParser::elaboraBase(TipoRiga tipo, std::string_view riga,
                                      bool (*gestore)(TBaseInfo&, const FixPerBase&, const TClassDatum&,
                                                      std::string_view),
                                      bool chiudiGSA, bool chiudiGSV)
{
    const FineGruppi fine{chiudiGSA, chiudiGSV};
    // The conversions run outside the GNSS lock on a copy of the base; the
    // result is put back only if no base was found meanwhile.
    TBaseInfo base;
    FixPerBase fix;
    stato_.Leggi([&](const GnssRecords& r) {
        const TStrumento& s = r.Strumento;
        base = s.Base;
        fix.EstGPSOrig = s.StatoGPS.EstGPSOrig;
        fix.NordGPSOrig = s.StatoGPS.NordGPSOrig;
        fix.QuotaGPSOrig = s.StatoGPS.QuotaGPSOrig;
        fix.Latitudine = s.StatoGPS.LatitSesDec;
        fix.Fuso = s.StatoGPS.Fuso;
        fix.IsFixed = s.Precisione.IsFixed;
        fix.RMSNav = s.Precisione.RMSNav;
    });
    const bool prima = base.Prevista && !base.Attiva;
    const bool posizione = gestore(base, fix, datum_, riga);
    stato_.Scrivi([&](GnssRecords& r) {
        fine.applica(r);
        TBaseInfo& b = r.Strumento.Base;
        if (!prima || !b.Prevista || b.Attiva)
            return;
        b.StazID = base.StazID;
        b.Status = base.Status;
        if (posizione) {
            b.X = base.X;
            b.Y = base.Y;
            b.Z = base.Z;
            b.Est = base.Est;
            b.Nord = base.Nord;
            b.Quota = base.Quota;
            b.TimeRead = base.TimeRead;
            b.TimeReadStr = base.TimeReadStr;
            b.Attiva = true;
            r.Strumento.StatoGPS.SetMoveStatus(kMoveRiparti);
        }
    });
    return {EsitoRiga::Gestita, tipo};
}

RisultatoRiga NmeaParser::elaboraGGA(TZRCanalCom& canal, int ch, StatoCanale& sc, std::string_view riga,
                                     const ParoleNmea& w, const ContestoParser& ctx, bool chiudiGSA, bool chiudiGSV)
{
    const FineGruppi fine{chiudiGSA, chiudiGSV};
    const FraseGGA g = LeggiGGA(w);
    if (!g.Valida) {
        if (fine.gsa || fine.gsv)
            stato_.Scrivi([&](GnssRecords& r) { fine.applica(r); });
        return {EsitoRiga::CampoErrato, TipoRiga::GGA};
    }

    // A true duplicate repeats the time of the previous GGA; a GGA without
    // a time (a receiver without a fix) is never one.
    const std::string_view ora = g.Ora;
    if (!ora.empty() && ora == sc.ultimaOraGGA) {
        if (fine.gsa || fine.gsv)
            stato_.Scrivi([&](GnssRecords& r) { fine.applica(r); });
        return {EsitoRiga::Duplicata, TipoRiga::GGA};
    }
    sc.ultimaOraGGA.assign(ora);

    const platform::Tick t = adesso();

    // The plane position, outside the lock.
    bool convertita = false;
    double est = 0.0, nord = 0.0, quota = g.QuotaSLM + g.DeltaEllis;
    int fuso = 0;
    if (g.HaPosizione) {
        const double lat = g.Latitudine * GradiInRadianti;
        const double lon = g.Longitudine * GradiInRadianti;
        PlaneFrame frame = datum_.frameForFix(lat, lon);
        if (ch != 1 && frame.Sistema == SistemaUTM) {
            // The extra antennas go into the main antenna's zone, so a field
            // on a zone edge keeps both in one frame.
            const int fusoPrincipale = stato_.Leggi([](const GnssRecords& r) { return r.Strumento.StatoGPS.Fuso; });
            if (fusoPrincipale > 0)
                frame.Zona = fusoPrincipale;
        }
        convertita = datum_.Geografiche2Piane(lat, lon, quota, frame, est, nord) == DatumStatus::Ok;
        const int gpsFuso = datum_.reference().GPSFuso;
        fuso = gpsFuso > 0 ? gpsFuso : TClassDatum::TrovaFuso(lon);
    }

    RisultatoRiga esito{EsitoRiga::SenzaFix, TipoRiga::GGA};

    if (ch != 1) {
        stato_.Scrivi([&](GnssRecords& r) {
            fine.applica(r);
            TDoppiaAnt& a = ch == 2 ? r.DoppioGPS : r.TriploGPS;
            (ch == 2 ? r.Strumento.ChkCom2_LastValidMessage : r.Strumento.ChkCom3_LastValidMessage) = t;
            if (!g.HaPosizione || !convertita) {
                a.NavValid = 0;
                a.IsFixed = false;
                a.Preciso = false;
                esito.Esito = g.HaPosizione ? EsitoRiga::PosizioneNonValida : EsitoRiga::SenzaFix;
                return;
            }
            const TStatoGPS& s = r.Strumento.StatoGPS;
            a.QSLM = g.QuotaSLM;
            a.DEllis = g.DeltaEllis;
            // The same shift as the main antenna (RTK base, repositioning).
            a.Est = est - s.EstGPSOrig + s.EstGPSLat;
            a.Nord = nord - s.NordGPSOrig + s.NordGPSLat;
            a.Quota = quota - s.QuotaGPSOrig + s.Quota;
            a.NavValid = static_cast<std::uint8_t>(g.Qualita);
            a.IsFixed = g.Qualita == 4;
            a.Preciso = a.IsFixed && r.Strumento.Precisione.IsFixed;
            if (ch == 2)
                a.ElabConDislOffset(s, ctx.Macchina.OffsetDislivello12);
            else
                a.ElabConInclOffset(s, ctx.Macchina.OffsetInclinazione13);
            esito.Esito = EsitoRiga::Posizione;
        });
        contaPosizione(canal, t);
        return esito;
    }

    // The main receiver.
    std::shared_ptr<const DatiRiposizionamento> rip;
    if (op_.Riposizionamento != nullptr)
        rip = op_.Riposizionamento->dati();
    const std::string oraTesto(ora);

    stato_.Scrivi([&](GnssRecords& r) {
        fine.applica(r);
        TStrumento& st = r.Strumento;
        TStatoGPS& s = st.StatoGPS;
        TPrecisione& p = st.Precisione;
        st.ChkCom1_LastValidMessage = t;
        s.Ora = oraTesto;

        if (!g.HaPosizione) {
            // Not a position: only its quality; the position stays.
            p.NavValid = 0;
            p.IsFixed = false;
        } else if (!convertita) {
            posizioneNonValida(r);
            esito.Esito = EsitoRiga::PosizioneNonValida;
        } else {
            s.QuotaSLM = g.QuotaSLM;
            s.DeltaEllis = g.DeltaEllis;
            s.LatitSesDec = g.Latitudine;
            s.LongiSesDec = g.Longitudine;
            s.EstGPSOrig = est;
            s.NordGPSOrig = nord;
            s.QuotaGPSOrig = quota;
            const PuntoPiano sp = spostamento(rip.get(), PuntoPiano{est, nord, quota}, st.Base);
            s.EstGPSLat = sp.Est;
            s.NordGPSLat = sp.Nord;
            s.Quota = sp.Quota;
            s.Fuso = fuso;
            if (std::fabs(s.EstGPSLat) > kPianoMax || std::fabs(s.NordGPSLat) > kPianoMax) {
                posizioneNonValida(r);
                esito.Esito = EsitoRiga::PosizioneNonValida;
            } else {
                p.NavValid = static_cast<std::uint8_t>(g.Qualita);
                p.IsFixed = g.Qualita == 4;
                esito.Esito = EsitoRiga::Posizione;
                const SwitchSimulazione& sim = op_.Simulazioni;
                if (sim.SimBase)
                    SimulazionePosBase(r);
                if (sim.SimSingolaAnt)
                    SimulazionePosSingolaAntenna(r, op_.Casuale);
                if (sim.SimSecondAnt || sim.SimTerzAnt) {
                    const double a = direzione(r, !ctx.Macchina.AntennaSuAttrezzo);
                    if (sim.SimSecondAnt)
                        SimulazionePosSecondaAntenna(r, ctx.Macchina, a, op_.Casuale);
                    if (sim.SimTerzAnt)
                        SimulazionePosTerzaAntenna(r, ctx.Macchina, a, op_.Casuale);
                }
            }
        }
        if (!st.Opzioni.NMEAinGSA) {
            st.Satelliti.SatUsati = g.Satelliti;
            p.HDOP = g.HDOP;
            p.GDOP = g.HDOP;
            p.PDOP = g.HDOP;
            p.VDOP = g.HDOP;
        }
        if (esito.Esito == EsitoRiga::Posizione && op_.Hooks.CalcolaMovimento)
            op_.Hooks.CalcolaMovimento(r, t);
        s.Latenza = g.Latenza;
    });

    canal.SetNMEA_LastMsg(std::string(w(1)));
    contaPosizione(canal, t);
    if (ctx.NtripAttivo && op_.Hooks.StringaDaInviare)
        op_.Hooks.StringaDaInviare(riga);
    if (esito.Esito == EsitoRiga::Posizione)
        centroCampo();
    return esito;
}

} // namespace velkor
