#include "tools/tool_file.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "core/dev_record.h"
#include "platform/file_system.h"
#include "tools/device_names.h"

namespace velkor {
namespace fs = std::filesystem;

namespace {

// The tool-level keys in the order they are written; one list for reading
// and writing (DevReader reads each key with the field's current value as
// default, DevWriter writes it).
template <class IO, class T>
void campiTool(const IO& io, T& t)
{
    io.TestoKey("Tool1", t.Macchina);
    io.TestoKey("Tool2", t.Attrezzatura);
    io.TestoKey("Tool1Dev1", t.DevMacchina[0]);
    io.TestoKey("Tool1Dev2", t.DevMacchina[1]);
    io.TestoKey("Tool2Dev1", t.DevAttrezzatura[0]);
    io.TestoKey("Tool2Dev2", t.DevAttrezzatura[1]);
    io.TestoKey("Tool2Dev3", t.DevAttrezzatura[2]);
    io.TestoKey("Tool2Dev4", t.DevAttrezzatura[3]);
    io.TestoKey("GPSModel", t.GPSModelView);
    io.TestoKey("GPSPort", t.GPSPort_1);
    io.TestoKey("GPSPort2", t.GPSPort_2);
    io.TestoKey("GPSPort3", t.GPSPort_3);
    io.InteroKey("GPSBaud", t.GPSBaudRate_1);
    io.InteroKey("GPSBaud2", t.GPSBaudRate_2);
    io.InteroKey("GPSBaud3", t.GPSBaudRate_3);
    io.InteroKey("GPSBluetooth", t.GPSBluetooth_1);
    io.InteroKey("GPSBluetooth2", t.GPSBluetooth_2);
    io.InteroKey("GPSBluetooth3", t.GPSBluetooth_3);
    io.BooleanoKey("GPSForceTool", t.GPSForceTool);
    io.InteroKey("GPSFrequency", t.GPSFrequency);
    io.RealeKey("GPSAdjAzim", t.GPSAlignAdjAzim);
    io.RealeKey("GPSAdjSlope", t.GPSAlignAdjSlope);
    io.BooleanoKey("GPSApplyCorr", t.GPSApplyCorr);
    io.RealeKey("GPSHAnt", t.GPSAltezzaAnt);
    io.RealeKey("GPSLatOffset", t.GPSDistLaterale);
    io.RealeKey("GPSAvOffset", t.GPSDistAvanti);
    io.RealeKey("GPS2HAnt", t.GPS2AltezzaAnt);
    io.RealeKey("GPS2LatOffset", t.GPS2DistLaterale);
    io.RealeKey("GPS2AvOffset", t.GPS2DistAvanti);
    io.RealeKey("GPS2DislOffset", t.GPS2DislOffset);
    io.RealeKey("GPS3AdjAzim", t.GPS3AlignAdjAzim);
    io.RealeKey("GPS3AdjSlope", t.GPS3AlignAdjSlope);
    io.BooleanoKey("GPS3ApplyCorr", t.GPS3ApplyCorr);
    io.RealeKey("GPSSteerDist", t.GPSDistAsseSterzo);
    io.RealeKey("GPSWorkPtDist", t.GPSDistPtLavoro);
    io.InteroKey("SectMax", t.SezioniMax);
    io.TestoKey("WidthStr", t.LargSezStr);
    io.RealeKey("WidthMax", t.LargMax);
    io.RealeKey("SectSpeedSetting", t.SectSpeedSetting);
    io.InteroKey("Sections", t.Sections);
}

// What a missing or unreadable tool-level key gives. These are the file's
// own defaults and differ in places from a new configuration's (a section
// without WidthMax is 6 m wide, a new configuration 4 m).
void predefinitiDelFile(TDatiAttrezzo& t)
{
    t.Macchina.clear();
    t.Attrezzatura.clear();
    t.DevMacchina = {};
    t.DevAttrezzatura = {};
    t.GPSModelView.clear();
    t.GPSPort_1 = "COM1";
    t.GPSPort_2.clear();
    t.GPSPort_3.clear();
    t.GPSBaudRate_1 = t.GPSBaudRate_2 = t.GPSBaudRate_3 = 115200;
    t.GPSBluetooth_1 = t.GPSBluetooth_2 = t.GPSBluetooth_3 = 0;
    t.GPSForceTool = false;
    t.GPSFrequency = 5;
    t.GPSAlignAdjAzim = -100.0;
    t.GPSAlignAdjSlope = 0.0;
    t.GPSApplyCorr = true;
    t.GPSAltezzaAnt = t.GPSDistLaterale = t.GPSDistAvanti = 0.0;
    t.GPS2AltezzaAnt = t.GPS2DistLaterale = t.GPS2DistAvanti = t.GPS2DislOffset = 0.0;
    t.GPS3AlignAdjAzim = t.GPS3AlignAdjSlope = 0.0;
    t.GPS3ApplyCorr = true;
    t.GPSDistAsseSterzo = t.GPSDistPtLavoro = 0.0;
    t.SezioniMax = 1;
    t.LargSezStr = "-3;3";
    t.LargMax = 6.0;
    t.SectSpeedSetting = 1.5;
    t.Sections = 1;
}

bool isToolSection(std::string_view name) { return name.substr(0, 4) == "TOOL"; }

// The file of that name in the folder, in whatever case it was written; the
// canonical name when there is none yet.
fs::path fileNellaCartella(const fs::path& dir, std::string_view name)
{
    if (auto found = platform::findFileIgnoringCase(dir, name))
        return *found;
    return dir / std::string(name);
}

// The bytes of a tool file; nullopt when it is missing, unreadable, not a
// regular file or too large to be a tool file.
std::optional<std::string> leggiFile(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > kMaxDimensioneFileAttrezzi)
        return std::nullopt;
    return platform::readFileBytes(path);
}

std::vector<std::unique_ptr<TDatiAttrezzo>> toolsDaiByte(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return {};
    IniFile ini;
    ini.loadBytes(*bytes);
    return CaricaTools(ini);
}

bool haTools(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return false;
    IniFile ini;
    ini.loadBytes(*bytes);
    for (const std::string& s : ini.sections())
        if (isToolSection(s))
            return true;
    return false;
}

// Saves of the tool file (backup copy and replace) never interleave.
std::mutex& saveMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

std::unique_ptr<TDatiAttrezzo> ImportaTool(const IniFile& FInf, std::string_view Sez)
{
    auto t = std::make_unique<TDatiAttrezzo>();
    predefinitiDelFile(*t);
    campiTool(DevReader(FInf, Sez, ""), *t);
    // Slots stored by an older version under some interface language hold
    // the translated name; the list and the matching go by the neutral one.
    for (std::string& slot : t->DevMacchina)
        slot = NomeDispositivoCanonico(slot);
    for (std::string& slot : t->DevAttrezzatura)
        slot = NomeDispositivoCanonico(slot);
    t->ImportaDispositivi(FInf, Sez);
    return t;
}

void EsportaTool(IniFile& FInf, std::string_view Sez, const TDatiAttrezzo& DAtt)
{
    campiTool(DevWriter(FInf, Sez, ""), DAtt);
    DAtt.EsportaDispositivi(FInf, Sez);
}

std::vector<std::unique_ptr<TDatiAttrezzo>> CaricaTools(const IniFile& FInf)
{
    std::vector<std::unique_ptr<TDatiAttrezzo>> out;
    for (const std::string& sez : FInf.sections()) {
        if (!isToolSection(sez))
            continue;
        if (out.size() >= kMaxAttrezzi)
            break;
        out.push_back(ImportaTool(FInf, sez));
    }
    return out;
}

IniFile DocumentoTools(std::span<const std::shared_ptr<const TDatiAttrezzo>> tools)
{
    IniFile ini;
    ini.setEncoding(platform::TextEncoding::Utf16LE);
    std::size_t n = 0;
    for (const auto& t : tools) {
        if (!t)
            continue;
        EsportaTool(ini, "TOOL" + std::to_string(++n), *t);
    }
    return ini;
}

EsitoCaricamentoAttrezzi ToolFileLoadList(const fs::path& DirDrv, TAttrezzo& Attrezzo)
{
    const fs::path inf = fileNellaCartella(DirDrv, kFileAttrezzi);
    const fs::path old = fileNellaCartella(DirDrv, kFileAttrezziBackup);

    EsitoCaricamentoAttrezzi esito;
    const std::optional<std::string> bytesInf = leggiFile(inf);
    std::vector<std::unique_ptr<TDatiAttrezzo>> tools = toolsDaiByte(bytesInf);
    if (!tools.empty()) {
        esito.origine = OrigineAttrezzi::File;
        // The backup is always the last file that loaded.
        const std::optional<std::string> bytesOld = leggiFile(old);
        if (bytesOld != bytesInf)
            platform::writeFileAtomic(old, *bytesInf);
    } else {
        const std::optional<std::string> bytesOld = leggiFile(old);
        tools = toolsDaiByte(bytesOld);
        if (!tools.empty()) {
            esito.origine = OrigineAttrezzi::Backup;
            // A failed copy still leaves the list loaded from the backup;
            // the next save writes the file.
            platform::writeFileAtomic(inf, *bytesOld);
        }
    }
    if (tools.empty()) {
        esito.origine = OrigineAttrezzi::Predefinito;
        tools.push_back(std::make_unique<TDatiAttrezzo>());
    }
    esito.numero = static_cast<int>(tools.size());

    int corrente = Attrezzo.Stato()->ListaIndexAttrezzoCorrente;
    if (corrente < 0 || corrente >= esito.numero)
        corrente = 0;
    Attrezzo.Sostituisci(std::move(tools), corrente);
    return esito;
}

bool ToolFileSaveList(const fs::path& DirDrv, const TAttrezzo& Attrezzo, std::string* error)
{
    const std::shared_ptr<const TAttrezzo::Lista> lista = Attrezzo.Stato();
    const IniFile doc = DocumentoTools(lista->ListaAttrezzi);

    std::lock_guard lock(saveMutex());
    std::error_code ec;
    fs::create_directories(DirDrv, ec);
    const fs::path inf = fileNellaCartella(DirDrv, kFileAttrezzi);
    const fs::path old = fileNellaCartella(DirDrv, kFileAttrezziBackup);

    // The file about to be replaced becomes the backup, unless it holds no
    // configuration (then the backup it would replace is the better one).
    const std::optional<std::string> corrente = leggiFile(inf);
    if (haTools(corrente) && leggiFile(old) != corrente)
        platform::writeFileAtomic(old, *corrente);

    return doc.save(inf, error);
}

} // namespace velkor
