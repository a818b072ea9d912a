/*
 * Builds the text commands that set up a GNSS receiver, chosen by its family, its RTK and
 * direction features and the options. ScriptCanalePrincipale takes either one complete script or a
 * chain of general ones, all appending to the same RisultatoScript, so the order of the calls is
 * the order of the lines. In the chain, a model set by one script changes the family that later
 * steps see. No line is written to a port here: AccodaScript puts them in the channel's send
 * queue.
 */
#include "positioning/script_ricevitore.h"

namespace velkor {

namespace {

// "SEND <port> " followed by the command in double quotes: the rover passes
// it through the radio link to the base receiver.
std::string inoltra(std::string_view porta, std::string_view comando)
{
    // inoltra("COM2", "POSAVE") gives SEND COM2 "POSAVE". The command is inserted as it stands, so
    // it must not contain a double quote itself.
    return "SEND " + std::string(porta) + " \"" + std::string(comando) + "\"";
}

// The model the scripts see: a script that sets Modello changes the family
// the later ones read.
RicevitoreCorrente conModello(const RicevitoreCorrente& r, const std::optional<std::string>& modello)
{
    // Works on a copy, so the receiver data of the input stay as they were for the other tests.
    RicevitoreCorrente c = r;
    if (modello)
        c.Modello = *modello;
    return c;
}

} // namespace

bool ImpostaComandiComunicazioneBase(const IngressoScript& in)
{
    // False only when the base is disabled and NTRIP is enabled together; either one alone keeps
    // the COM2 setup lines in the scripts.
    return !(in.DisabilitaBase && in.NtripAbilitato);
}

void VKImpostaUnicoreRTK(const IngressoScript& in, RisultatoScript& out)
{
    // Must come before the LOG lines: it stops the logs already running, and placed after them it
    // would cancel the new requests as well.
    out.Aggiungi("UNLOGALL");
    out.Aggiungi("LOG VERSION");
    if (ImpostaComandiComunicazioneBase(in)) {
        out.Aggiungi("MODE ROVER");
        out.Aggiungi("COM COM2 115200");
    }
    for (const char* l : {"LOG GPGGA ONTIME 1", "LOG GPGSA ONTIME 1", "LOG GPGSV ONTIME 5", "LOG GPGST ONTIME 2",
                          "LOG GPRMC ONTIME 1", "LOG REFSTATIONA ONTIME 5"})
        out.Aggiungi(l);
    if (in.Ricevitore.CurrentGPSUsePreciseDir())
        out.Aggiungi("LOG HEADINGA ONTIME 1");
}

void VKImpostaNovatelOEMVRTK042D(const IngressoScript& in, RisultatoScript& out)
{
    const bool R = in.Ricevitore.CurrentGPSIsRTK();
    out.Aggiungi("UNLOGALL");
    if (!R) {
        // The forwarded line is queued before the rover's own COM1 changes speed, so it leaves at
        // the speed the port had until then.
        out.Aggiungi(inoltra("COM1", "ALIGNAUTOMATION ENABLE COM1 230400"));
        out.Aggiungi("COM COM1 230400");
    } else if (ImpostaComandiComunicazioneBase(in)) {
        out.Aggiungi("COM COM2 9600");
        out.Aggiungi("INTERFACEMODE COM2 AUTO AUTO OFF");
    }
    out.Aggiungi("SBASCONTROL ENABLE EGNOS");
    out.Aggiungi("PDPFILTER ENABLE");
    out.Aggiungi("NMEATALKER GP");
    // Five words: these logs are not adapted to the output rate.
    const std::string P = R ? "COM1" : "COM2";
    // HEADINGA is requested once in either case: here without RTK, or as the last line with RTK,
    // where REFSTATIONA takes this place. Naming the port in each LOG line fixes where the output
    // goes, whichever port the command arrived on.
    out.Aggiungi("LOG " + P + (R ? " REFSTATIONA ONTIME 1" : " HEADINGA ONCHANGED"));
    for (const char* l : {" GPGGA ONTIME 1", " GPGSA ONTIME 1", " GPGSV ONTIME 5", " GPGST ONTIME 1", " GPRMC ONTIME 1"})
        out.Aggiungi("LOG " + P + l);
    if (R)
        out.Aggiungi("LOG " + P + " HEADINGA ONCHANGED");
}

void VKImpostaComNavRTK(const IngressoScript& in, RisultatoScript& out)
{
    out.Aggiungi("UNLOGALL");
    out.Aggiungi("LOG VERSION");
    if (ImpostaComandiComunicazioneBase(in)) {
        out.Aggiungi("INTERFACEMODE COM2 AUTO AUTO ON");
        out.Aggiungi("COM COM2 9600");
    }
    if (in.Ricevitore.CurrentGPS_B_ComNav())
        out.Aggiungi("SET SMOOTHEDPVT ON");
    if (in.Ricevitore.CurrentGPS_C_ComNav()) {
        // The same rate goes to both settings: a frequency of 5 gives "SET PVTFREQ 5" and "SET
        // RTKFREQ 5".
        const std::string f = std::to_string(in.Ricevitore.CurrentGPSFrequency());
        out.Aggiungi("SET PVTFREQ " + f);
        out.Aggiungi("SET RTKFREQ " + f);
    }
    for (const char* l : {"LOG GPGGA ONTIME 1", "LOG GPGSA ONTIME 1", "LOG GPGSV ONTIME 5", "LOG GPGST ONTIME 2",
                          "LOG GPRMC ONTIME 1"})
        out.Aggiungi(l);
    // One of the two logs is requested, never both.
    out.Aggiungi(in.Opzioni.UseGPNTR ? "LOG GPNTR ONTIME 5" : "LOG REFSTATIONA ONTIME 5");
    if (in.Ricevitore.CurrentGPSUsePreciseDir())
        out.Aggiungi("LOG HEADINGA ONTIME 1");
}

void VKImpostaNovatelOEMVSingola2(const IngressoScript& in, RisultatoScript& out)
{
    // Set before the early return below, so it holds for PUBX receivers too.
    out.AzzeraFreqLatenza = true;
    // Uses the model an earlier script left in the result, if there is one, otherwise the
    // receiver's own.
    int F = conModello(in.Ricevitore, out.Modello).CurrentGPSReceiver();
    const std::string& Receiver = in.Opzioni.Receiver;

    if (Receiver == "PUBX") {
        for (const char* l : {"$PUBX,40,GGA,1,1,1,1", "$PUBX,40,GSA,1,1,1,1", "$PUBX,40,GSV,1,1,1,1",
                              "$PUBX,40,GLL,1,1,1,1", "$PUBX,40,GST,1,1,1,1", "$PUBX,40,RMC,1,1,1,1",
                              "$PUBX,40,VTG,1,1,1,1"})
            out.Aggiungi(l);
        // PUBX receivers take only their own sentences; returning here keeps the LOG commands away
        // from them and leaves the model unset.
        return;
    }

    out.Aggiungi("LOG VERSION");
    out.Aggiungi("NMEATALKER AUTO");
    out.Aggiungi("UNDULATION EGM96");
    if (Receiver == "MB2") {
        out.Modello = "MB2";
        // F was computed before the model changed, so it is brought into line by hand; with 4, the
        // NovAtel-type blocks below are skipped.
        F = 4;
    }
    // NovAtel-type, or not known yet.
    const bool N = F == 0 || F == 1;
    if (N) {
        out.Aggiungi(in.Opzioni.TipoSBAS == 1 ? "SBASCONTROL ENABLE AUTO" : "SBASCONTROL DISABLE AUTO 0 NONE");
        // Mode 7 is tested first and so wins over RTK. In the RTK branch, a TipoSBAS other than 1
        // sends no PDPFILTER line, which leaves the filter as the receiver had it.
        if (in.VKModalita == 7) {
            out.Aggiungi("PDPFILTER DISABLE");
        } else if (in.Ricevitore.CurrentGPSIsRTK()) {
            if (in.Opzioni.TipoSBAS == 1)
                out.Aggiungi("PDPFILTER ENABLE");
            out.Aggiungi("PDPMODE RELATIVE AUTO");
            out.Aggiungi("ECUTOFF 10");
            out.Aggiungi("GLOECUTOFF 10");
        } else {
            out.Aggiungi("PDPFILTER ENABLE");
            out.Aggiungi("PDPMODE GLIDE AUTO");
            out.Aggiungi("GL1DEINITIALIZATIONPERIOD 600");
            out.Aggiungi("SETIONOTYPE AUTO");
        }
    }
    for (const char* l : {"LOG GPGGA ONTIME 1", "LOG GPGSA ONTIME 1", "LOG GPGSV ONTIME 5", "LOG GPGST ONTIME 2",
                          "LOG GPRMC ONTIME 1", "LOG PSRDOP"})
        out.Aggiungi(l);
    if (N) {
        // Requested after the settings above, so that the answers report the values now in force.
        out.Aggiungi("LOG SETIONOTYPE");
        out.Aggiungi("LOG PDPFILTER");
        out.Aggiungi("LOG PDPMODE");
    }
    if (in.AlignNovAttivo)
        out.ConfRicev = true;
    if (N && in.VKExtendedMode)
        out.Aggiungi("LOG PASSTOPASSMODE");
    out.Aggiungi("LOG VERSION");
}

void VKImpostaNovatelOEMVRTK2(const IngressoScript& in, std::string_view TipoIniz, RisultatoScript& out)
{
    const std::string& Receiver = in.Opzioni.Receiver;
    // Assigned even when the option is empty. An empty model still counts as set in conModello, so
    // after this script the family follows the option and no longer the receiver's own model.
    out.Modello = Receiver;
    out.AzzeraFreqLatenza = true;
    // "RTK2", the type ScriptCanalePrincipale passes, gives RTCA.
    const std::string protocollo = TipoIniz == "RTK20" ? "RTCMV3" : "RTCA";
    const int F = FamigliaRicevitore(Receiver);
    // Families 0 and 1 leave this false and get the NovAtel-type commands below.
    bool alto = F > 1; // a family above the NovAtel type

    out.Aggiungi("LOG VERSION");

    if (ImpostaComandiComunicazioneBase(in)) {
        const std::string P = "COM2"; // the radio port
        out.Aggiungi("COM COM2 9600");
        if (alto)
            out.Aggiungi("INTERFACEMODE " + P + " AUTOMATIC AUTOMATIC OFF");
        else if (Receiver == "OEMV1")
            out.Aggiungi("INTERFACEMODE " + P + " RTCA NOVATEL OFF");
        else
            out.Aggiungi("INTERFACEMODE " + P + " AUTO NOVATEL OFF");

        const bool tipoConBase = TipoIniz == "RTK20" || TipoIniz == "RTK2" || TipoIniz == "RTK2A";
        // Commands for the base go out only on request, for the three known types, and not to
        // family 2.
        if (in.Opzioni.SendBaseCfg && F != 2 && tipoConBase) {
            // With "RTK2" the base receives "INTERFACEMODE COM2 NOVATEL RTCA OFF": it takes
            // commands on its COM2 and sends corrections there.
            out.Aggiungi(inoltra(P, "INTERFACEMODE " + P + " NOVATEL " + protocollo + " OFF"));
            out.Aggiungi(inoltra(P, "POSAVE"));
            // The two waits follow each other, 1000 and then 300 ms, so the next command for the
            // base is held back 1.3 s after POSAVE.
            out.Aggiungi("SLEEP_PORT#1000");
            out.Aggiungi("SLEEP_PORT#" + std::to_string(300));
            out.Aggiungi(inoltra(P, "SBASCONTROL ENABLE AUTO"));
            if (TipoIniz != "RTK20") {
                // The observations go out every second and the reference position every 10
                // seconds; the RTK20 branch keeps the same rhythm with RTCM messages.
                out.Aggiungi(inoltra(P, "LOG " + P + " RTCAOBS2 ONTIME " + "1"));
                out.Aggiungi(inoltra(P, "LOG " + P + " RTCAREF ONTIME " + "10"));
            } else {
                out.Aggiungi(inoltra(P, "LOG " + P + " RTCM1002 ONTIME " + "1"));
                out.Aggiungi(inoltra(P, "LOG " + P + " RTCM1005 ONTIME " + "10"));
            }
            out.Aggiungi(inoltra(P, "UNASSIGNALL"));
            // Last of the forwarded lines because it changes the speed of the port that the
            // commands before it address.
            out.Aggiungi(inoltra(P, "COM COM2 " + std::to_string(in.Opzioni.RadioSpeed) + " N 8 1 N OFF"));
        }
    }

    if (Receiver.empty()) {
        out.Aggiungi("RTKTIMEOUT 60");
        out.Aggiungi("RTKDYNAMICS AUTO");
    }
    // UNLOGALL names only the USB ports, so logs requested earlier on the port in use keep
    // running. When VKImpostaNovatelOEMVSingola2 ran first, the SBASCONTROL and PDPFILTER lines
    // here come after its own and therefore decide.
    if (!alto)
        for (const char* l : {"UNLOGALL USB1", "UNLOGALL USB2", "UNLOGALL USB3", "SBASCONTROL ENABLE AUTO",
                              "UNASSIGNALL", "SETIONOTYPE AUTO", "UNDULATION EGM96", "PDPFILTER DISABLE"})
            out.Aggiungi(l);
    for (const char* l : {"NMEATALKER AUTO", "LOG GPGGA ONTIME 1", "LOG GPGSA ONTIME 1", "LOG GPGSV ONTIME 5",
                          "LOG GPGST ONTIME 2", "LOG GPRMC ONTIME 1", "LOG PSRDOP"})
        out.Aggiungi(l);
    if (!alto) {
        out.Aggiungi("LOG SETIONOTYPE");
        out.Aggiungi("LOG PDPFILTER");
        out.Aggiungi("LOG PDPMODE");
    }
    // Queued behind the rest with its 300 ms wait, never written beside the
    // reader thread's own writes.
    if (!alto && in.VKExtendedMode) {
        out.Aggiungi("SLEEP_PORT#300");
        out.Aggiungi("LOG PASSTOPASSMODE");
    }
    if (in.AlignNovAttivo)
        out.ConfRicev = true;
    if (Receiver == "UB") {
        out.Modello = "UB"; // family 2
        // Raised this late, the flag affects only the choice of the log below; the earlier blocks
        // followed the family found at the start.
        alto = true;
    }
    out.Aggiungi(alto ? "LOG REFSTATIONA ONTIME 5" : "LOG BSLNXYZA ONCHANGED");
    out.Aggiungi("LOG VERSION");
}

void VKImpostaUnicoreHeading(const IngressoScript& in, RisultatoScript& out)
{
    // Sends no UNLOGALL, because it may follow VKImpostaNovatelOEMVRTK2 and must leave the logs
    // requested there running.
    if (ImpostaComandiComunicazioneBase(in))
        out.Aggiungi("INTERFACEMODE COM2 AUTOMATIC AUTOMATIC OFF");
    out.Aggiungi("HEADINGMODE FIXLENGTH");
    out.Aggiungi("LOG HEADINGA ONCHANGED");
    out.Aggiungi("LOG HEADINGA ONTIME 1");
}

void VKImpostaGPSSecondari(const IngressoScript& in, RisultatoScript& out)
{
    // The speeds match those the main channel scripts give COM2: 115200 for Unicore, 9600 for the
    // others.
    if (ImpostaComandiComunicazioneBase(in))
        out.Aggiungi(in.Ricevitore.CurrentGPS_M_Unicore() ? "COM COM2 115200" : "COM COM2 9600");
    out.Aggiungi("UNLOGALL");
    out.Aggiungi("LOG GPGGA ONTIME 1");
    out.Aggiungi("LOG GPGST ONTIME 1");
}

RisultatoScript ScriptCanalePrincipale(const IngressoScript& in)
{
    RisultatoScript out;
    const RicevitoreCorrente& r = in.Ricevitore;
    const bool preciso = r.CurrentGPSUsePreciseDir();
    // The order matters: a Unicore receiver takes its own script even with precise direction,
    // which that script handles itself. A D_Novatel one without precise direction falls through to
    // the general chain.
    if (r.CurrentGPS_M_Unicore()) {
        VKImpostaUnicoreRTK(in, out);
    } else if (preciso && r.CurrentGPS_D_Novatel()) {
        VKImpostaNovatelOEMVRTK042D(in, out);
    } else if (r.CurrentGPS_B_ComNav() || r.CurrentGPS_C_ComNav()) {
        VKImpostaComNavRTK(in, out);
    } else {
        // These run in turn; each sees the model the earlier ones set.
        if (!preciso)
            VKImpostaNovatelOEMVSingola2(in, out);
        // Without precise direction an RTK receiver gets both scripts, the single-receiver one
        // first. The RTK test reads the original receiver data, not the model set meanwhile.
        if (r.CurrentGPSIsRTK())
            VKImpostaNovatelOEMVRTK2(in, "RTK2", out);
        // Read only now, after both scripts: if the first one set "MB2", the tests below see that
        // model's family instead of the receiver's original one.
        const int famiglia = conModello(r, out.Modello).CurrentGPSReceiver();
        if (preciso && famiglia == 2)
            VKImpostaUnicoreHeading(in, out);
        if (famiglia == 3)
            for (int i = 0; i < 3; ++i)
                out.Aggiungi("$PMCAG,005,9.6,GGA,001,GSA,001,GSV,000,RMC,001");
    }
    return out;
}

RisultatoScript ScriptCanaleSecondario(const IngressoScript& in)
{
    RisultatoScript out;
    VKImpostaGPSSecondari(in, out);
    return out;
}

void AccodaScript(TZRCanalCom& canal, const RisultatoScript& script)
{
    // Only the lines are handed over, in their order; the model and the two flags of the result
    // are not applied here and remain for the caller.
    for (const auto& riga : script.Righe)
        canal.MsgToSend.Accoda(riga);
}

} // namespace velkor
