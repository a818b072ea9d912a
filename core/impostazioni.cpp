/*
 * Keeps the program's settings in memory and in an ini file, driven by one table that ties each
 * section and key to a kind, a default and a member of Impostazioni. VKCaricaImpostazioni walks
 * the table, repairs the tool index, then runs the hooks and applies the colours, so hooks have to
 * be set before loading. Changing one setting goes through scrivi, which uses the same table to
 * bring the value into range, store it and update the file. The last job's name and the
 * working-time counters bypass the table and are read from disk on each call.
 */
#include "core/impostazioni.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <unistd.h>

#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "platform/file_system.h"
#include "platform/numbers.h"

namespace velkor {
namespace {

using I = Impostazioni;
using Value = std::variant<bool, std::int32_t, double, std::string>;

SettingKey key(std::string_view section, std::string_view name, KeyKind kind, std::string_view def, SettingField field)
{
    return SettingKey{section, name, kind, def, {}, field};
}

SettingKey ranged(std::string_view section, std::string_view name, std::string_view def, SettingField field,
                  std::int32_t min, std::int32_t max)
{
    SettingKey k = key(section, name, KeyKind::Int, def, field);
    k.min = min;
    k.max = max;
    return k;
}

// The sign is dropped on loading and on scrivi alike, since both go through inRange: -50 for
// FileSx becomes 50.
SettingKey absolute(std::string_view name, std::string_view def, SettingField field)
{
    SettingKey k = key("PIANTAPALI", name, KeyKind::Int, def, field);
    k.absolute = true;
    return k;
}

// Each kind has to agree with the type of its member: Bool with an atomic bool, Int and TextInt
// with 32-bit integers, Real and TextReal with doubles, String and Text with strings. readValue
// picks the variant's alternative by kind and store takes it out by member type, so a mismatch
// compiles and then throws std::bad_variant_access on loading. A member should have one row only,
// because findKey stops at the first.
std::vector<SettingKey> buildKeys()
{
    constexpr auto B = KeyKind::Bool;
    constexpr auto N = KeyKind::Int;
    constexpr auto R = KeyKind::Real;
    constexpr auto S = KeyKind::String;
    constexpr auto TI = KeyKind::TextInt;
    constexpr auto TR = KeyKind::TextReal;
    constexpr auto T = KeyKind::Text;

    // Two keys have a second default for VKModalita 2: 5 predicted passes in place of 30, and
    // extension mode 3 in place of 0.
    SettingKey predicted = key("GENERAL", "PredictedPasses", N, "30", &I::NFilePredette);
    predicted.defMode2 = "5";
    SettingKey extension = key("PRECISION", "PassExtensionMode", N, "0", &I::Pass_ExtensionMode);
    extension.defMode2 = "3";

    return {
        key("GENERAL", "LastTool", TI, "0", &I::ListaIndexAttrezzoCorrente),
        predicted,
        extension,
        key("GENERAL", "Easy_Mode", B, "0", &I::EasyMode),
        key("GENERAL", "SimulGPS1", B, "0", &I::SimulGPS1),
        key("GENERAL", "SimulGPS2", B, "0", &I::SimulGPS2),
        key("GENERAL", "SimulGPS3", B, "0", &I::SimulGPS3),
        key("GENERAL", "SimulScheda", B, "0", &I::SimulScheda),
        key("GENERAL", "VisualizzaInvio", B, "0", &I::VisualizzaInvio),
        key("GENERAL", "VisualizzaRicezione", B, "0", &I::VisualizzaRicezione),
        key("GENERAL", "AutoStart", B, "0", &I::AutoStart),
        key("GENERAL", "AbilitaGPSPos", B, "0", &I::AbilitaGPSPos),
        key("GENERAL", "AbilitaGPS2", B, "0", &I::AbilitaGPS2),
        key("GENERAL", "AbilitaGPS3", B, "0", &I::AbilitaGPS3),
        key("GENERAL", "AbilitaFileLogNMEA", B, "0", &I::AbilitaFileLogNMEA),
        key("GENERAL", "DisabilitaBase", B, "0", &I::DisabilitaBase),
        key("GENERAL", "DisabilitaFileKML", B, "0", &I::DisabilitaFileKML),
        key("GENERAL", "SalvaLavoroOgniSec", N, "60", &I::SalvaLavoroOgniSec),
        key("GENERAL", "Language", N, "1", &I::Lingua),
        key("GENERAL", "Pro", B, "0", &I::Pro),
        key("GENERAL", "WinRar", S, "C:\\Program Files\\WinRAR\\WinRAR.exe", &I::WinRar),
        key("GENERAL", "KeyBoard", S, "", &I::KeyBoard),
        key("GENERAL", "PwdSetMacchina", S, "", &I::PwdSetMacchina),
        key("GENERAL", "CodePwdMacchina", S, "", &I::CodePwdMacchina),

        key("VIEW", "DimZoomNrm", TR, "6.00", &I::ZoomDimNorm),
        key("VIEW", "DimZoomTrk", TR, "2.00", &I::ZoomDimTracc),
        key("VIEW", "ZoomChange", B, "1", &I::ZoomChange),
        key("VIEW", "ZoomCenter", B, "0", &I::ZoomCentro),
        key("VIEW", "AllPorts", B, "0", &I::ShowAllPorts),
        key("VIEW", "NoFPorts", B, "0", &I::NoForcePorts),
        key("VIEW", "FileGPSType", B, "0", &I::FileGPSType),
        key("VIEW", "ContornoAMano", B, "0", &I::ContornoAMano),
        key("VIEW", "CurveFile", B, "0", &I::CurveFile),
        key("VIEW", "SensibilitaGPS", B, "0", &I::SensibilitaGPS),
        key("VIEW", "PulsAggancio", N, "-1", &I::PulsAggancio),
        key("VIEW", "ViewMaster", B, "0", &I::ViewMaster),
        key("VIEW", "ViewSlave", B, "0", &I::ViewSlave),
        key("VIEW", "View2Master", B, "0", &I::View2Master),
        key("VIEW", "View3Master", B, "0", &I::View3Master),

        key("GRAPHIC", "Transparency", S, "MEDIUM", &I::Transparency),
        key("GRAPHIC", "TransparencyTrac", B, "0", &I::TransparencyTrac),
        key("GRAPHIC", "OffSetLarg", TR, "", &I::OffSetLarg),
        key("GRAPHIC", "VistaFissa", B, "1", &I::Draw_DirGraf),

        key("PRECISION", "MinDistPt", T, "0.2", &I::PrecPtDistMinTxt),
        key("PRECISION", "MinDistPtRtk", T, "0.01", &I::PrecPtDistMinRtk),
        key("PRECISION", "HookDist", T, "1.00", &I::PrecDistAggancioStr),
        key("PRECISION", "HookAng", T, "45.00", &I::PrecAngStaccoStr),
        key("PRECISION", "OptPassRay", TR, "1.00", &I::PrecOttimizzaPass),
        key("PRECISION", "HookSecond", TI, "1", &I::SecondForAggancio),
        key("PRECISION", "SecRecord", TI, "2", &I::IntervalRecord),
        key("PRECISION", "AgganciaSempre", B, "0", &I::AgganciaSempre),
        key("PRECISION", "ShowSight", B, "1", &I::MostraMirinoTrc),
        ranged("PRECISION", "DirectionManager", "0", &I::DirectionManager, 0, 1),

        key("GPS", "Sistema", N, "0", &I::GPSSistema),
        key("GPS", "Zona", N, "0", &I::GPSZona),
        key("GPS", "Fuso", N, "0", &I::GPSFuso),
        key("GPS", "Receiver", S, "UB", &I::Receiver),
        key("GPS", "UseGPNTR", B, "0", &I::UseGPNTR),
        key("GPS", "SBASType", N, "0", &I::TipoSBAS),
        key("GPS", "RTKRadioSpeed", N, "9600", &I::RadioSpeed),
        key("GPS", "RTKSendBaseCfg", B, "0", &I::SendBaseCfg),

        key("LOOK", "CombiColor", TI, "0", &I::CombineColor),
        key("LOOK", "InfoLedBar", B, "1", &I::InfoBarLed),
        ranged("LOOK", "InfoWriteDistABD", "0", &I::ScrittaDist, 0, 2),
        ranged("LOOK", "PassColor", "0", &I::StrColor, 0, 7),
        key("LOOK", "GradualColor", B, "0", &I::GradualColor),
        ranged("LOOK", "MaxSpeed", "20", &I::MaxSpeed, 5, 50),
        key("LOOK", "WriteSpeed", B, "0", &I::WriteSpeed),
        ranged("LOOK", "LimitPercArea", "0", &I::LimitPercArea, 0, 100),
        key("LOOK", "PassOverlap", B, "0", &I::PassOverlap),
        ranged("LOOK", "SetOverlap", "0", &I::SetOverlap, -1, 1),
        key("LOOK", "AutoHook", B, "1", &I::AutoHook),

        key("GENERAL", "LastPassRef", N, "1", &I::LastPassRef_ABCurvo),
        key("GENERAL", "NLines", N, "1", &I::NLines_ABCurvo),
        key("VIEW", "ContFree", B, "0", &I::FaiCont_Free),

        key("PIANTAPALI", "Passate", B, "0", &I::Passate_ABPPali),
        key("PIANTAPALI", "AbTestata", B, "0", &I::ABTestata_ABPPali),
        key("PIANTAPALI", "DistFile", R, "2.0", &I::DistFile_ABPPali),
        key("PIANTAPALI", "DistPali", R, "3.0", &I::DistPali_ABPPali),
        key("PIANTAPALI", "QuotaPali", B, "0", &I::QuotaPali_ABPPali),
        absolute("FileSx", "50", &I::FileSx_ABPPali),
        absolute("FileDx", "50", &I::FileDx_ABPPali),
        absolute("PaliAv", "50", &I::PaliAv_ABPPali),
        absolute("PaliIn", "50", &I::PaliIn_ABPPali),
        absolute("NumCampi", "1", &I::NumCampi_ABPPali),
        key("PIANTAPALI", "DistCampi", R, "5.0", &I::DistCampi_ABPPali),
        absolute("DistMax", "0", &I::DistMx_ABPPali),
        key("PIANTAPALI", "OffsetPaliDX", B, "0", &I::OffsetPaliDX_ABPPali),
        absolute("OffsetColloc", "0", &I::OffsetColloc_ABPPali),

        key("GestDirezione", "GestDirezDaGPS", B, "0", &I::GestDirezDaGPS),
        key("GestDirezione", "SecondiPrecDistanza", N, "1", &I::SecondiPrecDistanza),
        key("GestDirezione", "SecondiPrecDirezione", N, "1", &I::SecondiPrecDirezione),
        key("GestDirezione", "SecondiPrecRotazione", N, "1", &I::SecondiPrecRotazione),
        key("GestDirezione", "GradiPrecRotazione", R, "2.0", &I::GradiPrecRotazione),
    };
}

// Example with PassColor, limited to 0..7: 9 becomes 7 and -2 becomes 0. For an absolute key the
// sign goes before the clamp, so -50 is checked against the limits as 50.
std::int32_t inRange(const SettingKey& k, std::int64_t v)
{
    if (k.absolute && v < 0)
        v = -v;  // in 64 bits: the lowest 32-bit value has no 32-bit opposite
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, k.min, k.max));
}

Value readValue(const IniFile& ini, const SettingKey& k, int VKModalita)
{
    // VKModalita only changes the default; a value present in the file wins in each mode.
    const std::string_view def = VKModalita == 2 && !k.defMode2.empty() ? k.defMode2 : k.def;
    switch (k.kind) {
    case KeyKind::Bool:
        return ini.readBool(k.section, k.key, def == "1");
    case KeyKind::Int:
        return inRange(k, ini.readInt(k.section, k.key, platform::parseInt32(def).value_or(0)));
    case KeyKind::Real:
        return ini.readFloat(k.section, k.key, platform::parseReal(def).value_or(0.0));
    case KeyKind::TextInt:
        return inRange(k, LVal(ini.readString(k.section, k.key, def)));
    case KeyKind::TextReal:
        return FVal(ini.readString(k.section, k.key, def));
    case KeyKind::String:
    case KeyKind::Text:
        break;
    }
    return ini.readString(k.section, k.key, def);
}

// The visitor is compiled once for each member type, and if constexpr keeps only the store that
// fits it. Each member is written on its own, so a thread reading during a load can see new and
// old settings side by side.
void store(Impostazioni& s, const SettingField& field, const Value& v)
{
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::atomic<bool> Impostazioni::*>)
                (s.*member).store(std::get<bool>(v));
            else if constexpr (std::is_same_v<M, std::atomic<std::int32_t> Impostazioni::*>)
                (s.*member).store(std::get<std::int32_t>(v));
            else if constexpr (std::is_same_v<M, std::atomic<double> Impostazioni::*>)
                (s.*member).store(std::get<double>(v));
            else
                (s.*member).set(std::get<std::string>(v));
        },
        field);
}

// Has to follow the same kinds as readValue, so that a saved value reads back as the same type;
// both switches change together when a kind is added.
void writeValue(IniFile& ini, const SettingKey& k, const Value& v)
{
    switch (k.kind) {
    case KeyKind::Bool:
        ini.writeBool(k.section, k.key, std::get<bool>(v));
        break;
    case KeyKind::Int:
    case KeyKind::TextInt:
        ini.writeInt(k.section, k.key, std::get<std::int32_t>(v));
        break;
    case KeyKind::Real:
        ini.writeFloat(k.section, k.key, std::get<double>(v));
        break;
    case KeyKind::TextReal:
        ini.writeString(k.section, k.key, platform::formatShortest(std::get<double>(v)));
        break;
    case KeyKind::String:
    case KeyKind::Text:
        ini.writeString(k.section, k.key, std::get<std::string>(v));
        break;
    }
}

// Two fields compare equal only when both the member type and the member itself agree. The result
// points into the static table, so it stays valid after the call; it is null for a member without
// a row.
const SettingKey* findKey(const SettingField& field)
{
    for (const SettingKey& k : settingKeys())
        if (k.field == field)
            return &k;
    return nullptr;
}

// What the file will hold for a text value: trimmed, no line breaks.
std::string storedText(std::string_view value)
{
    std::size_t b = 0;
    std::size_t e = value.size();
    // The cast matters for UTF-8: bytes from 0x80 up are negative in a signed char and would be
    // trimmed as if they were blanks. Text made of blanks only ends up empty.
    while (b < e && static_cast<unsigned char>(value[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(value[e - 1]) <= ' ')
        --e;
    std::string out(value.substr(b, e - b));
    // An inner line break would split the entry over two lines of the file; CR LF becomes two
    // spaces.
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// Normalises first, then stores, then writes, so memory and file get the same value. False has two
// meanings: with no table row nothing has changed, while with no file name or a failed update the
// new value is already in force in memory.
bool writeOne(Impostazioni& s, const SettingField& field, Value v)
{
    const SettingKey* k = findKey(field);
    if (!k)
        return false;
    if (auto* n = std::get_if<std::int32_t>(&v))
        *n = inRange(*k, *n);
    if (auto* t = std::get_if<std::string>(&v))
        *t = storedText(*t);
    store(s, field, v);
    if (s.file().empty())
        return false;
    return IniFile::update(s.file(), [&](IniFile& ini) { writeValue(ini, *k, v); });
}

} // namespace

const std::vector<SettingKey>& settingKeys()
{
    // Built once on the first call, even if several threads arrive together, and const from then
    // on, so readers need no lock.
    static const std::vector<SettingKey> keys = buildKeys();
    return keys;
}

Impostazioni::Impostazioni(std::filesystem::path file) : file_(std::move(file)) {}

Impostazioni& impostazioni()
{
    static Impostazioni settings;
    return settings;
}

void Impostazioni::setHooks(SettingsHooks hooks)
{
    std::lock_guard guard(hooksMutex_);
    hooks_ = std::move(hooks);
}

SettingsHooks Impostazioni::hooks() const
{
    // Hands out a copy so that the caller runs the hooks after the mutex is released; a hook may
    // then call hooks or setHooks itself without deadlock.
    std::lock_guard guard(hooksMutex_);
    return hooks_;
}

// The match is exact and case-sensitive: MEDIUM gives 150, while medium or an empty text falls
// through to 255. More transparency means a smaller number.
int Impostazioni::alphaStrisce() const
{
    const std::string t = Transparency.get();
    if (t == "LOW")
        return 200;
    if (t == "MEDIUM")
        return 150;
    if (t == "HIGH")
        return 100;
    return 255;
}

bool Impostazioni::scrivi(std::atomic<bool> Impostazioni::*field, bool value) { return writeOne(*this, field, value); }

bool Impostazioni::scrivi(std::atomic<std::int32_t> Impostazioni::*field, std::int32_t value)
{
    return writeOne(*this, field, value);
}

bool Impostazioni::scrivi(std::atomic<double> Impostazioni::*field, double value)
{
    return writeOne(*this, field, value);
}

bool Impostazioni::scrivi(SharedValue<std::string> Impostazioni::*field, std::string_view value)
{
    return writeOne(*this, field, std::string(value));
}

std::string Impostazioni::VKUltimoLavoroUsato() const
{
    IniFile ini;
    // Read from the file each time, since the name has no member in memory; without an entry the
    // answer is Sample.
    ini.load(file_);
    return ini.readString("GENERAL", "LastWork", "Sample");
}

bool Impostazioni::VKImpostaUltimoLavoroUsato(std::string_view name)
{
    return IniFile::update(file_, [&](IniFile& ini) { ini.writeString("GENERAL", "LastWork", name); });
}

TempiLavorazione Impostazioni::LeggiTempoLavorazione() const
{
    IniFile ini;
    ini.load(file_);
    constexpr std::string_view kSez = "TempoLavorazione";
    TempiLavorazione t;
    // The whole text has to be a number from 0 up that fits 64 bits: 3600 is taken, but 36x, +5,
    // -5, an empty text and an overflow all count as 0. One damaged counter thus does not stop the
    // others from being read.
    const auto intero = [&](std::string_view k) {
        std::int64_t v = 0;
        const std::string testo = ini.readString(kSez, k, "0");
        const auto [p, ec] = std::from_chars(testo.data(), testo.data() + testo.size(), v);
        return ec == std::errc() && p == testo.data() + testo.size() && v >= 0 ? v : std::int64_t{0};
    };
    t.SecLavoro = intero("SecLavoro");
    t.SecAnno = intero("SecAnno");
    t.SecMese = intero("SecMese");
    t.SecGiorno = intero("SecGiorno");
    t.SecGenerale = intero("SecGenerale");
    t.Lavoro = ini.readString(kSez, "Lavoro", "");
    t.Anno = ini.readString(kSez, "Anno", "");
    t.Mese = ini.readString(kSez, "Mese", "");
    t.Giorno = ini.readString(kSez, "Giorno", "");
    return t;
}

bool Impostazioni::ScriviTempoLavorazione(const TempiLavorazione& t)
{
    if (file_.empty())
        return false;
    // All nine entries go into one update, so the seconds and the labels beside them are written
    // together. The counters go out as text, matching the reader, which parses them as 64-bit
    // numbers.
    return IniFile::update(file_, [&](IniFile& ini) {
        constexpr std::string_view kSez = "TempoLavorazione";
        ini.writeString(kSez, "SecLavoro", std::to_string(t.SecLavoro));
        ini.writeString(kSez, "SecAnno", std::to_string(t.SecAnno));
        ini.writeString(kSez, "SecMese", std::to_string(t.SecMese));
        ini.writeString(kSez, "SecGiorno", std::to_string(t.SecGiorno));
        ini.writeString(kSez, "SecGenerale", std::to_string(t.SecGenerale));
        ini.writeString(kSez, "Lavoro", t.Lavoro);
        ini.writeString(kSez, "Anno", t.Anno);
        ini.writeString(kSez, "Mese", t.Mese);
        ini.writeString(kSez, "Giorno", t.Giorno);
    });
}

void VKCaricaImpostazioni(Impostazioni& settings, ProgramState& state, const ContestoCaricamento& context)
{
    IniFile ini;
    if (!ini.load(settings.file()))
        ini.loadBytes({});  // unreadable: every default, as for a missing file
    for (const SettingKey& k : settingKeys())
        store(settings, k.field, readValue(ini, k, context.VKModalita));

    // The current tool must be one of the list; an index outside it would be
    // the first thing to fail.
    const std::int32_t tool = settings.ListaIndexAttrezzoCorrente;
    // With three tools the valid indexes are 0 to 2, so 3 or -1 becomes 0; with an empty list even
    // 0 counts as out of range and is written again. The new-job tool is copied after this repair,
    // so it does not take over a rejected index.
    const bool toolFixed = tool < 0 || tool > context.numeroAttrezzi - 1;
    if (toolFixed)
        settings.ListaIndexAttrezzoCorrente = 0;
    state.NAttrezzo_NewJob = settings.ListaIndexAttrezzoCorrente.load();

    const bool obsolete = ini.sectionExists("GestioneInclinazione") || ini.sectionExists("GestioneDirezione");
    // The file is rewritten only when there is something to correct. The table reads neither of
    // the two erased sections; its own keys live in GestDirezione. A failed update goes
    // unreported: memory already holds the repaired index and the next load tries again.
    if ((toolFixed || obsolete) && !settings.file().empty())
        IniFile::update(settings.file(), [&](IniFile& f) {
            if (toolFixed)
                f.writeInt("GENERAL", "LastTool", 0);
            f.eraseSection("GestioneInclinazione");
            f.eraseSection("GestioneDirezione");
        });

    // The hooks run after the last store, so they find the loaded settings in place, and an unset
    // one is skipped. VKImpostaColori needs CombineColor loaded for the same reason.
    const SettingsHooks hooks = settings.hooks();
    if (hooks.VKCalcolaPrecPtDistMin)
        hooks.VKCalcolaPrecPtDistMin();
    VKImpostaColori(settings);
    if (settings.SimulScheda && hooks.VKSimulScheda)
        hooks.VKSimulScheda();
}

// Writes six values only; for the other table members scrivi is the way into the file.
bool VKSalvaImpostazioni(const Impostazioni& settings)
{
    if (settings.file().empty())
        return false;
    double offset = settings.OffSetLarg;
    // NaN or infinity would not read back as a usable number, so 0 is written instead; the value
    // in memory stays as it is. The three decimals turn 0.5 into 0.500.
    if (!std::isfinite(offset))
        offset = 0;
    return IniFile::update(settings.file(), [&](IniFile& ini) {
        ini.writeString("GRAPHIC", "OffSetLarg", platform::formatFixed(offset, 3));
        ini.writeBool("GRAPHIC", "VistaFissa", settings.Draw_DirGraf);
        ini.writeInt("GPS", "Sistema", settings.GPSSistema);
        ini.writeInt("GPS", "Zona", settings.GPSZona);
        ini.writeInt("GPS", "Fuso", settings.GPSFuso);
        ini.writeInt("LOOK", "CombiColor", settings.CombineColor);
    });
}

Colore VKImpostaColori(Impostazioni& settings)
{
    Colore background = 0;
    const int scheme = settings.CombineColor;
    // The scheme is applied inside update, and the background comes out through the captured
    // variable, so that the window hook runs after update has returned and finds the new colours.
    settings.Colori.update([&](ColoriVista& c) { background = applicaSchemaColori(scheme, c); });
    const SettingsHooks hooks = settings.hooks();
    if (hooks.sfondoFinestra)
        hooks.sfondoFinestra(background);
    return background;
}

std::optional<std::filesystem::path> programmaDaImpostazione(std::string_view stored)
{
    const std::filesystem::path p(platform::toNativeSeparators(TRIMALL(stored)));
    // The error_code form makes a missing or unreachable path answer false instead of throwing. A
    // relative path is refused, so the result does not depend on the current directory.
    std::error_code ec;
    if (p.empty() || !p.is_absolute() || !std::filesystem::is_regular_file(p, ec))
        return std::nullopt;
    // The regular-file test above has to stay beside this one: a directory usually has its execute
    // bit set and would pass access.
    if (::access(p.c_str(), X_OK) != 0)
        return std::nullopt;
    return p;
}

} // namespace velkor
