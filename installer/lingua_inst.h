// The installer's languages and texts: the 24 language codes in the order and
// numbering of the terminal's own list (the number is what the terminal reads
// from [GENERAL] Language), and the reader of Inst.lan, the installer's own
// translation table.
//
// Inst.lan has the record layout of the terminal's translation file but is
// read line by line, one element per line:
//   <record>                     starts a record (clears code, origin, texts)
//   <code>StrQuit</code>         the code, once the record has started
//   <origin>Esci</origin>        the origin text, once the code is read
//   <translate_ENG>Quit</translate_ENG>   a translation, once the origin is read
//   </record>                    ends the record
// Several of these may stand on one line; they are tested in that order.
// The text of an element is what follows its opening tag up to the next "<"
// of the line, taken as it stands (no unescaping).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/lingue.h"

namespace velkor::inst {

struct ListaLinguaggi {
    std::string Lingua;  // three-letter code, "ITA"
    int Numero = 0;      // its index, 0..23
};

// ITA = 0 … NLD = 23.
std::vector<ListaLinguaggi> CreaListaLingue();

struct ListaFrasi {
    std::string Codice;
    std::string Origine;
    std::array<std::string, kNumeroLingue> Traduzione;
};

// The records of Inst.lan's lines, in file order.
std::vector<ListaFrasi> LeggiRigheInstLan(const std::vector<std::string>& righe);

// Reads Inst.lan (encoding told by its BOM, else UTF-8, else Windows-1252);
// empty when the file is missing or unreadable.
std::vector<ListaFrasi> CaricaInstLan(const std::filesystem::path& file);

// The texts of the installer in the current language.
class Traduttore {
public:
    Traduttore() = default;
    explicit Traduttore(std::vector<ListaFrasi> frasi) : frasi_(std::move(frasi)) {}

    bool vuoto() const { return frasi_.empty(); }
    int lingua() const { return lingua_; }
    // Numbers outside 0..23 are ignored.
    void impostaLingua(int numero);

    // The first record whose code equals `codice` without regard to ASCII
    // case: its text for the current language when that is not blank, else
    // its origin; empty for an unknown code.
    std::string TraduciTesto(std::string_view codice) const;

private:
    std::vector<ListaFrasi> frasi_;
    int lingua_ = 0;
};

} // namespace velkor::inst
