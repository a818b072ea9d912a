/*
 * Builds the window caption, derives the terminal identifier, starts an on-screen keyboard and
 * puts the two closing questions on the button bar; the four parts work independently.
 * IdentificativoTerminale reads the file and leaves the derivation to IdentificativoDaMachineId.
 * MostraTastiera lets ScegliTastiera choose a program and starts it through the caller's function.
 * Both questions go through domandaSiNo, which takes its texts from TestoOppure. Identifier
 * failures come back as an empty text, keyboard failures as nullopt or false.
 */
#include "core/titolo_tastiera.h"

#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "core/bottoni.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "platform/file_system.h"

namespace velkor {

std::string ComponiTitolo(std::string_view TitoloFinP, bool VKExtendedMode, std::string_view idTerminale,
                          const std::optional<DatiTitoloLavoro>& lavoro)
{
    std::string t(TitoloFinP);
    if (VKExtendedMode)
        t += " (Extended Mode)";
    // Written even when idTerminale is empty, unlike the separators of the job fields below: the
    // title "VK" alone becomes "VK - ".
    t += " - ";
    t += idTerminale;
    if (lavoro)
        for (const std::string* s : {&lavoro->TipoLav, &lavoro->Macchina, &lavoro->Attrezzatura, &lavoro->TipoMat})
            if (!s->empty()) {
                t += " - ";
                t += *s;
            }
    return t;
}

// ---------------------------------------------------------------------------
// Terminal identifier

namespace {

// This program's own key for the machine identifier (any fixed 16 bytes
// serve; changing them changes every terminal's identifier).
constexpr std::array<unsigned char, 16> kChiaveProgramma{0x5e, 0x21, 0x9b, 0x07, 0xc4, 0x3a, 0x48, 0x91,
                                                         0xa6, 0x0f, 0x72, 0xd8, 0x13, 0xbe, 0x65, 0x2c};

// Gives 0 to 15 for a hex digit of either case and -1 for another character, which makes the
// caller return an empty identifier.
int cifraHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string IdentificativoDaMachineId(std::string_view testo)
{
    // Without the trim, a line end after the 32 digits would fail the length test.
    const std::string id = TRIMALL(testo);
    if (id.size() != 32)
        return {};
    std::array<unsigned char, 16> macchina{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int hi = cifraHex(id[2 * i]);
        const int lo = cifraHex(id[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        macchina[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure and repeated calls do no harm.
    if (sodium_init() < 0)
        return {};
    // HMAC-SHA256 keyed with the machine identifier over this program's key,
    // as systemd derives application-specific identifiers.
    crypto_auth_hmacsha256_state st;
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_init(&st, macchina.data(), macchina.size());
    crypto_auth_hmacsha256_update(&st, kChiaveProgramma.data(), kChiaveProgramma.size());
    crypto_auth_hmacsha256_final(&st, mac.data());
    // A plain memset on an array that is not read again could be optimised away; sodium_memzero is
    // not.
    sodium_memzero(macchina.data(), macchina.size());
    // A version-4 identifier of the first 16 bytes.
    mac[6] = static_cast<unsigned char>((mac[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to 10, the variant mark: FF becomes BF and 00
    // becomes 80.
    mac[8] = static_cast<unsigned char>((mac[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    // The hash has 32 bytes; the first 16, with the two adjusted ones among them, give the 32
    // digits.
    for (std::size_t i = 0; i < 16; ++i) {
        out += kHex[mac[i] >> 4];
        out += kHex[mac[i] & 0x0F];
    }
    return out;
}

std::string IdentificativoTerminale(const std::filesystem::path& machineId)
{
    const auto bytes = platform::readFileBytes(machineId);
    if (!bytes)
        return {};
    return IdentificativoDaMachineId(*bytes);
}

// ---------------------------------------------------------------------------
// On-screen keyboard

const std::vector<std::filesystem::path>& TastiereNote()
{
    static const std::vector<std::filesystem::path> tastiere{
        "C:\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe",
        "C:\\Windows\\System32\\osk.exe",
        "/usr/bin/onboard",
    };
    return tastiere;
}

std::optional<ProgrammaTastiera> ScegliTastiera(std::string_view KeyBoard,
                                                const std::function<bool(const std::filesystem::path&)>& eseguibile)
{
    // Calling an empty std::function would throw, so a missing test means no keyboard.
    if (!eseguibile)
        return std::nullopt;
    const std::string impostata = platform::toNativeSeparators(TRIMALL(KeyBoard));
    // A configured path that fails the test is no error: the search goes on with the known
    // keyboards. An empty setting is not tested at all.
    if (!impostata.empty() && eseguibile(impostata))
        return ProgrammaTastiera{impostata, {}};
    for (const std::filesystem::path& p : TastiereNote())
        if (eseguibile(p))
            return ProgrammaTastiera{p, {}};
    return std::nullopt;
}

bool ProgrammaEseguibile(const std::filesystem::path& p)
{
    std::error_code ec;
    // Relative paths are refused, so the answer does not depend on the current directory. The
    // regular-file test is needed as well, because access with X_OK also succeeds on a directory
    // that may be searched.
    if (p.empty() || !p.is_absolute() || !std::filesystem::is_regular_file(p, ec))
        return false;
    return ::access(p.c_str(), X_OK) == 0;
}

bool MostraTastiera(std::string_view KeyBoard,
                    const std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)>& avvia,
                    const std::function<bool(const std::filesystem::path&)>& eseguibile)
{
    const auto scelta = ScegliTastiera(KeyBoard, eseguibile);
    if (!scelta || !avvia)
        return false;
    // Whatever `avvia` throws counts as a keyboard that did not start, so the caller has only the
    // bool to look at.
    try {
        return avvia(scelta->Programma, scelta->Argomenti);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Close questions

std::string TestoOppure(std::string_view codice, std::string_view inglese)
{
    std::string t = Trad_Fai(codice);
    return t.empty() ? std::string(inglese) : t;
}

namespace {

// Colours carry red in the lowest byte: 255 is 0x0000FF and 65280 is 0x00FF00, so a value written
// as 0xRRGGBB would swap red and blue.
constexpr std::uint32_t kRosso = 255;
constexpr std::uint32_t kVerde = 65280;
constexpr std::uint32_t kNero = 0;

// Shared layout of both questions. The bar is cleared before the question and its buttons are set;
// the caller supplies the id, the title's code with its English fallback, and the yes code ahead
// of the no code.
void domandaSiNo(TVkMainButtons& bar, std::string_view id, std::string_view titolo, std::string_view titoloInglese,
                 std::int32_t codiceSi, std::int32_t codiceNo)
{
    bar.Clear();
    bar.SetDomanda(id, TestoOppure(titolo, titoloInglese));
    bar.Add(TestoOppure("StrYes", "Yes"), -1, 50, codiceSi, kBtnNormale, kRosso, kNero);
    bar.Add(TestoOppure("StrNo", "No"), -1, 50, codiceNo, kBtnNormale, kVerde, kNero);
}

} // namespace

void CloseApp_Ask(TVkMainButtons& bar)
{
    domandaSiNo(bar, "CLOSEAPPLICATION_ASK", "StrCloseApplication?", "Close application?", 400, 401);
}

void CloseWork_Ask(TVkMainButtons& bar)
{
    domandaSiNo(bar, "CLOSEWORK_ASK", "StrCloseWork?", "Close Work?", 402, 403);
}

} // namespace velkor
