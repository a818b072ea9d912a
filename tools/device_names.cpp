/*
 * Builds the lists of device names a tool's slots may hold and matches names against them whatever
 * language they were written in. The English spelling of a fixed name is its neutral form, used
 * for the lists and for what gets written back into a slot. Matching first compares trimmed
 * upper-case keys; only when that fails does a Canonizzatore map both sides to neutral names,
 * through the spellings learnt from the translation file and then those of the current language.
 * RegistraNomiDispositiviTradotti fills that learnt register, which is shared between threads
 * behind a mutex. Until it has run, only the neutral and current-language spellings are
 * recognised.
 */
#include "tools/device_names.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "core/attrezzo.h"
#include "core/lingue.h"
#include "core/stringhe.h"
#include "core/traduzioni.h"
#include "core/translation_file.h"

namespace velkor {
namespace {

// One piece of a fixed name: a text code with its English text, or (code
// empty) a literal.
struct Pezzo {
    // Both views must point to text that lives as long as the program, such as the string literals
    // used here, because pieces are copied without copying the characters.
    std::string_view codice;
    std::string_view testo;
};

// The pieces are joined with nothing between them, so every blank has to be written as part of a
// literal.
struct NomeFisso {
    std::vector<Pezzo> pezzi;
};

constexpr Pezzo lit(std::string_view t) { return Pezzo{{}, t}; }

// The English texts below are part of the neutral names that are compared and stored in slots.
// Changing one changes which stored names are still recognised.
constexpr Pezzo kAutoGuide{"StrAutoGuide", "Automatic pilot"};
constexpr Pezzo kInclinometer{"StrInclinometer", "Inclinometer"};
constexpr Pezzo kSectionsBox{"StrSectionsBox", "Sections Box"};
constexpr Pezzo kFlowmeter{"StrFlowmeter", "Flowmeter"};
constexpr Pezzo kPressure{"StrPressure", "Pressure"};
constexpr Pezzo kSections{"StrSections", "Sections"};
constexpr Pezzo kNozzle{"StrNozzle", "Nozzle"};
constexpr Pezzo kPointsMarker{"StrPointsMarker", "Points Marker"};

// Complete names with no translated word, so they are matched by key alone and are not among those
// given to the Canonizzatore.
constexpr std::array<std::string_view, 3> kBoxTrattore = {
    "Box Trattore 4.0 (298)", "Box Trattore 4.0 (280)", "Box Trattore 4.0 (278)"};

const NomeFisso& guidaAutomatica()
{
    // A local static is built on first use and only once even when several threads arrive
    // together. The same holds for the other tables below, and it keeps the references and
    // pointers to them valid.
    static const NomeFisso n{{kAutoGuide}};
    return n;
}

const std::vector<NomeFisso>& inclinometri()
{
    static const std::vector<NomeFisso> n = {
        {{kInclinometer, lit(" VG50")}},       {{kInclinometer, lit(" RS485")}},
        {{kInclinometer, lit(" 2020 B USB")}}, {{kInclinometer, lit(" 2020 A USB")}},
        {{kInclinometer, lit(" 2019 A USB")}},
    };
    return n;
}

// In the order of the controller kinds of the section controller link.
const std::vector<NomeFisso>& controlloriSezioni()
{
    // The first entry composes to "Sections Box Flowmeter Pressure".
    static const std::vector<NomeFisso> n = {
        {{kSectionsBox, lit(" "), kFlowmeter, lit(" "), kPressure}},
        {{lit("Ombrivo - Sprayer 2 - "), kSections, lit(" Ethernet")}},
        {{lit("Ombrivo - Sprayer 3 - "), kSections}},
        {{lit("Ombrivo - Sprayer 4 - "), kNozzle}},
        {{kSectionsBox, lit(" Ethernet")}},
        {{kPointsMarker}},
        {{lit("8 Input Box Ethernet")}},
        {{lit("GeoSystem 260")}},
        {{lit("Agromehanika")}},
        {{lit("Hydra")}},
    };
    return n;
}

using Traduttore = std::function<std::string(const Pezzo&)>;

// The translator is called only for pieces that have a code, so it never has to deal with
// literals.
std::string componi(const NomeFisso& nome, const Traduttore& traduci)
{
    std::string out;
    for (const Pezzo& p : nome.pezzi)
        out += p.codice.empty() ? std::string(p.testo) : traduci(p);
    return out;
}

std::string inglese(const Pezzo& p) { return std::string(p.testo); }

// The current language, as Trad_Fai shows it; a code nobody registered yet
// shows its English text.
std::string correnteOInglese(const Pezzo& p)
{
    std::string t = Trad_Fai(p.codice);
    // A translation of blanks counts as missing too, otherwise a device would be shown with part
    // of its name gone.
    if (TRIMALL(t).empty())
        return std::string(p.testo);
    return t;
}

// Every fixed name that holds a translated word.
std::vector<const NomeFisso*> nomiTradotti()
{
    std::vector<const NomeFisso*> out;
    out.push_back(&guidaAutomatica());
    for (const NomeFisso& n : inclinometri())
        out.push_back(&n);
    for (const NomeFisso& n : controlloriSezioni())
        out.push_back(&n);
    return out;
}

// The form in which all names are compared: outer blanks removed and upper case. A blank name
// gives an empty key.
std::string chiave(std::string_view nome) { return Upper(TRIMALL(nome)); }

struct NomeNeutro {
    std::string chiave;
    std::string nome;
};

const std::vector<NomeNeutro>& nomiNeutri()
{
    static const std::vector<NomeNeutro> n = [] {
        std::vector<NomeNeutro> out;
        for (const NomeFisso* f : nomiTradotti()) {
            std::string nome = componi(*f, inglese);
            // The key is computed before the name is moved away, which is sound because a braced
            // list is evaluated from left to right.
            out.push_back({chiave(nome), std::move(nome)});
        }
        return out;
    }();
    return n;
}

// Spellings learnt from the translation file: key -> neutral name.
struct Registro {
    // Held shared for lookups and exclusively while a new map is swapped in.
    std::shared_mutex mutex;
    // The key is the translated spelling as chiave gives it, the value the neutral name in its
    // normal case.
    std::unordered_map<std::string, std::string> nomi;
};

Registro& registro()
{
    static Registro r;
    return r;
}

// Turns any known spelling of a fixed name into its neutral form. The
// current language's spellings are worked out once per use, so a change of
// language is seen at once.
class Canonizzatore {
public:
    Canonizzatore()
    {
        const std::vector<const NomeFisso*> fissi = nomiTradotti();
        const std::vector<NomeNeutro>& neutri = nomiNeutri();
        // When two names have the same spelling in the current language, the earlier one in the
        // list keeps it.
        for (std::size_t i = 0; i < fissi.size() && i < neutri.size(); ++i)
            corrente_.emplace(chiave(componi(*fissi[i], correnteOInglese)), neutri[i].nome);
    }

    // Returns the neutral name, or the name as it was given when it is blank or unknown. A caller
    // can't tell from the result whether the name was recognised.
    std::string operator()(std::string_view nome) const
    {
        const std::string k = chiave(nome);
        if (k.empty())
            return std::string(nome);
        // Neutral names go first, so a translation that happens to equal another device's English
        // name can't turn that device into a different one.
        for (const NomeNeutro& n : nomiNeutri())
            if (n.chiave == k)
                return std::string(nome);  // already neutral
        {
            Registro& r = registro();
            std::shared_lock lock(r.mutex);
            const auto it = r.nomi.find(k);
            // The string is copied while the lock is held. After its release a reload may swap the
            // map out and free it.
            if (it != r.nomi.end())
                return it->second;
        }
        // Covers spellings the register does not have, for instance before a translation file has
        // been registered.
        const auto it = corrente_.find(k);
        if (it != corrente_.end())
            return it->second;
        return std::string(nome);
    }

private:
    std::unordered_map<std::string, std::string> corrente_;
};

// Trimmed first, so a stray blank after the number does not make two
// devices of one.
std::string senzaUnoFinale(std::string_view s)
{
    std::string t = TRIMALL(s);
    if (!t.empty() && t.back() == '1')
        t.pop_back();
    return t;
}

// Equal when the names differ at most by case, outer blanks and one final "1". Two blank names are
// equal too.
bool stessoDispositivo(std::string_view a, std::string_view b)
{
    return chiave(senzaUnoFinale(a)) == chiave(senzaUnoFinale(b));
}

void aggiungi(std::vector<std::string>& out, const std::vector<std::string>& nomi)
{
    out.insert(out.end(), nomi.begin(), nomi.end());
}

// The current language's spellings are worked out only when a name is not
// found as written, which is the rare case.
class CanonizzatorePigro {
public:
    const Canonizzatore& operator*()
    {
        if (!c_)
            c_.emplace();
        return *c_;
    }

private:
    std::optional<Canonizzatore> c_;
};

// The first pass compares the names as written and needs no translations. Unlike confronta, a
// final "1" makes a difference here.
bool inLista(CanonizzatorePigro& canonico, std::string_view Nome, std::span<const std::string> Lista)
{
    if (Lista.empty())
        return false;
    const std::string k = chiave(Nome);
    for (const std::string& e : Lista)
        if (chiave(e) == k)
            return true;
    // No entry as written: compare the neutral forms (a name written in
    // another language).
    const Canonizzatore& c = *canonico;
    const std::string kn = chiave(c(Nome));
    for (const std::string& e : Lista)
        if (chiave(c(e)) == kn)
            return true;
    return false;
}

// Besides answering, this may rewrite Slot to the neutral spelling. A slot that differs from the
// name only by case or outer blanks is left as it is.
bool confronta(CanonizzatorePigro& canonico, std::string_view Nome, std::string& Slot)
{
    if (stessoDispositivo(Nome, Slot)) {
        // The two differ by a final "1". With Nome "Automatic pilot" and Slot "Automatic pilot1"
        // the slot becomes "Automatic pilot".
        if (chiave(Nome) != chiave(Slot))
            Slot = (*canonico)(Nome);
        return true;
    }
    // An empty slot can't match in another language either, so the translations are not worked out
    // for it.
    if (chiave(Slot).empty())
        return false;
    // A name or a slot written in another language: compare the neutral
    // forms, and store the neutral one.
    const Canonizzatore& c = *canonico;
    const std::string nome = c(Nome);
    const std::string slot = c(Slot);
    if (!stessoDispositivo(nome, slot))
        return false;
    // Compared with the slot as stored, not with its neutral form, since the stored text is what
    // may need changing. "Pilota automatico" is replaced by "Automatic pilot".
    if (chiave(nome) != chiave(Slot))
        Slot = nome;
    return true;
}

} // namespace

std::vector<std::string> NomiBoxTrattore() { return {kBoxTrattore.begin(), kBoxTrattore.end()}; }

// Always the neutral name, whatever the current language; NomeDispositivoVisibile gives the one to
// show.
std::string NomeGuidaAutomatica() { return componi(guidaAutomatica(), inglese); }

std::vector<std::string> NomiInclinometri()
{
    std::vector<std::string> out;
    for (const NomeFisso& n : inclinometri())
        out.push_back(componi(n, inglese));
    return out;
}

std::vector<std::string> NomiControlloriSezioni()
{
    std::vector<std::string> out;
    for (const NomeFisso& n : controlloriSezioni())
        out.push_back(componi(n, inglese));
    return out;
}

// Names come out in the order of the categories asked for, and a category not handled here adds
// nothing.
std::vector<std::string> OttieniDispMacchine(const ContestoEdizione& ctx,
                                             std::span<const std::string_view> Categorie)
{
    std::vector<std::string> out;
    // Mode 8 has no tractor, so no tractor device.
    if (ctx.Modalita == 8)
        return out;
    for (std::string_view cat : Categorie) {
        if (cat == kCatIndustria40)
            aggiungi(out, NomiBoxTrattore());
        else if (cat == kCatGuidaAuto)
            out.push_back(NomeGuidaAutomatica());
    }
    return out;
}

std::vector<std::string> OttieniDispMacchine(const ContestoEdizione& ctx,
                                             std::initializer_list<std::string_view> Categorie)
{
    // The span points into the caller's braced list, which lives until the call is over.
    return OttieniDispMacchine(ctx, std::span<const std::string_view>(Categorie.begin(), Categorie.size()));
}

// Catalogue categories are answered from the entry of the given equipment, while the inclinometer
// and section categories use the fixed names and need no entry.
std::vector<std::string> OttieniDispAttrezzature(const ContestoEdizione& ctx, std::string_view Attrezzatura,
                                                 std::span<const std::string_view> Categorie,
                                                 const std::vector<RAttrezzaturaUsata>& catalogo)
{
    // kCatIndustria40 is looked up in the catalogue here, whereas on the tractor side it gives the
    // fixed box names.
    static constexpr std::array<std::string_view, 5> kCatalogo = {
        kCatPiantaPali, kCatDispositivi1, kCatDispositivi2, kCatDispositiviPP, kCatIndustria40};

    const RAttrezzaturaUsata* attrezzatura = nullptr;
    const std::string nomeAttrezzatura = Upper(Attrezzatura);
    // The first entry whose name matches without regard to case is used.
    for (const RAttrezzaturaUsata& a : catalogo)
        if (Upper(a.Nome) == nomeAttrezzatura) {
            attrezzatura = &a;
            break;
        }
    const std::string lettera(1, ctx.Lettera);

    std::vector<std::string> out;
    for (std::string_view cat : Categorie) {
        if (std::find(kCatalogo.begin(), kCatalogo.end(), cat) != kCatalogo.end()) {
            // Unknown equipment only leaves out the catalogue categories; the remaining ones are
            // still answered.
            if (!attrezzatura)
                continue;
            for (const RDispositivoUsato& d : attrezzatura->ListaDispositiviUsati) {
                if (d.Nota != cat)
                    continue;
                // A device without letters is offered for every letter, otherwise the context's
                // letter must be among its own.
                if (d.Lettere.empty() || std::find(d.Lettere.begin(), d.Lettere.end(), lettera) != d.Lettere.end())
                    out.push_back(d.Nome);
            }
        } else if (cat == kCatInclinometro) {
            aggiungi(out, NomiInclinometri());
        } else if (cat == kCatSezioni) {
            // The pile drivers carry a section controller only on the pile
            // rows' passes.
            const bool pianta = ctx.Modalita == 6 || ctx.Modalita == 8;
            // In modes 6 and 8 at least one pass is required: mode 6 with PiantaPaliPassate at 0
            // gets no section controllers, while other modes get them regardless.
            if (!pianta || ctx.PiantaPaliPassate >= 1)
                aggiungi(out, NomiControlloriSezioni());
        }
    }
    return out;
}

std::vector<std::string> OttieniDispAttrezzature(const ContestoEdizione& ctx, std::string_view Attrezzatura,
                                                 std::initializer_list<std::string_view> Categorie)
{
    return OttieniDispAttrezzature(ctx, Attrezzatura,
                                   std::span<const std::string_view>(Categorie.begin(), Categorie.size()));
}

bool NomeDispositivoInLista(std::string_view Nome, std::span<const std::string> Lista)
{
    CanonizzatorePigro canonico;
    return inLista(canonico, Nome, Lista);
}

// Gives the first of Nomi found in the list, spelled as it was passed in, or an empty string when
// none is.
std::string NomeDispositiviInLista(std::span<const std::string> Nomi, std::span<const std::string> Lista)
{
    CanonizzatorePigro canonico;
    for (const std::string& n : Nomi)
        if (inLista(canonico, n, Lista))
            return n;
    return {};
}

bool EliminaDispositivoDaLista(std::string& Slot, std::span<const std::string> Lista)
{
    if (!NomeDispositivoInLista(Slot, Lista))
        return false;
    Slot.clear();
    return true;
}

// Stops after clearing the first slot that matches, so a second match stays until the next call.
bool EliminaDispositiviDaLista(std::span<std::string> Slot, std::span<const std::string> Lista)
{
    CanonizzatorePigro canonico;
    for (std::string& s : Slot)
        if (inLista(canonico, s, Lista)) {
            s.clear();
            return true;
        }
    return false;
}

bool ConfrontoDispositivo(std::string_view Nome, std::string& Slot)
{
    CanonizzatorePigro canonico;
    return confronta(canonico, Nome, Slot);
}

// A negative Ignora skips no slot, and its sign is checked before the cast because a negative
// value would turn into a huge index. The search ends at the first match, so at most one slot is
// rewritten.
bool ConfrontoDispositivi(std::string_view Nome, std::span<std::string> Slot, int Ignora)
{
    CanonizzatorePigro canonico;
    for (std::size_t i = 0; i < Slot.size(); ++i) {
        if (Ignora >= 0 && static_cast<std::size_t>(Ignora) == i)
            continue;
        if (confronta(canonico, Nome, Slot[i]))
            return true;
    }
    return false;
}

// The name must first belong to the list allowed for this context and category, and only then are
// the slots of the chosen side searched. A match may publish a corrected spelling, so this is not
// a pure query.
bool DispositivoInUso(TAttrezzo& Attrezzo, const ContestoEdizione& ctx, LatoDispositivo Lato,
                      std::string_view Categoria, std::string_view NomeProprio)
{
    // Holding the pointer keeps this version of the tool alive and unchanged even if another one
    // is published meanwhile.
    const std::shared_ptr<const TDatiAttrezzo> tool = Attrezzo.Corrente();
    if (!tool)
        return false;
    const std::array<std::string_view, 1> categoria = {Categoria};
    const std::vector<std::string> lista = Lato == LatoDispositivo::Trattore
                                               ? OttieniDispMacchine(ctx, categoria)
                                               : OttieniDispAttrezzature(ctx, tool->Attrezzatura, categoria);
    if (!NomeDispositivoInLista(NomeProprio, lista))
        return false;

    // Compared on a copy: the published tool is never changed in place.
    auto slotDi = [Lato](TDatiAttrezzo& t) -> std::span<std::string> {
        if (Lato == LatoDispositivo::Trattore)
            return t.DevMacchina;
        return t.DevAttrezzatura;
    };
    TDatiAttrezzo copia = *tool;
    if (!ConfrontoDispositivi(NomeProprio, slotDi(copia), -1))
        return false;
    // Publishes only when the comparison changed a spelling, so repeated queries on a tool already
    // in neutral form publish nothing.
    if (copia.DevMacchina != tool->DevMacchina || copia.DevAttrezzatura != tool->DevAttrezzatura) {
        // The slot's spelling is brought in line for everyone.
        Attrezzo.ModificaCorrente([&](TDatiAttrezzo& t) { ConfrontoDispositivi(NomeProprio, slotDi(t), -1); });
    }
    return true;
}

std::string NomeDispositivoCanonico(std::string_view Nome)
{
    const Canonizzatore canonico;
    return canonico(Nome);
}

// Goes through the neutral name, so text in any known language is shown in the current one. Names
// outside the fixed ones come back as given.
std::string NomeDispositivoVisibile(std::string_view Nome)
{
    const std::string neutro = NomeDispositivoCanonico(Nome);
    const std::string k = chiave(neutro);
    const std::vector<const NomeFisso*> fissi = nomiTradotti();
    const std::vector<NomeNeutro>& neutri = nomiNeutri();
    for (std::size_t i = 0; i < fissi.size() && i < neutri.size(); ++i)
        if (neutri[i].chiave == k)
            return componi(*fissi[i], correnteOInglese);
    return std::string(Nome);
}

void RegistraNomiDispositiviTradotti(const TranslationFile& file)
{
    const std::vector<const NomeFisso*> fissi = nomiTradotti();
    const std::vector<NomeNeutro>& neutri = nomiNeutri();

    // Each code is collected once, although several names share pieces such as the inclinometer's,
    // and all are then looked up in the file together.
    std::vector<std::string> codici;
    for (const NomeFisso* f : fissi)
        for (const Pezzo& p : f->pezzi)
            if (!p.codice.empty() && std::find(codici.begin(), codici.end(), p.codice) == codici.end())
                codici.emplace_back(p.codice);
    const auto righe = file.findCodeLines(codici);

    std::unordered_map<std::string, std::string> nuovo;
    for (const RLingua& lingua : ListaLingue()) {
        const Traduttore traduci = [&](const Pezzo& p) {
            // A code missing from the file, or blank in this language, falls back to English, so a
            // partly translated name is registered as the mix it would be shown as.
            const auto it = righe.find(std::string(p.codice));
            if (it == righe.end())
                return std::string(p.testo);
            std::string t = file.translationAt(it->second, lingua.Codice);
            if (TRIMALL(t).empty())
                return std::string(p.testo);
            return t;
        };
        for (std::size_t i = 0; i < fissi.size() && i < neutri.size(); ++i) {
            const std::string k = chiave(componi(*fissi[i], traduci));
            // A spelling equal to the name's own neutral key needs no entry, since neutral names
            // are checked before the register.
            if (k != neutri[i].chiave)
                nuovo.emplace(k, neutri[i].nome);  // the first language to claim a spelling keeps it
        }
    }
    Registro& r = registro();
    std::unique_lock lock(r.mutex);
    // The map was built without the lock, so readers wait only for the swap. It replaces the
    // earlier spellings entirely, and the old map is freed after the lock is released because
    // nuovo was declared before it.
    r.nomi.swap(nuovo);
}

} // namespace velkor
