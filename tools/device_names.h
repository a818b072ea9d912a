// Device names: the lists of names a tool may carry in each device category,
// and the rules that match a tool's device slots against them.
//
// A device is known only by its name. A tool has two tractor slots and four
// implement slots, each holding a device name or nothing. A device family is
// in use when the list of its category (for the current tool, edition and
// working mode) holds the family's own name and one of the tool's slots holds
// that name (DispositivoInUso below is that test).
//
// Language: some fixed names are made of translated words ("Automatic pilot",
// "Inclinometer VG50", "Sections Box Flowmeter Pressure"). The lists and the
// slots always hold the language-neutral name, made of the English texts, so
// changing the interface language never changes or empties a configured
// device; NomeDispositivoVisibile gives the name to show in the current
// language. A slot written in some language by an older version (or a hand-
// edited file) is recognised by every rule here and turned into the neutral
// name when the tool file is read or a slot is compared.
//
// Upper-casing is the core's Upper (ASCII letters only), so "umidità" and
// "UMIDITÀ" are different names, as they always were.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispositivo_in_uso.h"
#include "tools/implement_catalogue.h"

namespace velkor {

class TAttrezzo;
class TranslationFile;

// ContestoEdizione (edition letter, working mode, pile-row passes switch)
// and LatoDispositivo are in core/dispositivo_in_uso.h, beside the
// program-wide form of the fitted-device check.

// The fixed names, language-neutral, in their list order.
std::vector<std::string> NomiBoxTrattore();          // three Industry 4.0 tractor boxes
std::string NomeGuidaAutomatica();                   // "Automatic pilot"
std::vector<std::string> NomiInclinometri();         // five
std::vector<std::string> NomiControlloriSezioni();   // ten section and rate controller kinds

// Tractor side: for each category in order, and never in working mode 8:
// "Industria 4.0" gives the three boxes, "GuidaAuto" the autosteer; others
// nothing.
std::vector<std::string> OttieniDispMacchine(const ContestoEdizione& ctx,
                                             std::span<const std::string_view> Categorie);
std::vector<std::string> OttieniDispMacchine(const ContestoEdizione& ctx,
                                             std::initializer_list<std::string_view> Categorie);

// Implement side, for the implement named `Attrezzatura`: the five catalogue
// categories give that implement's devices of the category offered in this
// edition, in catalogue order; "Inclinometro" the five inclinometers;
// "Sezioni" the ten controllers, except in modes 6 and 8 while the pile-row
// passes are not on (PiantaPaliPassate < 1); others nothing.
std::vector<std::string> OttieniDispAttrezzature(const ContestoEdizione& ctx, std::string_view Attrezzatura,
                                                 std::span<const std::string_view> Categorie,
                                                 const std::vector<RAttrezzaturaUsata>& catalogo =
                                                     ListaAttrezzatureUsate());
std::vector<std::string> OttieniDispAttrezzature(const ContestoEdizione& ctx, std::string_view Attrezzatura,
                                                 std::initializer_list<std::string_view> Categorie);

// Some entry of the list is the same name, upper-cased and trimmed (a slot
// written in another language counts as its neutral name). False for an
// empty list.
bool NomeDispositivoInLista(std::string_view Nome, std::span<const std::string> Lista);

// The first of `Nomi` (in order) that is in the list, as it is written there
// (blanks included); empty when none is.
std::string NomeDispositiviInLista(std::span<const std::string> Nomi, std::span<const std::string> Lista);

// Empties the slot when its name is in the list; true when it did.
bool EliminaDispositivoDaLista(std::string& Slot, std::span<const std::string> Lista);
// The same on the slots in order, stopping at the first emptied: at most one
// slot is emptied.
bool EliminaDispositiviDaLista(std::span<std::string> Slot, std::span<const std::string> Lista);

// The name and the slot are the same device: equal once each is trimmed,
// loses one trailing "1" and is upper-cased ("Rotopressa - Krone" and
// "rotopressa - krone 1 " are one device, "... Krone 2" another). When they
// match only thanks to the "1" (or because the slot is written in another
// language), the slot is rewritten with the name.
bool ConfrontoDispositivo(std::string_view Nome, std::string& Slot);
// The same on the slots in order, skipping the slot whose 0-based index is
// `Ignora` (-1 skips none); true at the first match.
bool ConfrontoDispositivi(std::string_view Nome, std::span<std::string> Slot, int Ignora);


// The test every device family makes when it starts: is `NomeProprio`, of
// `Categoria`, in use on the current tool of `Attrezzo`? The program hands
// it to the families as core's DispositivoMontato. A slot whose
// spelling differs (trailing "1", other language) is brought in line with
// `NomeProprio` and the change is published to the tool list.
bool DispositivoInUso(TAttrezzo& Attrezzo, const ContestoEdizione& ctx, LatoDispositivo Lato,
                      std::string_view Categoria, std::string_view NomeProprio);

// The language-neutral form of a fixed name written in any known language;
// every other text comes back as it is.
std::string NomeDispositivoCanonico(std::string_view Nome);

// The name to show: a fixed name in the current language (ListaTraduzioni),
// any other name as it is.
std::string NomeDispositivoVisibile(std::string_view Nome);

// Learns how every language of the translation file writes the fixed names,
// so slots stored under any of them are recognised. Call after loading
// VELKOR.LAN; the current language is always known without it.
void RegistraNomiDispositiviTradotti(const TranslationFile& file);

} // namespace velkor
