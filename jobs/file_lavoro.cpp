/*
 * Turns a job in memory into sectioned text of "key=value" lines and fills a job from such text
 * again. Saving to a string and saving to a file both run through scriviFileLavoro, so they differ
 * in encoding and sink, not in content. Reading pushes one line at a time into a Lettore, which
 * remembers the current section and any half-read pass or object, and needs its fine() call after
 * the last line. Writer and reader are tied by key names, separators, field positions and line
 * order. The view's objects and polygon points are not part of the job: they come from the write
 * context and go back through ViewPorta.
 */
#include "jobs/file_lavoro.h"

#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <optional>

#include "core/stringhe.h"
#include "core/view_porta.h"
#include "guidance/crea_sezioni.h"
#include "jobs/codec_punti.h"
#include "jobs/formato_file.h"
#include "jobs/righe_file.h"
#include "jobs/uscita_file.h"
#include "platform/unique_fd.h"
#include "platform/file_system.h"

namespace velkor {

namespace {

// Lines into the bounded output.
class Righe {
public:
    // Keeps a reference: the output must outlive this helper, and callers may mix calls here with
    // direct calls on the same output, since there is no second buffer.
    explicit Righe(formato::UscitaFile& out) : out_(out) {}

    // `nome` goes out as given, brackets included, so it must be spelled as in kSezioni for the
    // reader to find the section again.
    void sezione(std::string_view nome)
    {
        out_.ascii(nome);
        out_.fineRiga();
    }
    void testo(std::string_view chiave, std::string_view valore)
    {
        apri(chiave);
        out_.testo(valore);
        out_.fineRiga();
    }
    template <class I>
    void intero(std::string_view chiave, I v)
    {
        apri(chiave);
        out_.intero(v);
        out_.fineRiga();
    }
    // Three decimals unless the caller asks for more; what lies beyond them is lost on a save and
    // reload, so 1.23456 comes back as about 1.235.
    void reale(std::string_view chiave, double v, int decimali = 3)
    {
        apri(chiave);
        out_.reale(v, decimali);
        out_.fineRiga();
    }
    // Written as 1 or 0. ISWORKIN and INPAUSE are compared with the exact text "1" on reading, so
    // another spelling of true would come back as false.
    void flag(std::string_view chiave, bool v) { intero(chiave, v ? 1 : 0); }
    void punto(std::string_view chiave, const TPunti& p)
    {
        apri(chiave);
        AccodaPunto2Stringa(out_, p);
        out_.fineRiga();
    }
    // Reals joined by `sep`.
    template <std::size_t N>
    void reali(std::string_view chiave, const std::array<double, N>& v, char sep, int decimali = 3)
    {
        apri(chiave);
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0)
                out_.car(sep);
            out_.reale(v[i], decimali);
        }
        out_.fineRiga();
    }
    formato::UscitaFile& out() { return out_; }
    // Starts a line and leaves it open: whoever calls it directly must write the value and then
    // end the line with fineRiga, or the next key runs on behind it.
    void apri(std::string_view chiave)
    {
        out_.ascii(chiave);
        out_.car('=');
    }

private:
    formato::UscitaFile& out_;
};

// Line order is part of the format. The reader opens a pass at NUM and stores it at DONE, opens a
// section block at INFSEC_DSTAXMIN and stores it at INFSEC_CODSEC, and closes each part at
// INFSEC_PART_PTEND. Moving one of these lines makes the reader drop or misplace what stands
// around it.
void scriviPassate(Righe& r, const std::vector<TFile>& lista)
{
    for (const TFile& f : lista) {
        r.intero("NUM", f.Num);
        r.punto("PT1", f.PT1);
        r.punto("PT2", f.PT2);
        r.punto("FIRST", f.First);
        r.punto("LAST", f.Last);
        r.reale("DSTLEFT", f.DistSx);
        r.reale("DSTRIGHT", f.DistDx);
        r.intero("PARTNUM", f.Pezzo);
        for (const TPunti& p : f.LPtPrg)
            r.punto("PTPRJ", p);
        // Each block repeats the same keys without an index; what belongs together is told by
        // position alone.
        for (const TPassataSez& s : f.LInfoSez) {
            r.reale("INFSEC_DSTAXMIN", s.DstAssMin);
            r.reale("INFSEC_DSTAXMAX", s.DstAssMax);
            r.reale("INFSEC_DSTAXMED", s.DstAssMed);
            for (const TProgPassSez& ps : s.LProgSez) {
                r.reale("INFSEC_PART_PRBEG", ps.ProgIniz);
                r.reale("INFSEC_PART_PREND", ps.ProgFine);
                r.punto("INFSEC_PART_PTBEG", ps.PIniz);
                r.punto("INFSEC_PART_PTEND", ps.PFine);
            }
            // Comes after the parts although it belongs to the block as a whole, because reading
            // it closes the block.
            r.testo("INFSEC_CODSEC", s.CodSez);
        }
        // Last line of the pass: a file cut off before it loses this pass on reading but keeps the
        // ones before.
        r.intero("DONE", f.Fatta);
    }
}

// Fifteen fields with the separator between them: the type, ten reals, three integers and the
// text. Lettore::oggetto reads them back by position, so a new field has to be added in both
// places and old files would then have one field fewer.
void scriviOggetto(formato::UscitaFile& out, const ROgg& o)
{
    out.testo(o.Tipo);
    for (double v : {o.X1, o.Y1, o.Z1, o.X2, o.Y2, o.Z2, o.Dir1, o.DimX, o.DimY, o.DistWarn}) {
        out.paragrafo();
        out.reale(v, 3);
    }
    for (std::int32_t v : {o.ColIn, o.ColOut, o.Trasp}) {
        out.paragrafo();
        out.intero(v);
    }
    out.paragrafo();
    out.testo(o.Testo);
}

} // namespace

// Takes copies of the view's state, so that the writer works from `ctx` alone and does not touch
// the view while it runs. The two lists are copied within one Leggi call and so belong to the same
// reading. The other context fields are left as the caller set them.
void LeggiVista(const TViewPorta& vp, ContestoScrittura& ctx)
{
    ctx.TipoCoord = vp.TipoCoord.load();
    ctx.ZoomJob = vp.Zoom_Type.load() == ZT_Job;
    vp.VKElGr.Leggi([&](const CElemVK::Liste& l) {
        ctx.Oggetti = l.LOgg;
        ctx.Poligono = l.LPolygon;
    });
}

namespace {

// Writes the sections in a fixed order. Those that describe the job, from [INFO] to [GPS], must
// stay ahead of the track, because a header-only read stops at the first known section outside
// that group; a header section placed after [POINTS] would never reach it.
void scriviFileLavoro(formato::UscitaFile& out, const TWork& w, const ContestoScrittura& ctx, const VisitaPunti& punti)
{
    Righe r(out);

    r.sezione("[INFO]");
    r.testo("WNAME", w.Nome);
    r.testo("DESCRIPT", w.Descrizione);
    r.testo("CLIENT", w.Cliente);
    r.testo("OPERATOR", w.Operatore);
    r.testo("DATECREA", w.DataIniz);
    r.intero("TOTALSEC", w.SecTotali);
    r.testo("VER_BUILDCREA", w.Ver_BuildCrea);
    r.testo("VER_BUILDSAVE", w.Ver_BuildSave);
    r.testo("VER_PRGNAME", w.Ver_PrgName);
    r.testo("VER_LANGCODE", w.Ver_LangCode);

    r.sezione("[DATUM]");
    // Comes from the context, not from the job, and the reader takes no value from it.
    r.intero("UTMZONE", ctx.FusoUTM);
    const TBaseInfo& b = w.BaseRTK;
    r.flag("TYPE", b.Prevista);
    // Without a planned base the file holds just TYPE=0, and the reader then leaves the other base
    // fields as they were in the job it was given.
    if (b.Prevista) {
        r.flag("RTK_Enable", b.Attiva);
        r.reale("RTK_XBASE", b.X);
        r.reale("RTK_YBASE", b.Y);
        r.reale("RTK_ZBASE", b.Z);
        r.reale("RTK_EBASE", b.Est);
        r.reale("RTK_NBASE", b.Nord);
        r.reale("RTK_HBASE", b.Quota);
        r.testo("RTK_TIMEBASE", b.TimeReadStr);
    }

    r.sezione("[STATUS]");
    r.testo("TILLING", w.Coltura);
    r.testo("WORKTYPE", w.TipoLav);
    r.testo("MATETYPE", w.TipoMat);
    r.testo("FIELDTYPE", w.Campo);
    // Six decimals instead of the usual three: 45.123456 is kept whole, while three decimals would
    // leave 45.123, far too coarse for a position in degrees.
    r.reale("FIELDTYPELATCENTER", w.LatCentroCampo, 6);
    r.reale("FIELDTYPELONCENTER", w.LonCentroCampo, 6);
    r.reale("FIELDTYPERAY", w.RaggioCampo);
    r.intero("WORKMOD", w.Modalita);
    r.intero("WORKSUBMOD", w.SubModalita);
    r.intero("PASSREFM2", w.PassRifM2);
    // Not restored on loading: Lettore::status has no case for this key.
    r.intero("NUMLINES", w.NLast);
    r.reale("SUMOFFSETLM2", w.SumOffSetSx);
    r.reale("SUMOFFSETRM2", w.SumOffSetDx);
    r.intero("WSTEP", w.Fase);
    r.intero("WSUBSTEP", w.SubFase);
    r.intero("CURRPASS", w.FilaCorr);
    r.punto("MODPTA", w.ModPtA);
    r.punto("MODPTB", w.ModPtB);
    // The centre is written for this one value of PassRifM2; for the others the key is absent and
    // the reader does not touch Centro.
    if (w.PassRifM2 == 2)
        r.punto("CENTERPT", w.Centro);
    r.intero("HOOKED", w.Agganciato);
    r.intero("PTBEGPAS", w.PInizFila);
    r.flag("ISWORKIN", w.IsWorking);
    r.flag("INPAUSE", w.InPausa);
    // The third field is a constant zero that keeps the direction in fourth place, where the
    // reader looks for it.
    r.reali<4>("PTPAUSE", {w.PausaX, w.PausaY, 0.0, w.PausaDir}, ';');
    // Built by hand because the fourth field is an integer, which reali cannot write. With 12.5, 7
    // and 3 the line is PTLASTPAUSE=12.500;7.000;0.000;3.
    r.apri("PTLASTPAUSE");
    out.reale(w.PausaLastX, 3);
    out.car(';');
    out.reale(w.PausaLastY, 3);
    out.ascii(";0.000;");
    out.intero(w.PausaLastTC);
    out.fineRiga();
    r.flag("ISINITWIDTH", w.IsLargIniz);
    r.intero("ZOOMCOORD", ctx.TipoCoord);
    // An empty value is meaningful here: the reader sets the job zoom for "J" and the tractor zoom
    // for anything else.
    r.testo("ZOOMTYPE", ctx.ZoomJob ? "J" : "");
    r.flag("ACTIVECONTFREE", w.FreeSenzaCont);
    r.reale("OFFSETDIST", w.OffSetDist);
    r.testo("FILEDXFIMPORTATO", w.FileDXFImportato);
    r.testo("FILEDXFDISEGNATO", w.FileDXFDisegnato);

    r.sezione("[STATISTICS]");
    r.intero("PASSDONE", w.FileFatte);
    r.intero("PICKDONE", w.PaliFatti);
    r.reale("PERIM", w.Perimetro);
    r.reale("AREATOT", w.Area);
    r.reale("AREADONE", w.AreaFatta.load());
    r.reale("DISTDONE", w.DistFatta.load());
    r.reale("PRODTOT", w.LitriTot);
    r.reale("PRODUSED", w.LitriFatti);
    r.reali<4>("WLIMIT", {w.RilMinX, w.RilMinY, w.RilMaxX, w.RilMaxY}, ';');

    // The tool data are written from the job's own copy, but the tool's index comes from the
    // context.
    const TDatiAttrezzo& t = w.Campitor;
    r.sezione("[TOOL]");
    r.intero("TOOINDEX", ctx.IndiceAttrezzo);
    r.testo("TTOOL1", t.Macchina);
    r.testo("TTOOL2", t.Attrezzatura);
    r.testo("TTOOL1DEV1", t.DevMacchina[0]);
    r.testo("TTOOL1DEV2", t.DevMacchina[1]);
    r.testo("TTOOL2DEV1", t.DevAttrezzatura[0]);
    r.testo("TTOOL2DEV2", t.DevAttrezzatura[1]);
    r.testo("TTOOL2DEV3", t.DevAttrezzatura[2]);
    r.testo("TTOOL2DEV4", t.DevAttrezzatura[3]);
    // One key carries either of two things: a section description as text, or a plain width as a
    // number. The reader runs the same ToolTypeSection_Str test on the value, so both sides must
    // go on using the same rule for a file to come back as it was saved.
    if (ToolTypeSection_Str(t.LargSezStr) != 0)
        r.testo("WIDTHTOT", t.LargSezStr);
    else
        r.reale("WIDTHTOT", t.LargMax);
    // The section counts are written but not read back; Lettore::attrezzo has no case for SECTMAX,
    // SECTMIN or TSECTION.
    r.intero("SECTMAX", t.SezioniMax);
    r.intero("SECTMIN", t.SezioniMin);
    r.testo("SECTFIRSTPASS", t.SezPrimaPass);
    r.testo("SECTACTIVE", t.SezAttiveStr);
    r.intero("TSECTION", t.SezioniMax);
    r.reale("STEERRAY", t.RaggioSM);
    r.reale("DISTGPTO", t.GPSDistPtLavoro);

    r.sezione("[GPS]");
    r.testo("GNAME", t.GPSModelView);
    r.reale("DISTGPAX", t.GPSDistAsseSterzo);
    r.reale("DISTGPLA", t.GPSDistLaterale);
    r.reale("DISTGPAV", t.GPSDistAvanti);
    r.reale("HANTENNA", t.GPSAltezzaAnt);

    // The recorded track, from the snapshot when there is one.
    bool intestato = false;
    // The section name is held back until the first point arrives, since a visitor does not say
    // beforehand whether it has any. A job without a track thus gets no [POINTS] section, in line
    // with the contour lists below.
    auto scriviPunto = [&](const TPunti& p) {
        if (!intestato) {
            r.sezione("[POINTS]");
            intestato = true;
        }
        r.punto("PT", p);
    };
    // With a visitor given, w.LPunti is not read at all; the caller decides which points go out
    // and in which order.
    if (punti) {
        punti(scriviPunto);
    } else {
        for (const TPunti& p : w.LPunti)
            scriviPunto(p);
    }

    // The same two points as MODPTA and MODPTB in [STATUS]. A full read sets the fields twice and
    // this later pair wins; a header-only read stops earlier and has them from [STATUS].
    r.sezione("[PTFIX]");
    r.punto("MABPTA", w.ModPtA);
    r.punto("MABPTB", w.ModPtB);
    if (!w.LContInt.empty()) {
        r.sezione("[BOUNDSIN]");
        for (const TPunti& p : w.LContInt)
            r.punto("PT", p);
    }
    if (!w.LContEst.empty()) {
        r.sezione("[BOUNDSOUT]");
        for (const TPunti& p : w.LContEst)
            r.punto("PT", p);
    }
    if (!w.LPassateCont.empty()) {
        // Contour passes and ordinary passes share one line format; the section name alone tells
        // the reader which list they go to.
        r.sezione("[COUNTOURPASS]");
        scriviPassate(r, w.LPassateCont);
    }
    if (!w.LFile.empty()) {
        r.sezione("[PASS]");
        scriviPassate(r, w.LFile);
    }
    if (!ctx.Oggetti.empty()) {
        r.sezione("[OBJECTS2]");
        for (const ROgg& o : ctx.Oggetti) {
            r.apri("OBJ");
            scriviOggetto(out, o);
            out.fineRiga();
        }
    }
    if (!ctx.Poligono.empty()) {
        r.sezione("[POLYGON]");
        for (const RPolygon& v : ctx.Poligono) {
            r.apri("PLGN");
            // Five fields: N, three coordinates and the text, in the order in which the [POLYGON]
            // case of Lettore::gestisci picks them up.
            out.intero(v.N);
            for (double c : {v.X, v.Y, v.Z}) {
                out.paragrafo();
                out.reale(c, 3);
            }
            out.paragrafo();
            out.testo(v.T);
            out.fineRiga();
        }
    }

    r.sezione("[EXTRA]");
    r.testo("INCLIN", w.ExtraInclin);
    r.testo("VOLT", w.ExtraVolt);
    r.testo("PRESS", w.ExtraPress);
    r.testo("PROSS", w.ExtraPross);
    r.testo("ULTRAS", w.ExtraUltras);
    r.testo("INCLMTR", w.ExtraInclMtr);
    r.testo("LITRI", w.ExtraLitri);
    r.testo("LIVELLO", w.ExtraLivello);
    r.testo("SEZIONE", w.ExtraSezione);
    r.testo("TEMPS", w.ExtraTemps);
    r.testo("GASOLIO", w.ExtraGasolio);
    r.testo("CONT", w.ExtraCont);
    r.testo("KILI", w.ExtraKili);
    r.testo("BALLE", w.ExtraBalle);
    r.testo("PIANTE", w.ExtraPiante);

    // The closing sections depend on the mode, and the three branches exclude each other. Seeder
    // lines in the context are therefore left out when the mode is 6, 7 or 8.
    if (w.Modalita == 6 || w.Modalita == 8) {
        r.sezione("[ALARMZONE]");
        for (const EntPPali& e : w.LstPPali) {
            r.apri("APT");
            out.intero(e.Numero);
            out.car(',');
            out.reale(e.Est, 3);
            out.car(',');
            out.reale(e.Nord, 3);
            out.car(',');
            out.reale(e.Raggio, 3);
            out.car(',');
            out.intero(e.Fila);
            out.car(',');
            out.intero(e.Palo);
            out.car(',');
            out.reale(e.DistAP, 3);
            out.car(',');
            // Commas must go from this text because the line is split at commas and Quota follows
            // it: a text such as "a,b" would push "b" into the Quota field.
            out.testoSenzaVirgole(e.Testo);
            out.car(',');
            out.reale(e.Quota, 3);
            out.fineRiga();
        }
        // The section name is written even when no TEST line follows; the reader then leaves
        // Punti_ABPPali alone.
        r.sezione("[DRAW_PPALI]");
        if (ctx.PiantaPaliTestata) {
            const auto& q = w.Punti_ABPPali;
            // Four points of two coordinates over two lines: rows 0 and 1 of the array in TEST1,
            // rows 2 and 3 in TEST2.
            r.reali<4>("TEST1", {q[0][0], q[0][1], q[1][0], q[1][1]}, '|');
            r.reali<4>("TEST2", {q[2][0], q[2][1], q[3][0], q[3][1]}, '|');
        }
    } else if (w.Modalita == 7) {
        r.sezione("[DRAW_DXF]");
        auto lista = [&](std::string_view chiave, const std::vector<std::string>& l) {
            for (const std::string& e : l)
                r.testo(chiave, e);
        };
        lista("DRAW", w.DXFDrawList);
        lista("LINE", w.DXFLineList);
        lista("POLYLINE", w.DXFVertexPolylineList);
        lista("POINT", w.DXFPointList);
        lista("TEXT", w.DXFTextList);
        lista("PT", w.DXFTraccList);
        // Has to stay after the DRAW lines. On reading, a DRAW line can set DXFTracciamento to 1
        // and TRACK then raises it to 2; the other way round the named trace would end up as 1.
        if (w.DXFTracciamento == 2 && !w.DXFNomeTracc.empty())
            r.testo("TRACK", w.DXFNomeTracc);
    } else if (ctx.Pandrel) {
        r.sezione("[PANDREL]");
        for (const std::string& riga : *ctx.Pandrel) {
            // The seeder's own "key=value" lines: only line breaks could
            // hurt them.
            std::string pulita = riga;
            for (char& c : pulita)
                if (c == '\r' || c == '\n')
                    c = ' ';
            out.testoPulito(pulita);
            out.fineRiga();
        }
    }
    // Lets the reader tell a complete file from one that breaks off: FineTrovata is set when this
    // line is met.
    r.sezione("[END]");
}

} // namespace

// The text is UTF-8 whatever encoding files are saved in, as LeggiTestoLavoro expects it. Unlike
// VKSalvaLavoro it does not look at Ripreso or check the name.
std::string ComponiFileLavoro(const TWork& w, const ContestoScrittura& ctx, const VisitaPunti& punti)
{
    // Declared before the output because the sink holds a reference to it, so it is still alive
    // when the output is destroyed.
    std::string testo;
    formato::UscitaFile out(formato::FormaFile::Utf8, {}, [&testo](std::string_view pezzo) {
        // Appending has no failure to report, hence the constant true and the unused result of
        // chiudi() below.
        testo += pezzo;
        return true;
    });
    scriviFileLavoro(out, w, ctx, punti);
    out.chiudi();
    return testo;
}

// Writes the job to "<name>.VKW" in dirLavori. The text is streamed to the file as it is produced,
// so a long track need not be held as one string first. `errore` may be null, in which case a bad
// name is told by the result alone.
bool VKSalvaLavoro(const TWork& job, const ContestoScrittura& ctx, const std::filesystem::path& dirLavori,
                   const CodificaFile& codifica, const VisitaPunti& punti, std::string* errore)
{
    // A job with this mark is not written, and the caller is told true: a true result does not
    // prove that a file was written.
    if (job.Ripreso == 1)
        return true;
    // The name becomes part of a path. Without this check one that holds a directory separator
    // could put the file outside dirLavori.
    if (!platform::isPlainFileName(job.Nome)) {
        if (errore)
            *errore = "job name is not a file name: \"" + job.Nome + "\"";
        return false;
    }
    // The error code is not looked at: it keeps create_directories from throwing, and if the
    // folder is really missing the write below fails and reports it.
    std::error_code ec;
    std::filesystem::create_directories(dirLavori, ec);
    return platform::writeFileAtomicStreamed(
        dirLavori / (job.Nome + ".VKW"),
        [&](const platform::ByteSink& scrivi) {
            formato::UscitaFile out(formato::formaPer(codifica.ScritteAnsi, codifica.CodePage), codifica.CodePage,
                                    scrivi);
            scriviFileLavoro(out, job, ctx, punti);
            // The result of closing decides whether the whole write counts as done, so it must be
            // returned and not dropped.
            return out.chiudi();
        },
        errore);
}

// ------------------------------------------------------------------ reading

namespace {

// The state of the reader. Nessuna holds until the first known section name, and lines met in it
// are ignored. Objects and Objects2 are two layouts of the same data: several lines for each
// object in the first, one line in the second.
enum class Sezione {
    Nessuna,
    Info,
    Status,
    Statistics,
    Tool,
    Gps,
    Points,
    BoundsIn,
    BoundsOut,
    Pass,
    PtFix,
    CountourPass,
    Objects,
    Objects2,
    Polygon,
    Datum,
    AlarmZone,
    Extra,
    DrawPPali,
    DrawDxf,
    Pandrel,
};

struct NomeSezione {
    std::string_view nome;
    Sezione s;
};

// Names must be in capitals: the comparison raises the letters of the file's line but not these.
// [END] is left out because riga tests for it separately. A bracketed line not listed here is no
// header and goes to the current section as an ordinary line.
constexpr NomeSezione kSezioni[] = {
    {"[INFO]", Sezione::Info},           {"[STATUS]", Sezione::Status},
    {"[STATISTICS]", Sezione::Statistics}, {"[TOOL]", Sezione::Tool},
    {"[GPS]", Sezione::Gps},             {"[POINTS]", Sezione::Points},
    {"[BOUNDSIN]", Sezione::BoundsIn},   {"[BOUNDSOUT]", Sezione::BoundsOut},
    {"[PASS]", Sezione::Pass},           {"[PTFIX]", Sezione::PtFix},
    {"[COUNTOURPASS]", Sezione::CountourPass}, {"[OBJECTS]", Sezione::Objects},
    {"[OBJECTS2]", Sezione::Objects2},   {"[POLYGON]", Sezione::Polygon},
    {"[DATUM]", Sezione::Datum},         {"[ALARMZONE]", Sezione::AlarmZone},
    {"[EXTRA]", Sezione::Extra},         {"[DRAW_PPALI]", Sezione::DrawPPali},
    {"[DRAW_DXF]", Sezione::DrawDxf},    {"[PANDREL]", Sezione::Pandrel},
};

// Cuts control characters, blanks and DEL from both ends and returns a view into `s`, valid as
// long as its text is.
std::string_view trimView(std::string_view s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    auto blank = [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, count as
        // below 32, and accented letters in UTF-8 would be cut off the ends.
        const auto u = static_cast<unsigned char>(c);
        return u <= 32 || u == 127;
    };
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Compares without regard to case on one side only: "[points]" matches "[POINTS]", but a `nome`
// with small letters could never match them. ASCII letters alone are raised, so the locale plays
// no part.
bool ugualeMaiuscolo(std::string_view riga, std::string_view nome)
{
    if (riga.size() != nome.size())
        return false;
    for (std::size_t i = 0; i < riga.size(); ++i) {
        char c = riga[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != nome[i])
            return false;
    }
    return true;
}

std::optional<Sezione> intestazione(std::string_view riga)
{
    // Settles the many point lines with one character test, before the table is searched.
    if (riga.empty() || riga.front() != '[')
        return std::nullopt;
    for (const NomeSezione& n : kSezioni)
        if (ugualeMaiuscolo(riga, n.nome))
            return n.s;
    return std::nullopt;
}

// Fields of `text` split at the separator `sep` (exactly `N` slots; missing
// ones stay empty, extra text stays in no slot).
template <std::size_t N>
std::array<std::string_view, N> campi(std::string_view text, std::string_view sep)
{
    // Slots start as empty views, so a short line such as "12.5;7" split into four gives "12.5",
    // "7", "" and "". The views point into `text` and must not outlive it.
    std::array<std::string_view, N> f{};
    std::size_t from = 0;
    for (std::size_t n = 0; n < N; ++n) {
        // The separator is searched for the last slot too, so that slot ends at the next
        // separator: "a;b;c" in two slots gives "a" and "b", and "c" is dropped.
        const std::size_t at = text.find(sep, from);
        if (at == std::string_view::npos) {
            f[n] = text.substr(from);
            break;
        }
        f[n] = text.substr(from, at - from);
        // Steps over the whole separator, which may be longer than one byte: in UTF-8 the section
        // sign takes two.
        from = at + sep.size();
    }
    return f;
}

// Exact comparison: "01" or "1 " is false here.
bool flagUno(std::string_view v) { return v == "1"; }

// A line-driven reader for one file. It adds to the job's lists as lines come in, but keeps
// passes, blocks and old-style objects apart until their closing line, so that half-read ones
// never reach the job. Hand it each line through rigaFile, then call fine() once; fermo_ is not
// cleared again, so another file needs a new instance.
class Lettore {
public:
    Lettore(TWork& w, const ContestoLettura& ctx, EsitoLettura& esito) : w_(w), ctx_(ctx), esito_(esito) {}

    // A line of the file as it is on disk: UTF-8, or ANSI bytes (`ansi`).
    // False once a header-only read has its header.
    bool rigaFile(std::string_view grezza, bool ansi)
    {
        // UTF-8 lines need no conversion, so they skip the byte scan below.
        if (!ansi) {
            riga(grezza);
            return !fermo_;
        }
        // The scan sorts an ANSI line into one of three kinds: plain ASCII, which reads the same
        // in both encodings; ASCII plus section signs, which can be split in place; and everything
        // else, which has to be decoded. Most of a long track can so avoid the decoding.
        bool soloA7 = true;
        bool ascii = true;
        // Eight bytes at a time: which bytes are not ASCII, and which of
        // those are the section sign.
        constexpr std::uint64_t kAlti = 0x8080808080808080ull;
        // The low seven bits of each byte. Adding this mask to bytes limited to seven bits gives
        // at most 0xFE, so no carry spills into the neighbouring byte.
        constexpr std::uint64_t kBassi = 0x7F7F7F7F7F7F7F7Full;
        std::size_t i = 0;
        for (; i + 8 <= grezza.size(); i += 8) {
            std::uint64_t otto;
            // Copied rather than read through a cast pointer, since the line may start at any
            // address. Byte order does not matter, as each byte is tested on its own.
            std::memcpy(&otto, grezza.data() + i, sizeof otto);
            const std::uint64_t alti = otto & kAlti;
            if (alti == 0)
                continue;
            ascii = false;
            // Turns each section sign byte into zero, so that the next line has to find zero
            // bytes.
            const std::uint64_t x = otto ^ 0xA7A7A7A7A7A7A7A7ull;
            // A zero byte gives 0x7F, whose inverse has the high bit set; any other byte ends with
            // the high bit set before the inversion and so gives none. For 0xE9: 0xE9 ^ 0xA7 is
            // 0x4E, 0x4E + 0x7F is 0xCD, the inverse has a clear high bit, and the byte counts as
            // high but not as a section sign.
            const std::uint64_t paragrafi = ~(((x & kBassi) + kBassi) | x) & kAlti; // bytes equal to A7
            if ((alti & ~paragrafi) != 0) {
                soloA7 = false;
                break;
            }
        }
        // The up to seven bytes left over from the loop above. Once another high byte has been
        // found the range is empty, as the outcome is settled.
        for (char c : soloA7 ? grezza.substr(i) : std::string_view()) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x80) {
                ascii = false;
                if (u != 0xA7) {
                    soloA7 = false;
                    break;
                }
            }
        }
        if (ascii) {
            riga(grezza);
        } else if (soloA7 && (sez_ == Sezione::Points || sez_ == Sezione::BoundsIn || sez_ == Sezione::BoundsOut)) {
            // A point line of the track or a contour, read in place: its only
            // other byte is the one-byte section sign.
            riga(grezza, "\xA7");
        } else {
            // Also the way for lines that hold nothing but section signs yet stand in another
            // section: objects and polygon points are split with kSepPunto whatever `sep` says, so
            // they need the decoded form.
            riga(formato::DecodificaRigaAnsi(grezza, ctx_.CodePage, decodificata_));
        }
        return !fermo_;
    }

    // Takes one line through the tests in order: blank, section name, end mark, then key and
    // value. `sep` is the separator as it stands in this very line and is used by the track and
    // contour sections alone.
    void riga(std::string_view grezza, std::string_view sep = kSepPunto)
    {
        const std::string_view riga = trimView(grezza);
        if (riga.empty())
            return;
        if (const auto s = intestazione(riga)) {
            // Stops before the section is changed, so nothing after the header reaches a handler.
            // An unknown bracketed name does not stop a header-only read.
            if (ctx_.SoloIntestazione && !diIntestazione(*s)) {
                fermo_ = true;
                return;
            }
            cambiaSezione(*s);
            return;
        }
        // Reading is not ended and the section stays as it was: a line after [END] would still go
        // to the section before it.
        if (ugualeMaiuscolo(riga, "[END]")) {
            // No handler knows it; the seeder's project is not handed it.
            esito_.FineTrovata = true;
            return;
        }
        const std::size_t uguale = riga.find('=');
        std::string_view chiave;
        std::string_view valore;
        // A line without "=" is passed on as a key with an empty value; the point sections skip
        // such lines.
        if (uguale == std::string_view::npos) {
            chiave = riga;
        } else {
            chiave = riga.substr(0, uguale);
            valore = riga.substr(uguale + 1);
            // The value ends at a second "=": "CLIENT=a=b" gives "a". This holds for the seeder's
            // lines too, since they pass through here before their section is looked at.
            const std::size_t secondo = valore.find('=');
            if (secondo != std::string_view::npos)
                valore = valore.substr(0, secondo);
        }
        gestisci(chiave, valore, sep);
    }

    // Delivers what had to wait for the end of the text. Must run once, after the last line: the
    // objects are moved out, so a second call would add them again in a moved-from state. It also
    // runs after a read that was cut short, with whatever was gathered.
    void fine()
    {
        if (ctx_.AllData && ctx_.ViewPorta) {
            for (ROgg& o : oggetti_)
                ctx_.ViewPorta->VKElGr.AddObjRecord(std::move(o));
            for (const RPolygon& v : poligono_)
                ctx_.ViewPorta->VKElGr.AddPolygonPoint(v.N, v.X, v.Y, v.Z, v.T);
        }
        // Called here and not at the [TOOL] lines because it works on the whole tool record, which
        // is complete only now, in whatever order the keys came.
        ToolExtensionCalc(w_.Campitor);
    }

private:
    // Drops anything still open, so a pass without its DONE line cannot take up lines of the next
    // section. Lists already filled are kept: a section that appears twice adds to them.
    void cambiaSezione(Sezione s)
    {
        sez_ = s;
        passata_.reset();
        blocco_.reset();
        parte_.reset();
        oggetto_.reset();
    }

    // The sections a header-only read takes: everything the writer puts
    // before the track.
    static bool diIntestazione(Sezione s)
    {
        // Must agree with what scriviFileLavoro writes ahead of [POINTS]; a new header section
        // left out here would end the header-only read too early.
        return s == Sezione::Info || s == Sezione::Datum || s == Sezione::Status || s == Sezione::Statistics ||
               s == Sezione::Tool || s == Sezione::Gps;
    }

    // The track list is given a finished point, so each line is decoded into the reusable punto_
    // first and then added.
    void aggiungiPunto(TListaPunti& lista, std::string_view v, std::string_view sep)
    {
        lettorePunti_.Leggi(v, punto_, sep);
        lista.push_back(punto_);
    }
    void aggiungiPunto(std::vector<TPunti>& lista, std::string_view v, std::string_view sep)
    {
        // Decodes straight into the new element. The reference stays valid because nothing else is
        // added to the list before Leggi returns.
        lettorePunti_.Leggi(v, lista.emplace_back(), sep);
    }

    void gestisci(std::string_view k, std::string_view v, std::string_view sep)
    {
        // There is no default case, so that a new Sezione value without a handler can be noticed
        // by a compiler that warns about unhandled enumerators.
        switch (sez_) {
        case Sezione::Nessuna:
            return;
        case Sezione::Info:
            return info(k, v);
        case Sezione::Datum:
            return datum(k, v);
        case Sezione::Status:
            return status(k, v);
        case Sezione::Statistics:
            return statistiche(k, v);
        case Sezione::Tool:
            return attrezzo(k, v);
        case Sezione::Gps:
            return; // written for the record only
        case Sezione::Points:
            // The key is not looked at in the track and contour sections: any line with a
            // non-empty value counts as a point.
            if (!v.empty())
                aggiungiPunto(w_.LPunti, v, sep);
            return;
        case Sezione::BoundsIn:
            if (!v.empty())
                aggiungiPunto(w_.LContInt, v, sep);
            return;
        case Sezione::BoundsOut:
            if (!v.empty())
                aggiungiPunto(w_.LContEst, v, sep);
            return;
        case Sezione::PtFix:
            if (k == "MABPTA")
                Stringa2Punto(v, w_.ModPtA);
            else if (k == "MABPTB")
                Stringa2Punto(v, w_.ModPtB);
            return;
        case Sezione::Pass:
            return passata(k, v, w_.LFile);
        case Sezione::CountourPass:
            return passata(k, v, w_.LPassateCont);
        case Sezione::Objects2:
            // Kept back until fine(), and only for a read with AllData; otherwise the view is left
            // as it is.
            if (ctx_.AllData && k == "OBJ")
                oggetti_.push_back(oggetto(v));
            return;
        case Sezione::Objects:
            if (ctx_.AllData)
                oggettoVecchio(k, v);
            return;
        case Sezione::Polygon:
            if (ctx_.AllData && k == "PLGN") {
                // Missing fields arrive as empty views, so the line still yields a record even
                // when it is short.
                const auto f = campi<5>(v, kSepPunto);
                RPolygon p;
                p.N = LVal(f[0]);
                p.X = FVal(f[1]);
                p.Y = FVal(f[2]);
                p.Z = FVal(f[3]);
                p.T = std::string(trimView(f[4]));
                poligono_.push_back(std::move(p));
            }
            return;
        case Sezione::Extra:
            return extra(k, v);
        case Sezione::AlarmZone:
            if (k == "APT") {
                // Nine comma-separated fields in the writer's order. It relies on the writer
                // having taken the commas out of the eighth, or the last one would be read from
                // the wrong place.
                const auto f = campi<9>(v, ",");
                EntPPali e;
                e.Numero = LVal(f[0]);
                e.Est = FVal(f[1]);
                e.Nord = FVal(f[2]);
                e.Raggio = FVal(f[3]);
                e.Fila = LVal(f[4]);
                e.Palo = LVal(f[5]);
                e.DistAP = FVal(f[6]);
                e.Testo = std::string(trimView(f[7]));
                e.Quota = FVal(f[8]);
                w_.LstPPali.push_back(std::move(e));
            }
            return;
        case Sezione::DrawPPali:
            if (k == "TEST1" || k == "TEST2") {
                const auto f = campi<4>(v, "|");
                // First row of the pair this line fills: TEST1 gives 0 and so rows 0 and 1, TEST2
                // gives 2 and so rows 2 and 3.
                const std::size_t i = k == "TEST1" ? 0 : 2;
                w_.Punti_ABPPali[i][0] = FVal(f[0]);
                w_.Punti_ABPPali[i][1] = FVal(f[1]);
                w_.Punti_ABPPali[i + 1][0] = FVal(f[2]);
                w_.Punti_ABPPali[i + 1][1] = FVal(f[3]);
            }
            return;
        case Sezione::DrawDxf:
            return dxf(k, v);
        case Sezione::Pandrel:
            // The seeder's project is not stored in the job: its lines go to the callback one by
            // one, and without a callback they are passed over.
            if (ctx_.CaricaProgetto)
                ctx_.CaricaProgetto(k, v);
            return;
        }
    }

    void info(std::string_view k, std::string_view v)
    {
        // Unknown keys fall through without effect, here and in the other handlers, so files with
        // additional keys can still be loaded. DEMO is the odd one out: it goes into the result,
        // not the job, and scriviFileLavoro does not write it.
        if (k == "WNAME")
            w_.Nome = v;
        else if (k == "DESCRIPT")
            w_.Descrizione = v;
        else if (k == "CLIENT")
            w_.Cliente = v;
        else if (k == "OPERATOR")
            w_.Operatore = v;
        else if (k == "DATECREA")
            w_.DataIniz = v;
        else if (k == "TOTALSEC")
            w_.SecTotali = LVal(v);
        else if (k == "VER_BUILDCREA")
            w_.Ver_BuildCrea = v;
        else if (k == "VER_BUILDSAVE")
            w_.Ver_BuildSave = v;
        else if (k == "VER_PRGNAME")
            w_.Ver_PrgName = v;
        else if (k == "VER_LANGCODE")
            w_.Ver_LangCode = v;
        else if (k == "DEMO")
            esito_.Demo = LVal(v);
    }

    void datum(std::string_view k, std::string_view v)
    {
        // The base fields are taken whatever TYPE says, so the order of the lines does not matter.
        // UTMZONE is passed over: the zone is not kept in the job.
        TBaseInfo& b = w_.BaseRTK;
        if (k == "TYPE")
            b.Prevista = LVal(v) == 1;
        else if (k == "RTK_Enable")
            b.Attiva = LVal(v) == 1;
        else if (k == "RTK_XBASE")
            b.X = FVal(v);
        else if (k == "RTK_YBASE")
            b.Y = FVal(v);
        else if (k == "RTK_ZBASE")
            b.Z = FVal(v);
        else if (k == "RTK_EBASE")
            b.Est = FVal(v);
        else if (k == "RTK_NBASE")
            b.Nord = FVal(v);
        else if (k == "RTK_HBASE")
            b.Quota = FVal(v);
        else if (k == "RTK_TIMEBASE")
            b.TimeReadStr = std::string(trimView(v));
    }

    void status(std::string_view k, std::string_view v)
    {
        // Fills the job directly, with two exceptions. HOOKED becomes 0 when AbilitaAggancioDaBox
        // is set, whatever the file holds, and the two ZOOM keys go to the view instead of the
        // job.
        if (k == "TILLING")
            w_.Coltura = v;
        else if (k == "WORKTYPE")
            w_.TipoLav = v;
        else if (k == "MATETYPE")
            w_.TipoMat = v;
        else if (k == "FIELDTYPE")
            w_.Campo = v;
        else if (k == "FIELDTYPELATCENTER")
            w_.LatCentroCampo = FVal(v);
        else if (k == "FIELDTYPELONCENTER")
            w_.LonCentroCampo = FVal(v);
        else if (k == "FIELDTYPERAY")
            w_.RaggioCampo = FVal(v);
        else if (k == "WORKMOD")
            w_.Modalita = LVal(v);
        else if (k == "WORKSUBMOD")
            w_.SubModalita = LVal(v);
        else if (k == "PASSREFM2")
            w_.PassRifM2 = LVal(v);
        else if (k == "SUMOFFSETLM2")
            w_.SumOffSetSx = FVal(v);
        else if (k == "SUMOFFSETRM2")
            w_.SumOffSetDx = FVal(v);
        else if (k == "WSTEP")
            w_.Fase = LVal(v);
        else if (k == "WSUBSTEP")
            w_.SubFase = LVal(v);
        else if (k == "CURRPASS")
            w_.FilaCorr = LVal(v);
        else if (k == "MODPTA")
            Stringa2Punto(v, w_.ModPtA);
        else if (k == "MODPTB")
            Stringa2Punto(v, w_.ModPtB);
        else if (k == "CENTERPT")
            Stringa2Punto(v, w_.Centro);
        else if (k == "HOOKED")
            w_.Agganciato = ctx_.AbilitaAggancioDaBox ? 0 : LVal(v);
        else if (k == "PTBEGPAS")
            w_.PInizFila = LVal(v);
        else if (k == "ISWORKIN")
            w_.IsWorking = flagUno(v);
        else if (k == "INPAUSE")
            w_.InPausa = flagUno(v);
        else if (k == "PTPAUSE") {
            // The third field is skipped, being the writer's constant zero:
            // "10.000;20.000;0.000;1.571" gives X 10, Y 20 and direction 1.571.
            const auto f = campi<4>(v, ";");
            w_.PausaX = FVal(f[0]);
            w_.PausaY = FVal(f[1]);
            w_.PausaDir = FVal(f[3]);
        } else if (k == "PTLASTPAUSE") {
            // Same layout as PTPAUSE, but the fourth field is an integer.
            const auto f = campi<4>(v, ";");
            w_.PausaLastX = FVal(f[0]);
            w_.PausaLastY = FVal(f[1]);
            w_.PausaLastTC = LVal(f[3]);
        } else if (k == "ISINITWIDTH")
            w_.IsLargIniz = LVal(v) == 1;
        else if (k == "ZOOMCOORD") {
            // Applied to the view at once, while objects and polygon points wait for fine().
            if (ctx_.AllData && ctx_.ViewPorta)
                ctx_.ViewPorta->TipoCoord.store(LVal(v));
        } else if (k == "ZOOMTYPE") {
            if (ctx_.AllData && ctx_.ViewPorta)
                ctx_.ViewPorta->Zoom_Type.store(v == "J" ? ZT_Job : ZT_Tractor);
        } else if (k == "ACTIVECONTFREE")
            w_.FreeSenzaCont = LVal(v) == 1;
        else if (k == "OFFSETDIST")
            w_.OffSetDist = FVal(v);
        else if (k == "FILEDXFIMPORTATO")
            w_.FileDXFImportato = v;
        else if (k == "FILEDXFDISEGNATO")
            w_.FileDXFDisegnato = v;
    }

    void statistiche(std::string_view k, std::string_view v)
    {
        if (k == "PASSDONE")
            w_.FileFatte = LVal(v);
        else if (k == "PICKDONE")
            w_.PaliFatti = LVal(v);
        else if (k == "PERIM")
            w_.Perimetro = FVal(v);
        else if (k == "AREATOT")
            w_.Area = FVal(v);
        else if (k == "AREADONE")
            w_.AreaFatta.store(FVal(v));
        else if (k == "DISTDONE")
            w_.DistFatta.store(FVal(v));
        else if (k == "PRODTOT")
            w_.LitriTot = FVal(v);
        else if (k == "PRODUSED")
            w_.LitriFatti = FVal(v);
        else if (k == "WLIMIT") {
            // Minimum X, minimum Y, maximum X, maximum Y: both corners are taken in the order in
            // which the writer puts them.
            const auto f = campi<4>(v, ";");
            w_.RilMinX = FVal(f[0]);
            w_.RilMinY = FVal(f[1]);
            w_.RilMaxX = FVal(f[2]);
            w_.RilMaxY = FVal(f[3]);
        }
    }

    void attrezzo(std::string_view k, std::string_view v)
    {
        // The index goes to the job's NAttrezzo, while the rest fills the job's copy of the tool
        // data. Values derived from these are left to the ToolExtensionCalc call in fine().
        TDatiAttrezzo& t = w_.Campitor;
        if (k == "TOOINDEX")
            w_.NAttrezzo = LVal(v);
        else if (k == "TTOOL1")
            t.Macchina = v;
        else if (k == "TTOOL2")
            t.Attrezzatura = v;
        else if (k == "TTOOL1DEV1")
            t.DevMacchina[0] = v;
        else if (k == "TTOOL1DEV2")
            t.DevMacchina[1] = v;
        else if (k == "TTOOL2DEV1")
            t.DevAttrezzatura[0] = v;
        else if (k == "TTOOL2DEV2")
            t.DevAttrezzatura[1] = v;
        else if (k == "TTOOL2DEV3")
            t.DevAttrezzatura[2] = v;
        else if (k == "TTOOL2DEV4")
            t.DevAttrezzatura[3] = v;
        else if (k == "WIDTHTOT") {
            // Exactly one of the two forms is left set: the other is cleared, so that a value the
            // job already held cannot survive beside the new one and change what the next save
            // writes.
            if (ToolTypeSection_Str(v) != 0) {
                t.LargSezStr = v;
                t.LargMax = 0.0;
            } else {
                t.LargMax = FVal(v);
                t.LargSezStr.clear();
            }
        } else if (k == "SECTFIRSTPASS")
            t.SezPrimaPass = v;
        else if (k == "SECTACTIVE")
            t.SezAttiveStr = v;
        else if (k == "STEERRAY")
            t.RaggioSM = FVal(v);
        else if (k == "DISTGPTO")
            t.GPSDistPtLavoro = FVal(v);
    }

    void extra(std::string_view k, std::string_view v)
    {
        // Pairs a key with the job member it fills, so one loop serves all these texts. A further
        // key needs a row here and its own line in the [EXTRA] part of the writer.
        struct Campo {
            std::string_view chiave;
            std::string TWork::*campo;
        };
        static constexpr Campo kCampi[] = {
            {"INCLIN", &TWork::ExtraInclin},   {"VOLT", &TWork::ExtraVolt},
            {"PRESS", &TWork::ExtraPress},     {"PROSS", &TWork::ExtraPross},
            {"ULTRAS", &TWork::ExtraUltras},   {"INCLMTR", &TWork::ExtraInclMtr},
            {"LITRI", &TWork::ExtraLitri},     {"LIVELLO", &TWork::ExtraLivello},
            {"SEZIONE", &TWork::ExtraSezione}, {"TEMPS", &TWork::ExtraTemps},
            {"GASOLIO", &TWork::ExtraGasolio}, {"CONT", &TWork::ExtraCont},
            {"KILI", &TWork::ExtraKili},       {"BALLE", &TWork::ExtraBalle},
            {"PIANTE", &TWork::ExtraPiante},
        };
        for (const Campo& c : kCampi)
            if (k == c.chiave) {
                w_.*c.campo = v;
                return;
            }
    }

    // A pass is kept only once its DONE line is read; a section block only
    // with its code, a part only with its end point.
    void passata(std::string_view k, std::string_view v, std::vector<TFile>& lista)
    {
        // NUM opens a new pass and throws away one that never reached its DONE line. Example:
        // NUM=3, INFSEC_DSTAXMIN, INFSEC_PART_PRBEG, INFSEC_PART_PTEND, INFSEC_CODSEC, DONE=1
        // stores pass 3 with one block that has one part.
        if (k == "NUM") {
            passata_.emplace();
            passata_->Num = LVal(v);
            blocco_.reset();
            parte_.reset();
            return;
        }
        // Lines ahead of the first NUM, or between a DONE and the next NUM, belong to no pass and
        // are ignored.
        if (!passata_)
            return;
        TFile& f = *passata_;
        if (k == "PT1")
            Stringa2Punto(v, f.PT1);
        else if (k == "PT2")
            Stringa2Punto(v, f.PT2);
        else if (k == "FIRST")
            Stringa2Punto(v, f.First);
        else if (k == "LAST")
            Stringa2Punto(v, f.Last);
        else if (k == "DSTLEFT")
            f.DistSx = FVal(v);
        else if (k == "DSTRIGHT")
            f.DistDx = FVal(v);
        else if (k == "PARTNUM")
            f.Pezzo = LVal(v);
        else if (k == "PTPRJ")
            f.LPtPrg.push_back(Stringa2Punto(v));
        else if (k == "INFSEC_DSTAXMIN") {
            // Starts a new block; an earlier one still without its code is lost, and so is an open
            // part.
            blocco_.emplace();
            blocco_->DstAssMin = FVal(v);
            parte_.reset();
        } else if (k == "INFSEC_DSTAXMAX") {
            if (blocco_)
                blocco_->DstAssMax = FVal(v);
        } else if (k == "INFSEC_DSTAXMED") {
            if (blocco_)
                blocco_->DstAssMed = FVal(v);
        } else if (k == "INFSEC_PART_PRBEG") {
            // A part needs an open block to go into. A new start line replaces a part that never
            // got its end point.
            if (blocco_) {
                parte_.emplace();
                parte_->ProgIniz = FVal(v);
            }
        } else if (k == "INFSEC_PART_PREND") {
            if (parte_)
                parte_->ProgFine = FVal(v);
        } else if (k == "INFSEC_PART_PTBEG") {
            if (parte_)
                Stringa2Punto(v, parte_->PIniz);
        } else if (k == "INFSEC_PART_PTEND") {
            if (parte_ && blocco_) {
                Stringa2Punto(v, parte_->PFine);
                // Moved into the block first and reset afterwards; the reset makes later part
                // lines wait for a new start line.
                blocco_->LProgSez.push_back(std::move(*parte_));
                parte_.reset();
            }
        } else if (k == "INFSEC_CODSEC") {
            // A block without parts is kept as well, provided this line comes.
            if (blocco_) {
                blocco_->CodSez = v;
                f.LInfoSez.push_back(std::move(*blocco_));
                blocco_.reset();
                parte_.reset();
            }
        } else if (k == "DONE") {
            // Keeps the low byte: 1 stays 1, 257 also becomes 1 and -1 becomes 255. Going through
            // the unsigned type makes the masking well defined for negative numbers.
            f.Fatta = static_cast<std::uint8_t>(static_cast<std::uint32_t>(LVal(v)) & 0xFFu);
            // `f` refers to the object inside passata_, so it must be moved out before the reset
            // below destroys it.
            lista.push_back(std::move(f));
            passata_.reset();
            blocco_.reset();
            parte_.reset();
        }
    }

    static ROgg oggetto(std::string_view v)
    {
        // Positions match scriviOggetto: 0 is the type, 1 to 10 the reals, 11 to 13 the integers
        // and 14 the text. A section sign inside the text would end it early, since the fifteenth
        // slot stops at the next separator.
        const auto f = campi<15>(v, kSepPunto);
        ROgg o;
        o.Tipo = std::string(trimView(f[0]));
        o.X1 = FVal(f[1]);
        o.Y1 = FVal(f[2]);
        o.Z1 = FVal(f[3]);
        o.X2 = FVal(f[4]);
        o.Y2 = FVal(f[5]);
        o.Z2 = FVal(f[6]);
        o.Dir1 = FVal(f[7]);
        o.DimX = FVal(f[8]);
        o.DimY = FVal(f[9]);
        o.DistWarn = FVal(f[10]);
        o.ColIn = LVal(f[11]);
        o.ColOut = LVal(f[12]);
        o.Trasp = LVal(f[13]);
        o.Testo = std::string(trimView(f[14]));
        return o;
    }

    // Older files: one object over several lines, from TYPE to TEXT.
    void oggettoVecchio(std::string_view k, std::string_view v)
    {
        // Opens an object and replaces one that never got its TEXT line.
        if (k == "TYPE") {
            oggetto_.emplace();
            oggetto_->Tipo = std::string(trimView(v));
            return;
        }
        if (!oggetto_)
            return;
        ROgg& o = *oggetto_;
        struct Campo {
            std::string_view chiave;
            double ROgg::*campo;
        };
        // The real-valued keys share one loop through member pointers; the integers and the
        // closing text are handled below it.
        static constexpr Campo kReali[] = {
            {"X1", &ROgg::X1},     {"Y1", &ROgg::Y1},     {"Z1", &ROgg::Z1},
            {"X2", &ROgg::X2},     {"Y2", &ROgg::Y2},     {"Z2", &ROgg::Z2},
            {"DIR1", &ROgg::Dir1}, {"DIMX", &ROgg::DimX}, {"DIMY", &ROgg::DimY},
            {"DISTWARN", &ROgg::DistWarn},
        };
        for (const Campo& c : kReali)
            if (k == c.chiave) {
                o.*c.campo = FVal(v);
                return;
            }
        if (k == "COLIN")
            o.ColIn = LVal(v);
        else if (k == "COLOUT")
            o.ColOut = LVal(v);
        else if (k == "TRANSP")
            o.Trasp = LVal(v);
        else if (k == "TEXT") {
            // TEXT closes the object, so in this layout it has to come last: keys after it find no
            // open object and are ignored.
            o.Testo = std::string(trimView(v));
            oggetti_.push_back(std::move(o));
            oggetto_.reset();
        }
    }

    void dxf(std::string_view k, std::string_view v)
    {
        if (k == "DRAW") {
            // The whole value is kept unparsed, so it can be written back as it was read; the
            // split below merely looks at the second field.
            w_.DXFDrawList.emplace_back(v);
            // Two slots are enough, since the second ends at the next "|": "x|A|y" gives "A".
            // Without any "|" it is empty and neither flag is set.
            const std::string_view tipo = campi<2>(v, "|")[1];
            if (tipo == "A")
                w_.DXFTracciamento = 1;
            else if (tipo == "C")
                w_.DXFStrade = 1;
        } else if (k == "LINE")
            w_.DXFLineList.emplace_back(v);
        else if (k == "POLYLINE")
            w_.DXFVertexPolylineList.emplace_back(v);
        else if (k == "POINT")
            w_.DXFPointList.emplace_back(v);
        else if (k == "TEXT")
            w_.DXFTextList.emplace_back(v);
        else if (k == "PT")
            w_.DXFTraccList.emplace_back(v);
        else if (k == "TRACK") {
            w_.DXFNomeTracc = v;
            // An empty name does not select a named trace, which matches the writer: it leaves the
            // line out when there is no name.
            if (!v.empty())
                w_.DXFTracciamento = 2;
        }
    }

    TWork& w_;
    // Held by reference, like the job and the result, so all three must outlive the reader.
    const ContestoLettura& ctx_;
    EsitoLettura& esito_;
    Sezione sez_ = Sezione::Nessuna;
    // The four optionals are items still being read; empty means none is open. parte_ is opened
    // only while blocco_ is open, and blocco_ only within passata_.
    std::optional<TFile> passata_;
    std::optional<TPassataSez> blocco_;
    std::optional<TProgPassSez> parte_;
    std::optional<ROgg> oggetto_;
    // Objects and polygon points wait here until fine() hands them to the view.
    std::vector<ROgg> oggetti_;
    std::vector<RPolygon> poligono_;
    LettorePunti lettorePunti_;
    TPunti punto_;
    // Buffer passed to the ANSI decoder for each line that needs it, kept as a member so that it
    // can be reused.
    std::string decodificata_;
    // Set when a header-only read meets a section after the header; rigaFile reports it as false.
    bool fermo_ = false;
};

} // namespace

// Reads a job from UTF-8 text in memory. The job is not emptied first: points, contours and passes
// are added to those it holds, so pass a fresh one unless that is wanted. The result counts as
// opened even for an empty text; FineTrovata tells whether the end mark was there.
EsitoLettura LeggiTestoLavoro(TWork& job, std::string_view testo, const ContestoLettura& ctx)
{
    EsitoLettura esito;
    esito.Aperto = true;
    // The view's elements are cleared before reading because fine() adds the new ones to whatever
    // is there.
    if (ctx.AllData && ctx.ViewPorta)
        ctx.ViewPorta->VKElGr.Empty(true, true, true, true);
    Lettore l(job, ctx, esito);
    formato::RigheTesto(testo, [&l](std::string_view r) { return l.rigaFile(r, false); });
    l.fine();
    return esito;
}

EsitoLettura VKCaricaLavoro(TWork& job, const std::filesystem::path& file, const ContestoLettura& ctx)
{
    // The file is read as it goes; the job is filled only once it could be
    // opened, and a file that fails half-way leaves what was read.
    platform::UniqueFd prova(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // A directory can be opened for reading on POSIX systems, so a successful open is not enough
    // and the type is checked too. Returning here leaves both the job and the view untouched.
    if (prova.get() < 0 || ::fstat(prova.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        EsitoLettura esito;
        esito.Errore = "cannot read " + file.string();
        return esito;
    }
    // The descriptor served the test alone; the reading below opens the file by its path.
    prova.reset();
    EsitoLettura esito;
    if (ctx.AllData && ctx.ViewPorta)
        ctx.ViewPorta->VKElGr.Empty(true, true, true, true);
    Lettore l(job, ctx, esito);
    const formato::EsitoRighe r =
        formato::LeggiRigheFile(file, ctx.CodePage, [&l](std::string_view riga, bool ansi) { return l.rigaFile(riga, ansi); });
    // Runs whatever the outcome of the reading, so that after a failure half-way the objects
    // already gathered still reach the view and the tool data are completed.
    l.fine();
    esito.Aperto = r.Aperto;
    esito.Codifica = r.Codifica;
    // The file can still vanish between the test and the reading; in that case the view's elements
    // have already been cleared.
    if (!r.Aperto)
        esito.Errore = "cannot read " + file.string();
    return esito;
}

// Sets `attivo` to the factor when "<name>.VKD" exists in dirLavDemo and to its negative when it
// does not: factor 3 gives 3 or -3. A factor of 0 gives 0 either way.
void VKApplicaDemo(std::int32_t fattore, const std::filesystem::path& dirLavDemo, std::string_view nome,
                   std::int32_t& attivo, std::filesystem::path& fileName)
{
    // Once active, neither `attivo` nor `fileName` is changed again; with zero or a negative value
    // each call looks for the file anew.
    if (attivo >= 1)
        return;
    // Set before the file is looked for, so the caller gets the path even when nothing is there.
    fileName = dirLavDemo / (std::string(nome) + ".VKD");
    std::error_code ec;
    // The smallest 32-bit integer has no positive counterpart and negating it would overflow, so
    // the largest one stands in.
    const std::int32_t meno = fattore == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -fattore;
    // The form with an error code does not throw; a file that cannot be examined counts as absent.
    attivo = std::filesystem::exists(fileName, ec) ? fattore : meno;
}

} // namespace velkor
