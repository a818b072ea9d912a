/*
 * Turns the window title, the command line, the process table, the task bar's rectangle and the
 * settings file into the values a program start works with. The functions mostly stand apart and
 * hand back plain values; the one object kept here between calls is the one behind statoShell. The
 * working mode ties several together: VKAppType derives it from the edition letter, and
 * SubModalita and LeggiChiaviAvvio take it as an argument, so the letter has to be settled before
 * them. A folder or process entry that cannot be opened leads to a neutral result or is skipped,
 * not reported.
 */
#include "core/avvio.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/impostazioni.h"
#include "core/ini_file.h"
#include "core/program_state.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "platform/numbers.h"

namespace velkor {

// Built on the first call and shared by all callers. The language makes that construction
// thread-safe, but it gives no protection to later access to the fields.
StatoShell& statoShell()
{
    static StatoShell stato;
    return stato;
}

// ---------------------------------------------------------------------------
// Edition letter

int ModalVal(std::string_view lettera)
{
    if (lettera.size() != 1)
        return 0;
    // The step through unsigned char keeps bytes above 127 positive where char is signed.
    // Characters below '@' give negative values: "1" is 49 - 64 = -15, which ModalOK rejects like
    // the 0 of a wrong length.
    return static_cast<int>(static_cast<unsigned char>(lettera[0])) - 64;
}

bool ModalOK(std::string_view lettera)
{
    const int m = ModalVal(lettera);
    return (m >= 1 && m <= 4) || (m >= 6 && m <= 8);
}

std::optional<TipoApplicazione> VKAppType(std::string_view titolo, const std::filesystem::path& fileIni,
                                          const ChiediLettera& chiedi)
{
    TipoApplicazione t;
    t.VKSoftware = Token(titolo, 1, " ");
    std::string candidata = Token(titolo, 2, " ");
    while (!ModalOK(candidata)) {
        // With no way to ask, an invalid title letter ends here, before the settings file is read
        // or written.
        if (!chiedi)
            return std::nullopt;
        // The file is read afresh on each round because the previous answer was stored in it.
        IniFile ini;
        // A file that cannot be loaded counts as empty, so the proposal falls back to "A".
        if (!ini.load(fileIni))
            ini.loadBytes({});
        const std::string proposta = ini.readString("GENERAL", "Lettera", "A");
        const std::optional<std::string> risposta = chiedi(t.VKSoftware, "Insert Lecter:", proposta);
        if (!risposta)
            return std::nullopt;
        candidata = Upper(*risposta);
        // The answer is stored before it is tested. Typing "e" stores "E", ModalVal gives 5,
        // ModalOK refuses it, and the next question proposes "E".
        IniFile::update(fileIni, [&](IniFile& f) { f.writeString("GENERAL", "Lettera", candidata); });
    }
    // The loop ends only when ModalOK holds, which requires exactly one character, so index 0
    // exists.
    t.VKLettera = candidata[0];
    t.VKModalita = ModalVal(std::string_view(&t.VKLettera, 1));
    return t;
}

int SubModalita(int VKModalita, bool Pro)
{
    return VKModalita == 7 && Pro ? 17 : 0;
}

std::string FormattaTitoloFinP(std::string_view software, char lettera, std::string_view versione,
                               std::string_view build)
{
    std::string t(software);
    t += ' ';
    // A zero letter is left out but both blanks around it stay: "Orvalenzia  10.00 (209)".
    if (lettera != 0)
        t += lettera;
    t += ' ';
    t += versione;
    t += " (";
    t += build;
    t += ')';
    return t;
}

// ---------------------------------------------------------------------------
// Switches

namespace {

// Intero demands the whole argument, PrimaParte ignores what follows the first "_": "/SIMBASE_X"
// sets SimBase, while "/USVGA_X" sets nothing.
enum class Confronto { Intero, PrimaParte };

// A row ties a switch to the flag it sets through a member pointer, so LeggiSwitch needs no branch
// per switch. The name must be upper-case, because arguments are upper-cased before the
// comparison.
struct Switch {
    std::string_view nome;
    Confronto confronto;
    bool SwitchAvvio::*campo;
};

// Keep the count equal to the number of rows. A missing row would be filled with an empty name and
// a null member pointer, and an empty argument would match it.
constexpr std::array<Switch, 13> kSwitch{{
    {"/NOTRANSP", Confronto::Intero, &SwitchAvvio::NoTransp},
    {"/JUMPUNBLOCK", Confronto::Intero, &SwitchAvvio::DebugModeSaltaSblocchi},
    {"/USVGA", Confronto::Intero, &SwitchAvvio::VideoMode},
    {"/VIEWINFOMODE", Confronto::Intero, &SwitchAvvio::VKViewInfoMode},
    {"/EXTENDEDMODE", Confronto::Intero, &SwitchAvvio::VKExtendedMode},
    {"/TRANSLATE", Confronto::Intero, &SwitchAvvio::DebugTranslate},
    {"/IGNOREACCEPT", Confronto::Intero, &SwitchAvvio::DebugModeIgnoreAccept},
    {"/IGNOREAGG", Confronto::Intero, &SwitchAvvio::DebugModeIgnoreAgg},
    {"/DEBUGMODE", Confronto::PrimaParte, &SwitchAvvio::DebugMode},
    {"/SIMBASE", Confronto::PrimaParte, &SwitchAvvio::SimBase},
    {"/SIMSINGANT", Confronto::PrimaParte, &SwitchAvvio::SimSingolaAnt},
    {"/SIMSECANT", Confronto::PrimaParte, &SwitchAvvio::SimSecondAnt},
    {"/SIMTERZANT", Confronto::PrimaParte, &SwitchAvvio::SimTerzAnt},
}};

} // namespace

SwitchAvvio LeggiSwitch(std::span<const std::string> argomenti)
{
    SwitchAvvio s;
    for (const std::string& a : argomenti) {
        const std::string arg = Upper(a);
        const std::string prima = Token(arg, 1, "_");
        for (const Switch& sw : kSwitch) {
            const bool colpito = sw.confronto == Confronto::Intero ? arg == sw.nome : prima == sw.nome;
            if (colpito)
                s.*sw.campo = true;
        }
        // /DEBUGMODE_FAST: the part after the "_" keeps the log in memory.
        if (prima == "/DEBUGMODE" && Token(arg, 2, "_") == "FAST")
            s.NoDebugLogSaveDirect = true;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Single instance

namespace {

// An empty file gives an empty string, not nullopt: only a failed open or a read error counts as
// unreadable.
std::optional<std::string> primaRiga(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string line;
    std::getline(in, line);
    if (in.bad())
        return std::nullopt;
    return line;
}

// The state letter of /proc/<pid>/stat ("R", "S", "Z" ...): it follows the
// name in brackets, and the name itself may hold brackets or blanks.
char statoProcesso(const std::filesystem::path& dir)
{
    const auto stat = primaRiga(dir / "stat");
    if (!stat)
        return 0;
    // The last ')' closes the name, since the fields after it hold no brackets. In "123 (a) b) S
    // 1" it is at index 9, and index 9 + 2 = 11 holds the state 'S'.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size())
        return 0;
    return (*stat)[close + 2];
}

} // namespace

// `id` is written as soon as one process matches, even though the result is then false; with no
// match it keeps the caller's value. `nome` must be upper-case, and since Linux cuts comm to 15
// characters, a longer `nome` would not match.
bool FindProcess(std::string_view nome, int& id, const std::filesystem::path& proc)
{
    std::vector<int> trovati;
    std::error_code ec;
    std::filesystem::directory_iterator it(proc, ec);
    if (ec)
        return false;
    for (const std::filesystem::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        // Only directories named entirely with digits are processes; /proc also holds entries such
        // as "self" and "meminfo".
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const auto pid = platform::parseInt32(name);
        if (!pid)
            continue;
        const auto comm = primaRiga(e.path() / "comm");
        if (!comm)
            continue;  // the process ended meanwhile
        if (statoProcesso(e.path()) == 'Z')
            continue;
        const std::string upper = Upper(*comm);
        if (upper.size() >= nome.size() && std::string_view(upper).substr(0, nome.size()) == nome)
            trovati.push_back(*pid);
    }
    // Directory order is not guaranteed to be numeric, so sorting is what makes `id` the highest
    // matching number.
    std::sort(trovati.begin(), trovati.end());
    if (!trovati.empty())
        id = trovati.back();
    return trovati.size() > 1;
}

// ---------------------------------------------------------------------------
// Jobs

int ContaLavori(const std::filesystem::path& DirLavori)
{
    int n = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(DirLavori, ec);
    if (ec)
        return 0;
    for (const std::filesystem::directory_entry& e : it) {
        std::error_code fe;
        // A failed status query gives false, so that entry is skipped. Sub-folders are not
        // searched.
        if (!e.is_regular_file(fe))
            continue;
        // The extension includes its dot, and a file named just ".vkw" has none, so it is not
        // counted.
        const std::string ext = e.path().extension().string();
        if (Upper(ext) == ".VKW")
            ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Placement

int GetTaskBarPos(const std::optional<TRect>& barra, int W, int H, int& dim)
{
    dim = 0;
    if (!barra)
        return 4;
    const TRect& r = *barra;
    const int halfW = W / 2;
    const int halfH = H / 2;
    // The order of the tests matters, as each relies on the earlier ones having failed. On 1920 x
    // 1080 a bottom bar from 1040 to 1080 gives 1040 > 540 and thickness 40. A full-height left
    // bar 60 wide passes the top test's first half but fails 1080 <= 960, and so reaches the left
    // test.
    if (r.Top > halfH && r.Right >= W) {
        dim = r.Bottom - r.Top;
        return 1;
    }
    if (r.Top < halfH && r.Bottom <= halfW) {
        dim = r.Bottom - r.Top;
        return 0;
    }
    if (r.Left < halfW && r.Top <= 0) {
        dim = r.Right - r.Left;
        return 2;
    }
    if (r.Left >= halfW) {
        dim = r.Right - r.Left;
        return 3;
    }
    return 4;
}

// The four values are edges, not a width and height: a top bar of 40 on 1920 x 1080 gives {0, 40,
// 1920, 1080}. Position 4, or an unknown one, gives the whole screen.
TRect PosizioneAccantoBarra(int pos, int dim, int W, int H)
{
    switch (pos) {
    case 1:
        return {0, 0, W, H - dim};
    case 0:
        return {0, dim, W, H};
    case 2:
        return {dim, 0, W, H};
    case 3:
        return {0, 0, W - dim, H};
    default:
        return {0, 0, W, H};
    }
}

// ---------------------------------------------------------------------------
// Folders

std::filesystem::path CartellaProgramma(std::string_view sovrascrittura, const std::filesystem::path& eseguibile)
{
    // Normalising only tidies "." and ".." in the text; the disk is not consulted, so the folder
    // need not exist yet.
    if (!sovrascrittura.empty())
        return std::filesystem::path(sovrascrittura).lexically_normal();
    return eseguibile.parent_path();
}

std::filesystem::path PercorsoEseguibile(std::string_view argv0)
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty())
        return self;
    // A relative argv0 is completed with the current directory, so the fallback depends on that
    // directory at the time of the call.
    return std::filesystem::absolute(std::filesystem::path(argv0), ec);
}

void CreaCartelle(const ProgramState& state)
{
    for (const std::filesystem::path* p : {&state.DirLavori, &state.DirLavBuffer, &state.DirLavKML,
                                           &state.DirLavDemo, &state.DirDrv, &state.DirDXF, &state.DirPictures,
                                           &state.DirSupport, &state.DirTmp}) {
        // A folder left unset in `state` is passed over.
        if (p->empty())
            continue;
        std::error_code ec;
        // Missing parents are created too, and an existing folder is no error.
        std::filesystem::create_directories(*p, ec);
    }
}

namespace {

std::int32_t nelRange(const SettingKey& k, std::int64_t v)
{
    // The sign is dropped before clamping: with limits 0 to 10, -5 becomes 5 instead of 0. Working
    // in 64 bits lets the lowest 32-bit value be negated, and clamping precedes the narrowing
    // cast. The key's min must not exceed its max.
    if (k.absolute && v < 0)
        v = -v;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, k.min, k.max));
}

// One key of the settings table, read with the table's rules.
void leggiChiave(const IniFile& ini, Impostazioni& s, const SettingKey& k, int VKModalita)
{
    // Mode 2 may have its own default; a key without one uses the common default.
    const std::string_view def = VKModalita == 2 && !k.defMode2.empty() ? k.defMode2 : k.def;
    // The type of the member pointer held in the key selects how the value is read and stored. A
    // type not named in the branches falls to the last one, which reads text and needs a set() on
    // the field.
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::atomic<bool> Impostazioni::*>) {
                (s.*member).store(ini.readBool(k.section, k.key, def == "1"));
            } else if constexpr (std::is_same_v<M, std::atomic<std::int32_t> Impostazioni::*>) {
                std::int64_t v = 0;
                // TextInt keys are fetched as text and converted by LVal; other kinds use the
                // integer reader, with 0 when the table's default does not parse.
                if (k.kind == KeyKind::TextInt)
                    v = LVal(ini.readString(k.section, k.key, def));
                else
                    v = ini.readInt(k.section, k.key, platform::parseInt32(def).value_or(0));
                (s.*member).store(nelRange(k, v));
            } else if constexpr (std::is_same_v<M, std::atomic<double> Impostazioni::*>) {
                if (k.kind == KeyKind::TextReal)
                    (s.*member).store(FVal(ini.readString(k.section, k.key, def)));
                else
                    (s.*member).store(ini.readFloat(k.section, k.key, platform::parseReal(def).value_or(0.0)));
            } else {
                (s.*member).set(ini.readString(k.section, k.key, def));
            }
        },
        k.field);
}

} // namespace

void LeggiChiaviAvvio(const IniFile& ini, Impostazioni& settings, bool primi, int VKModalita)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kPrimi{{
        {"GENERAL", "Language"},
        {"GENERAL", "Pro"},
    }};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kAspetto{{
        {"GENERAL", "WinRar"},
        {"LOOK", "PassColor"},
        {"LOOK", "GradualColor"},
        {"LOOK", "MaxSpeed"},
        {"LOOK", "WriteSpeed"},
        {"LOOK", "LimitPercArea"},
        {"LOOK", "PassOverlap"},
        {"LOOK", "SetOverlap"},
        {"LOOK", "AutoHook"},
    }};
    // The two lists have different array types, so both are turned into spans to fit one
    // conditional. The arrays are static, so the spans stay valid.
    const std::span<const std::pair<std::string_view, std::string_view>> chiavi =
        primi ? std::span<const std::pair<std::string_view, std::string_view>>(kPrimi)
              : std::span<const std::pair<std::string_view, std::string_view>>(kAspetto);
    // Names are compared without regard to case and the first match in the table wins. A listed
    // key absent from the table is silently skipped, so renaming one there must be repeated in
    // these lists.
    for (const auto& [sezione, chiave] : chiavi)
        for (const SettingKey& k : settingKeys())
            if (Upper(k.section) == Upper(sezione) && Upper(k.key) == Upper(chiave)) {
                leggiChiave(ini, settings, k, VKModalita);
                break;
            }
}

// ---------------------------------------------------------------------------
// Texts

void Trad_LoadCADMain(Traduzioni& t)
{
    // The codes are lookup keys and do not show how many values a text takes:
    // "MsgNoDataDetected3%s" has one %s, its text two.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTesti{{
        {"StrZoomOutOfLimits", "Zoom is out of limits"},
        {"StrPause", "Pause"},
        {"StrFound%sJobs:DeleteOldJobs", "Found %s jobs: Delete old jobs"},
        {"MsgNoDataDetected3%s", "No %s data detected on port %s"},
        {"MsgBthRicercaDispositivoBluetooth", "Bluetooth device research..."},
        {"MsgBthBluetoothNonConnesso", "Bluetooth not connected."},
        {"MsgBthDispositivoBluetoothNonRilevato", "Bluetooth device not detected."},
        {"MsgBthConnessioneDispositivo%s", "Device connection %s..."},
        {"MsgBthErroreConnessioneDispositivo%s", "Connection error to device %s."},
        {"StrNoFixedPrecision", "Warning! GPS Precision not fixed!"},
        {"StrSoftwareUpdate", "SOFTWARE UPDATE"},
        {"StrItWillTakeFewTime", "It will take few time"},
        {"StrAccept", "ACCEPT"},
        {"StrContinueWithoutUpdate", "CONTINUE WITHOUT UPDATE"},
    }};
    for (const auto& [codice, testo] : kTesti)
        t.Trad_AddVoice(codice, testo);
}

} // namespace velkor
