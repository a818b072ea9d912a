// The texts the terminal shows, by text code. Each unit that shows texts
// registers its codes with their English defaults at start; the translation
// file VELKOR.LAN then supplies the texts of the chosen language. A code
// without a translation shows its English default; a code nobody registered
// shows an empty text.
//
// Translated texts are used as patterns by their callers ("Found %s jobs"):
// fill them with formatText (core/text_format.h), never with printf. A
// translation whose "%s"/"%d" placeholders differ from its English default's
// is dropped when the file is loaded, so the English text shows instead of a
// text that would take the wrong arguments.
//
// Safe to use from several threads: lookups share a lock, registering and
// loading take it alone.
#pragma once

#include <filesystem>
#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lingue.h"

namespace velkor {

struct RTraduzioni {
    std::string Codice;     // text code, compared without regard to case
    std::string Sorgente;   // the unit that registered it
    std::string StrPrim;    // English default
    std::string StrFinale;  // text of the current language; empty until loaded
};

class Traduzioni {
public:
    Traduzioni() = default;
    Traduzioni(const Traduzioni&) = delete;
    Traduzioni& operator=(const Traduzioni&) = delete;

    // Trad_Unit: the unit whose texts are registered next.
    void setTradUnit(std::string_view unit);
    std::string Trad_Unit() const;

    // Appends a record; codes may repeat (the first one registered is the one
    // looked up).
    void Trad_AddVoice(std::string_view code, std::string_view englishText);

    // The text of the first record with the code (any case): its translation
    // when that is not blank, else the English default; empty for a code that
    // nobody registered.
    std::string Trad_Fai(std::string_view code) const;

    // Loads the texts of language number `lingua` from the file. Without the
    // file every text shows its English default. False, with nothing
    // changed, only when the file exists but cannot be read.
    bool CaricaFileTraduzioni(const std::filesystem::path& file, int lingua);
    // The same from file bytes already read.
    void caricaDaBytes(std::string_view bytes, int lingua);

    // Writes the whole table back as UTF-16LE with a BOM, atomically: every
    // record in registration order with, per language, the text the existing
    // file holds for its code (empty when none). The file name comes from the
    // caller (the shell asks the operator with a file dialog).
    bool SalvaFileTraduzioni(const std::filesystem::path& file, std::string* error = nullptr) const;
    // The text SalvaFileTraduzioni writes, made from old file bytes (UTF-8, CR LF).
    std::string testoFileTraduzioni(std::string_view oldFileBytes) const;

    std::vector<RTraduzioni> records() const;
    std::size_t size() const;

private:
    void applyTranslations(const std::vector<std::string>& texts);
    std::vector<std::string> codes() const;

    mutable std::shared_mutex mutex_;
    std::vector<RTraduzioni> list_;
    std::unordered_map<std::string, std::size_t> firstByCode_;  // upper-cased code -> first record
    std::string unit_;
};

// The program's one table (ListaTraduzioni) and the two routines every unit
// calls on it.
Traduzioni& ListaTraduzioni();
std::string Trad_Fai(std::string_view code);
void Trad_AddVoice(std::string_view code, std::string_view englishText);

// The eight registration routines, each owned by the unit whose texts it
// registers; a unit not built yet leaves its slot empty.
struct RegistrazioniTesti {
    std::function<void(Traduzioni&)> Trad_LoadCADMain;
    std::function<void(Traduzioni&)> Trad_LoadVKFunzioni;
    std::function<void(Traduzioni&)> Trad_LoadVKLavNew;
    std::function<void(Traduzioni&)> Trad_LoadVKLavGest;
    std::function<void(Traduzioni&)> Trad_LoadVKCampitor;
    std::function<void(Traduzioni&)> Trad_LoadVKImpostazioni;
    std::function<void(Traduzioni&)> Trad_LoadVKMod_ABCont;
    std::function<void(Traduzioni&)> Trad_LoadVKMod_CurvAB;
};

// Runs the registration routines in their fixed order, each with Trad_Unit
// set to its unit's name first.
void Trad_InizializzaVoci(Traduzioni& table, const RegistrazioniTesti& routines);

} // namespace velkor
