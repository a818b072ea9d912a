/*
 * Exchanges drawings with the server: it finds this terminal's group folders in a list file kept
 * there, brings their files into the local DXF folder, and sends back the polylines traced in the
 * field as numbered .TRK pieces. A piece is first composed from the job with a placeholder for its
 * name, then saved locally and uploaded under the first free number. If the upload fails, its
 * entry goes into a register file in the DXF folder. The download reads that register to spare
 * waiting pieces, and the retry reads it to send them again. A separate worker thread runs queued
 * tasks one at a time, in the order they were added.
 */
#include "jobs/dxf_server.h"

#include <algorithm>

#include "core/ini_file.h"
#include "core/lavoro.h"
#include "core/log_errori.h"
#include "core/stringhe.h"
#include "jobs/codec_punti.h"
#include "jobs/dxf_lavoro.h"
#include "platform/file_system.h"
#include "platform/ftp_client.h"
#include "platform/numbers.h"
#include "platform/text_encoding.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// Where the piece's own name goes in its text until the server decides it.
constexpr std::string_view kSegnapostoPezzo = "{PEZZO}";

// Keeps empty fields: "a,,b" gives three fields, and an empty text gives one empty field. The
// result therefore has at least one element, and callers may read index 0 without a check.
std::vector<std::string> campiServerDxf(std::string_view s, char sep)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (true) {
        const std::size_t p = s.find(sep, i);
        out.emplace_back(s.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
        if (p == std::string_view::npos)
            break;
        i = p + 1;
    }
    return out;
}

// The closing slash is required because callers append a file name directly to the folder.
bool cartellaServerDxfValida(const std::string& dir)
{
    return !dir.empty() && dir.back() == '/' && platform::ftpPathAcceptable(dir);
}

// Listing entries may carry a path, so only their file part is compared, ignoring letter case.
// Callers may therefore add either a full server path or a bare name to the list.
bool elencatoDxf(const std::vector<std::string>& nomi, std::string_view nome)
{
    const std::string cercato = Upper(nome);
    return std::any_of(nomi.begin(), nomi.end(), [&](const std::string& n) {
        std::string d, f;
        EstraiFileServerPathName(n, d, f);
        return Upper(f) == cercato;
    });
}

// The search goes on after the inserted text, so a replacement that contains `da` is not replaced
// again. `da` must not be empty, because an empty text matches at every position and the loop
// would not end.
std::string sostituisci(std::string testo, std::string_view da, std::string_view a)
{
    for (std::size_t p = 0; (p = testo.find(da, p)) != std::string::npos; p += a.size())
        testo.replace(p, da.size(), a);
    return testo;
}

std::string f3Pezzo(double v)
{
    return platform::formatFixed(v, 3);
}

// The pieces of this terminal still waiting for their upload, kept in the
// DXF folder beside them ("local file,server path,piece name" a line), so
// that they outlive the job that traced them and a restart.
constexpr const char* kRegistroPezziDxf = ".pezzi_in_attesa";

// A register that cannot be read counts as empty. Blank lines and repeats are dropped and the
// order is kept, so the result can be compared directly with a list about to be written.
std::vector<std::string> leggiRegistroPezziDxf(const fs::path& dirDXF)
{
    std::vector<std::string> out;
    const auto testo = platform::readFileBytes(dirDXF / kRegistroPezziDxf);
    if (!testo)
        return out;
    for (std::string riga : campiServerDxf(*testo, '\n')) {
        if (!riga.empty() && riga.back() == '\r')
            riga.pop_back();
        if (!riga.empty() && std::find(out.begin(), out.end(), riga) == out.end())
            out.push_back(std::move(riga));
    }
    return out;
}

// An empty list is stored as no file at all. Removing a file that is not there sets no error, so
// that case also returns true.
bool scriviRegistroPezziDxf(const fs::path& dirDXF, const std::vector<std::string>& voci)
{
    const fs::path f = dirDXF / kRegistroPezziDxf;
    if (voci.empty()) {
        std::error_code ec;
        fs::remove(f, ec);
        return !ec;
    }
    std::string testo;
    for (const std::string& v : voci)
        testo += v + "\r\n";
    return platform::writeFileAtomic(f, testo);
}

std::string nomeLocalePezzoDxf(const std::string& voce)
{
    return fs::path(voce.substr(0, voce.find(','))).filename().string();
}

} // namespace


// Looks for the one T_ key whose second ";" field is `id`, in sections that have a master name in
// an M_ key. With M_1=x;ALFA and T_1=y;77;G1,G2, the id 77 gives nomeDir + "ALFA/G1/" and nomeDir
// + "ALFA/G2/". An empty `gruppo` takes every group, otherwise only the equal one is returned.
std::vector<std::string> CartelleGruppiDXF(const IniFile& lista, const std::string& nomeDir, const std::string& id,
                                           const std::string& gruppo)
{
    if (id.empty())
        return {};
    std::string master;
    std::string gruppi;
    int trovati = 0;
    for (const std::string& sezione : lista.sections()) {
        std::string m;
        for (const std::string& chiave : lista.keys(sezione)) {
            // Without an underscore, substr returns the whole key, so a key named just "M" passes
            // the first test and needs the second to be left out.
            if (chiave.substr(0, chiave.find('_')) != "M" || chiave.find('_') == std::string::npos)
                continue;
            const auto v = campiServerDxf(lista.readString(sezione, chiave, ""), ';');
            // The first M_ key with a non-empty second field gives the section's master; later
            // ones are not read.
            if (v.size() > 1 && !TRIMALL(v[1]).empty()) {
                m = TRIMALL(v[1]);
                break;
            }
        }
        if (m.empty())
            continue;
        for (const std::string& chiave : lista.keys(sezione)) {
            if (chiave.substr(0, chiave.find('_')) != "T" || chiave.find('_') == std::string::npos)
                continue;
            const auto v = campiServerDxf(lista.readString(sezione, chiave, ""), ';');
            if (v.size() < 2 || TRIMALL(v[1]) != id)
                continue;
            // Matches are counted over all sections, but only the first one's values are kept. The
            // count decides below whether they may be used.
            if (++trovati == 1) {
                master = m;
                gruppi = v.size() > 2 ? v[2] : std::string();
            }
        }
    }
    std::vector<std::string> out;
    // An id listed twice is ambiguous and gives no folder, just like an id not listed. Master and
    // group names become parts of a server path, so both must be plain file names.
    if (trovati != 1 || !platform::isPlainFileName(master))
        return out;
    for (const std::string& g0 : campiServerDxf(gruppi, ',')) {
        const std::string g = TRIMALL(g0);
        if (g.empty() || !platform::isPlainFileName(g) || (!gruppo.empty() && g != gruppo))
            continue;
        out.push_back(nomeDir + master + "/" + g + "/");
    }
    return out;
}

// The list is downloaded into the DXF folder, read and deleted again. Folders are appended to
// `cartelle` and the result tests the whole vector, so callers pass an empty one; a terminal
// without folders gives false.
bool OttieniPercorsoDXFCorretto(const ContestoServer& c, std::vector<std::string>& cartelle, const std::string& gruppo)
{
    if (!cartellaServerDxfValida(c.Server.NomeDirServer) || !platform::isPlainFileName(c.Server.NomeFileServer))
        return false;
    TConnServer conn(c.Server.Account);
    const fs::path locale = c.DirDXF / c.Server.NomeFileServer;
    if (!conn.DownloadDalServer(c.Server.NomeDirServer + c.Server.NomeFileServer, locale, true))
        return false;
    IniFile lista;
    if (lista.load(locale))
        for (std::string& d : CartelleGruppiDXF(lista, c.Server.NomeDirServer, c.IdTerminale, gruppo))
            cartelle.push_back(std::move(d));
    std::error_code ec;
    fs::remove(locale, ec);
    return !cartelle.empty();
}

// Each result is "folder,name", with the folder's closing slash kept. A folder that is not valid
// or cannot be listed is skipped, so false means that no folder gave a usable file.
bool OttieniFileDXFDaScaricare(const ContestoServer& c, const std::vector<std::string>& cartelle,
                               std::vector<std::string>& file)
{
    TConnServer conn(c.Server.Account);
    for (const std::string& d : cartelle) {
        std::vector<std::string> nomi;
        if (!cartellaServerDxfValida(d) || !conn.DirectoryServerCorrente(d, 0, nomi))
            continue;
        for (const std::string& n : nomi) {
            std::string dir, nome;
            EstraiFileServerPathName(n, dir, nome);
            if (platform::isPlainFileName(nome) && CorreggiListaDXF(nome))
                file.push_back(d + "," + nome);
        }
    }
    return !file.empty();
}

// Works in three stages: download everything into a side folder, delete the old drawings, move the
// new ones in. The order matters, because nothing local is deleted until the last download has
// succeeded. `tenereJob` holds plain file names, compared without regard to letter case.
bool ScaricaFileDXFDaServer(const ContestoServer& c, const std::vector<std::string>& tenereJob)
{
    // Besides the names given, every piece of this terminal not sent yet.
    std::vector<std::string> tenere = tenereJob;
    for (const std::string& v : leggiRegistroPezziDxf(c.DirDXF))
        if (const std::string n = nomeLocalePezzoDxf(v); !n.empty())
            tenere.push_back(n);
    std::vector<std::string> cartelle;
    std::vector<std::string> file;
    if (!OttieniPercorsoDXFCorretto(c, cartelle, "") || !OttieniFileDXFDaScaricare(c, cartelle, file))
        return false;
    // Everything arrives aside first: a failure leaves the folder as it was.
    const fs::path sosta = c.DirDXF / ".arrivo_disegni";
    std::error_code ec;
    fs::remove_all(sosta, ec);
    fs::create_directories(sosta, ec);
    TConnServer conn(c.Server.Account);
    bool tutti = true;
    std::vector<std::string> arrivati;
    for (const std::string& voce : file) {
        // Split at the last comma, so that a comma in the folder part does no harm.
        const std::size_t v = voce.rfind(',');
        const std::string nome = voce.substr(v + 1);
        if (std::find(arrivati.begin(), arrivati.end(), Upper(nome)) != arrivati.end())
            continue; // the same name in two groups: the first one
        if (!conn.DownloadDalServer(voce.substr(0, v) + nome, sosta / nome, true)) {
            tutti = false;
            continue;
        }
        arrivati.push_back(Upper(nome));
    }
    // One failed download gives up the whole set. The loop still tries the remaining files first,
    // but they are thrown away with the side folder.
    if (!tutti) {
        fs::remove_all(sosta, ec);
        return false;
    }
    auto tenuto = [&tenere](const std::string& nome) {
        return std::any_of(tenere.begin(), tenere.end(), [&](const std::string& t) { return Upper(t) == Upper(nome); });
    };
    for (fs::directory_iterator it(c.DirDXF, ec), fine; !ec && it != fine; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        const std::string ext = Upper(it->path().extension().string());
        // Only .DXF and .TRK files are deleted. The register's name begins with its only dot, so
        // it has no extension and stays.
        if (it->is_regular_file() && (ext == ".DXF" || ext == ".TRK") && !tenuto(nome))
            fs::remove(it->path(), ec);
    }
    ec.clear();
    bool ok = true;
    for (fs::directory_iterator it(sosta, ec), fine; !ec && it != fine; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (tenuto(nome))
            continue; // a piece waiting for its upload is never replaced
        // A separate error code keeps one failed move from ending the loop, which tests `ec`. The
        // other files are still moved, and the result becomes false.
        std::error_code e2;
        fs::rename(it->path(), c.DirDXF / nome, e2);
        ok = ok && !e2;
    }
    fs::remove_all(sosta, ec);
    return ok;
}

// Builds the piece's text and also changes the job: the points noted with the drawing's name are
// marked with a leading "$" and their indexes are kept in Segnati. If the piece is not used,
// RestituisciPuntiPezzoDXF must be called to undo the marks. Returns nothing, and changes nothing,
// when no polyline is chosen or the drawing's name has fewer than four "_" fields.
std::optional<PezzoDXF> ComponiPezzoDXF(TWork& w, int fuso)
{
    const auto tracc = campiServerDxf(w.DXFNomeTracc, '|');
    if (tracc.size() < 2 || tracc[0].empty())
        return std::nullopt;
    const std::string& disegno = tracc[0];
    auto f = campiServerDxf(disegno, '_');
    if (f.size() < 4)
        return std::nullopt;
    // The date comes from the first point, otherwise from the first eight digits of the job's
    // start date, so "2024-01-31 10:22" gives "20240131". With neither it is "0", a form
    // BasePezzoDXF recognises.
    std::string data = w.LPunti.empty() ? std::string() : w.LPunti[0].Data.str();
    if (data.empty())
        for (char ch : w.DataIniz)
            if (ch >= '0' && ch <= '9' && data.size() < 8)
                data += ch;
    if (data.empty())
        data = "0";
    PezzoDXF p;
    p.Disegno = disegno;
    p.Gruppo = f[0];
    // For the drawing "G1_F2_X_Y" and the date 20240131 this is "G1_F2_B_20240131". The piece
    // number is appended later with no separator.
    p.Base = f[0] + "_" + f[1] + "_B_" + data;

    std::string t;
    auto riga = [&t](std::string_view k, std::string_view v) {
        t.append(k).append("=").append(v).append("\r\n");
    };
    t += "[INFO]\r\n";
    riga("DESCRIPT", TestoLibero(w.Descrizione));
    riga("CLIENT", TestoLibero(w.Cliente));
    riga("OPERATOR", TestoLibero(w.Operatore));
    riga("DATECREA", TestoLibero(w.DataIniz));
    t += "[DATUM]\r\n";
    riga("UTMZONE", platform::formatInt(fuso));
    if (w.BaseRTK.Prevista) {
        riga("RTK_Enable", w.BaseRTK.Attiva ? "1" : "0");
        riga("RTK_EBASE", f3Pezzo(w.BaseRTK.Est));
        riga("RTK_NBASE", f3Pezzo(w.BaseRTK.Nord));
        riga("RTK_HBASE", f3Pezzo(w.BaseRTK.Quota));
    }
    t += "[STATUS]\r\n";
    riga("TILLING", TestoLibero(w.Coltura));
    riga("WORKTYPE", TestoLibero(w.TipoLav));
    riga("MATETYPE", TestoLibero(w.TipoMat));
    riga("FIELDTYPE", TestoLibero(w.Campo));
    riga("FIELDTYPELATCENTER", platform::formatFixed(w.LatCentroCampo, 6));
    riga("FIELDTYPELONCENTER", platform::formatFixed(w.LonCentroCampo, 6));
    riga("FIELDTYPERAY", f3Pezzo(w.RaggioCampo));
    t += "[STATISTICS]\r\n";
    riga("PASSDONE", platform::formatInt(w.FileFatte));
    riga("PERIM", f3Pezzo(w.Perimetro));
    riga("AREATOT", f3Pezzo(w.Area));
    riga("AREADONE", f3Pezzo(w.AreaFatta.load()));
    riga("DISTDONE", f3Pezzo(w.DistFatta.load()));
    t += "[TOOL]\r\n";
    riga("TOOINDEX", platform::formatInt(w.NAttrezzo));
    riga("WIDTHTOT", f3Pezzo(w.Campitor.LargMax));
    t += "[DRAW_DXF]\r\n";
    // The traced polyline, its drawing's polylines numbered anew from 1.
    int nuovo = 0;
    std::string ultimo;
    for (const std::string& e : w.DXFVertexPolylineList) {
        auto v = campiServerDxf(e, '|');
        if (v.size() < 6 || v[0] != disegno)
            continue;
        // The new number rises whenever the old one changes between successive entries of this
        // drawing. Old numbers 7, 7, 8, 8 become 1, 1, 2, 2, so choosing polyline 8 writes its
        // vertices with number 2. Entries of one polyline must therefore be adjacent.
        if (nuovo == 0 || v[5] != ultimo)
            ++nuovo;
        // Updated before the choice is tested, because the polylines that are not written must be
        // counted too.
        ultimo = v[5];
        if (v[5] != tracc[1])
            continue;
        v[0] = std::string(kSegnapostoPezzo);
        v[1] = "B";
        v[5] = platform::formatInt(nuovo);
        std::string voce;
        for (std::size_t i = 0; i < v.size(); ++i)
            voce += (i ? "|" : "") + v[i];
        riga("POLYLINE", voce);
    }
    for (std::size_t i = 0; i < w.LPunti.size(); ++i) {
        const TPunti& pt = w.LPunti[i];
        const std::string& nota = pt.Nota.str();
        if (nota == disegno) {
            // The text gets a copy with the placeholder, while the point in the job gets the "$"
            // mark. A marked point no longer equals the drawing's name, so a later piece of the
            // same drawing does not take it again.
            TPunti copia = pt;
            copia.Nota = kSegnapostoPezzo;
            riga("PT", Punto2Stringa(copia));
            w.LPunti.Modifica(i).Nota = "$" + disegno;
            p.Segnati.push_back(i);
        } else if (nota == "POINT_A" || nota == "POINT_B") {
            riga("PT", Punto2Stringa(pt));
        }
    }
    p.Testo = std::move(t);
    return p;
}

// The stored indexes belong to the list as it was when the piece was composed. The range and the
// mark are checked again, so a point removed or given another note since then is left alone.
void RestituisciPuntiPezzoDXF(TWork& w, const PezzoDXF& p)
{
    const std::string segnato = "$" + p.Disegno;
    for (const std::size_t i : p.Segnati)
        if (i < w.LPunti.size() && w.LPunti[i].Nota.str() == segnato)
            w.LPunti.Modifica(i).Nota = p.Disegno;
}

// The result has three cases: an empty Voce means that no local file was written, a Voce with
// Caricato false means that the piece is still to be sent, and Caricato true means that it is on
// the server. Voce is "local file,server path,piece name", the same form as a register line.
EsitoPezzo VKSalvaPezzoDXFDaCaricare(const ContestoServer& c, const PezzoDXF& p, const std::vector<std::string>& falliti)
{
    EsitoPezzo esito;
    std::vector<std::string> cartelle;
    if (!OttieniPercorsoDXFCorretto(c, cartelle, p.Gruppo))
        return esito;
    const std::string dir = cartelle.front();
    TConnServer conn(c.Server.Account);
    std::vector<std::string> sulServer;
    if (!conn.DirectoryServerCorrente(dir, 0, sulServer))
        return esito;
    // A number is taken by a piece on the server, by a failed upload of
    // this job, and by any piece of this terminal still waiting in the DXF
    // folder (its local file must not be written over).
    std::vector<std::string> inAttesa = falliti;
    for (std::string& v : leggiRegistroPezziDxf(c.DirDXF))
        inAttesa.push_back(std::move(v));
    auto occupato = [&](const std::string& nome) {
        if (elencatoDxf(sulServer, nome + ".TRK"))
            return true;
        return std::any_of(inAttesa.begin(), inAttesa.end(), [&](const std::string& f) {
            const auto v = campiServerDxf(f, ',');
            return v.size() > 2 && Upper(v[2]) == Upper(nome);
        });
    };
    // From here on a piece written and not sent waits in the register.
    auto inAttesaSegna = [&c](const EsitoPezzo& e) {
        if (e.Caricato || e.Voce.empty())
            return;
        std::vector<std::string> r = leggiRegistroPezziDxf(c.DirDXF);
        if (std::find(r.begin(), r.end(), e.Voce) == r.end())
            r.push_back(e.Voce);
        if (!scriviRegistroPezziDxf(c.DirDXF, r))
            VKSalvaLOGErrori("The list of the traced pieces waiting for their upload could not be written in " +
                             c.DirDXF.string());
    };
    int n = 1;
    for (int tentativi = 0; tentativi < 100; ++tentativi) {
        // With numbers 1 and 2 on the server and 3 waiting locally, the piece gets 4. `n` is not
        // reset between attempts, so numbers already found taken are not tried again.
        while (occupato(p.Base + platform::formatInt(n)))
            ++n;
        const std::string nome = p.Base + platform::formatInt(n);
        const fs::path locale = c.DirDXF / (nome + ".TRK");
        const std::string remoto = dir + nome + ".TRK";
        // Each attempt starts from the placeholder text, so the name inside the file follows the
        // number finally chosen.
        const std::string testo = sostituisci(p.Testo, kSegnapostoPezzo, nome);
        if (!platform::writeFileAtomic(locale, platform::encodeText(testo, platform::TextEncoding::Ansi)))
            return esito;
        esito.Voce = locale.string() + "," + remoto + "," + nome;
        // Sent aside, then renamed only onto a name that is still free.
        const std::string aParte = dir + nome + ".TRK.part";
        if (!conn.UploadAlServer(locale, aParte, true)) {
            inAttesaSegna(esito);
            return esito;
        }
        // The listing may be out of date by now. If the name has appeared meanwhile, both copies
        // are removed and the name is added to the listing, which makes the next round choose a
        // higher number.
        if (conn.EsistenzaFileServer(remoto)) {
            conn.CancellaFileServer(aParte);
            std::error_code ec;
            fs::remove(locale, ec);
            sulServer.push_back(remoto);
            continue;
        }
        esito.Caricato = conn.RinominaFileServer(aParte, remoto);
        // After a failed rename only the server's side copy is removed. The local file stays,
        // because the register entry refers to it.
        if (!esito.Caricato)
            conn.CancellaFileServer(aParte);
        inAttesaSegna(esito);
        return esito;
    }
    inAttesaSegna(esito);
    return esito;
}

// Splits a piece name back into base and number, and returns the base. "G1_F2_B_202401313" has
// nine digits after "_B_", so the first eight are the date and the number is 3. "G1_F2_B_012" has
// no date: the base ends in "0" and the number is 12. A name without a number after the date gives
// an empty text.
std::string BasePezzoDXF(const std::string& nome)
{
    const std::size_t p = nome.rfind("_B_");
    if (p == std::string::npos)
        return {};
    const std::string coda = nome.substr(p + 3);
    if (coda.empty() || !std::all_of(coda.begin(), coda.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return {};
    // The date's eight digits, or "0" for a job without a date.
    const std::size_t data = coda.size() > 8 ? 8 : (coda[0] == '0' ? 1 : 0);
    if (data == 0 || data >= coda.size())
        return {};
    return nome.substr(0, p + 3 + data);
}

// Moves a waiting piece to the next free number and tries to send it. The returned entry replaces
// `voce` and names the local file as it is now, whether or not it was sent. If the piece cannot be
// read or the server cannot be listed, `voce` comes back unchanged.
std::string RinumeraPezzoDXF(TConnServer& conn, const std::string& voce, const std::vector<std::string>& altre,
                             bool& inviato)
{
    inviato = false;
    const auto v = campiServerDxf(voce, ',');
    if (v.size() < 3)
        return voce;
    const std::string base = BasePezzoDXF(v[2]);
    const auto testo = platform::readFileBytes(v[0]);
    const std::string dir = v[1].substr(0, v[1].rfind('/') + 1);
    std::vector<std::string> sulServer;
    if (base.empty() || !testo || !conn.DirectoryServerCorrente(dir, 0, sulServer))
        return voce;
    auto occupato = [&](const std::string& nome) {
        // Its own old name counts as taken, so the piece is sure to change its name. `altre` holds
        // the other waiting entries, whose local files must not be overwritten.
        if (Upper(nome) == Upper(v[2]) || elencatoDxf(sulServer, nome + ".TRK"))
            return true;
        return std::any_of(altre.begin(), altre.end(), [&](const std::string& a) {
            const auto w = campiServerDxf(a, ',');
            return w.size() > 2 && Upper(w[2]) == Upper(nome);
        });
    };
    const fs::path cartellaLocale = fs::path(v[0]).parent_path();
    fs::path precedente = v[0];
    std::string corrente = voce;
    int n = 1;
    for (int tentativi = 0; tentativi < 100; ++tentativi) {
        while (occupato(base + platform::formatInt(n)))
            ++n;
        const std::string nome = base + platform::formatInt(n);
        const fs::path locale = cartellaLocale / (nome + ".TRK");
        // `testo` still holds the name the piece came with, so v[2] is the right text to replace
        // in every round. The new file is written before the old one is removed, so the piece is
        // on disk throughout.
        if (!platform::writeFileAtomic(locale, sostituisci(*testo, v[2], nome)))
            return corrente;
        std::error_code ec;
        if (precedente != locale)
            fs::remove(precedente, ec); // the piece lives on under its new name
        precedente = locale;
        corrente = locale.string() + "," + dir + nome + ".TRK," + nome;
        if (conn.UploadAlServer(locale, dir + nome + ".TRK", false)) {
            inviato = true;
            return corrente;
        }
        // A failed upload has two meanings. If the name is not on the server, the transfer itself
        // failed and another number would not help; if it is there, the number was taken and the
        // loop goes on.
        if (!conn.EsistenzaFileServer(dir + nome + ".TRK")) {
            LogErroreServer("upload of", locale.string() + " to " + dir + nome + ".TRK", conn);
            return corrente; // waits under its new name
        }
        sulServer.push_back(nome + ".TRK"); // taken meanwhile as well
    }
    return corrente;
}

// Tries the given entries together with those of the register, each once, and returns the ones not
// sent. The register is then brought into line with that result.
std::vector<std::string> RiprovaPezziDXF(const ContestoServer& c, const std::vector<std::string>& voci)
{
    std::vector<std::string> tutte = voci;
    std::vector<std::string> registro = leggiRegistroPezziDxf(c.DirDXF);
    for (const std::string& v : registro)
        if (std::find(tutte.begin(), tutte.end(), v) == tutte.end())
            tutte.push_back(v);
    std::vector<std::string> ancora;
    TConnServer conn(c.Server.Account);
    for (const std::string& voce : tutte) {
        const auto v = campiServerDxf(voce, ',');
        // Never over a piece another terminal sent meanwhile.
        if (v.size() < 3 || !cartellaServerDxfValida(v[1].substr(0, v[1].rfind('/') + 1))) {
            ancora.push_back(voce);
            continue;
        }
        if (conn.UploadAlServer(v[0], v[1], false))
            continue;
        // Its name was taken on the server meanwhile: it goes under the next
        // free number instead of waiting for a name that never frees.
        if (!conn.EsistenzaFileServer(v[1])) {
            LogErroreServer("upload of", v[0] + " to " + v[1], conn);
            ancora.push_back(voce);
            continue;
        }
        // The server's copy may be this very piece (sent, but its reply was
        // lost): then it is there already.
        {
            // The server's copy is downloaded beside the local file and compared byte by byte.
            // Equal contents mean that the piece has already arrived, so it is dropped from the
            // list rather than sent a second time under a new number.
            const fs::path confronto = fs::path(v[0]).parent_path() / ".confronto_pezzo";
            std::error_code ec;
            fs::remove(confronto, ec);
            const bool suo = conn.DownloadDalServer(v[1], confronto, true) &&
                             platform::readFileBytes(confronto) == platform::readFileBytes(v[0]);
            fs::remove(confronto, ec);
            if (suo)
                continue;
        }
        std::vector<std::string> altre;
        for (const std::string& a : tutte)
            if (a != voce)
                altre.push_back(a);
        bool inviato = false;
        // The entry is added under its new name first, and taken off again if the upload
        // succeeded.
        ancora.push_back(RinumeraPezzoDXF(conn, voce, altre, inviato));
        if (inviato)
            ancora.pop_back();
    }
    // The register keeps what is still to go; a piece whose local file is
    // gone cannot go any more and is said once more, then dropped.
    std::vector<std::string> resta;
    for (const std::string& voce : ancora) {
        std::error_code ec;
        const std::string locale = voce.substr(0, voce.find(','));
        if (!locale.empty() && fs::exists(locale, ec))
            resta.push_back(voce);
    }
    // The file is rewritten only when its contents change. `ancora` may hold more entries than
    // `resta`, because the caller is still told of pieces whose local file is gone.
    if (resta != registro && !scriviRegistroPezziDxf(c.DirDXF, resta))
        VKSalvaLOGErrori("The list of the traced pieces waiting for their upload could not be written in " +
                         c.DirDXF.string());
    return ancora;
}

// The thread starts in the initialiser and uses the mutex, the condition variable, the queue and
// the flags at once, so t_ must be declared after them. Tasks must not let an exception out,
// because that would end the program.
LavoratoreDisegni::LavoratoreDisegni()
    : t_([this] {
          std::unique_lock<std::mutex> l(m_);
          while (true) {
              cv_.wait(l, [this] { return fine_ || !coda_.empty(); });
              // The wait ends with an empty queue only when fine_ is set. Tasks still queued at
              // shutdown are therefore run before the thread stops.
              if (coda_.empty())
                  return;
              auto compito = std::move(coda_.front());
              coda_.pop_front();
              // Set under the same lock that takes the task out, so Attendi cannot see an empty
              // queue and believe the work finished. The lock is then released, so new tasks can
              // be queued while this one runs.
              occupato_ = true;
              l.unlock();
              compito();
              l.lock();
              occupato_ = false;
              cv_.notify_all();
          }
      })
{
}

// Blocks until the running task and everything still queued are done.
LavoratoreDisegni::~LavoratoreDisegni()
{
    {
        std::lock_guard<std::mutex> l(m_);
        fine_ = true;
    }
    cv_.notify_all();
    t_.join();
}

void LavoratoreDisegni::Accoda(std::function<void()> compito)
{
    {
        std::lock_guard<std::mutex> l(m_);
        coda_.push_back(std::move(compito));
    }
    // The worker and the callers of Attendi wait on the same condition variable. Waking just one
    // could reach a caller of Attendi and leave the worker asleep.
    cv_.notify_all();
}

// Must not be called from within a task: occupato_ is true while the task runs, so the wait would
// never end.
void LavoratoreDisegni::Attendi()
{
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return coda_.empty() && !occupato_; });
}

} // namespace velkor
