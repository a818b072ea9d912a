/*
 * Builds a fixed catalogue of farm and pile-driving implements, each with its devices, and each
 * device with a category and the edition letters it belongs to. The table is literal code: a
 * loader fills a fresh vector through two small builders, one making a device record, the other
 * appending an implement that takes over its devices. Two accessors keep one copy each of the
 * implement list and the machine list, built on first use and then handed out by constant
 * reference. The letters are stored but not tested here, so filtering by edition is left to
 * whoever reads the lists.
 */
#include "tools/implement_catalogue.h"

#include <utility>

namespace velkor {

// Copies the three texts into the record, so the caller's need not outlive the call. The category
// goes into the field Nota, and a reader that groups devices by category has to look there. Each
// character of Lettere becomes one entry: "ABCD" gives four, "F" gives one, an empty text none.
// Nothing is checked: a misspelt category or letter is stored as given.
RDispositivoUsato NuovoDispositivo(std::string_view Nome, std::string_view Categoria, std::string_view Lettere)
{
    RDispositivoUsato d;
    d.Nome = std::string(Nome);
    d.Nota = std::string(Categoria);
    // The loop adds one entry per char, so this is the exact final size and the vector does not
    // grow on the way.
    d.Lettere.reserve(Lettere.size());
    // The split is by char: a comma or a blank between the letters would become an entry of its
    // own, so they are written with nothing between them.
    for (char c : Lettere)
        d.Lettere.emplace_back(1, c);
    return d;
}

// Appends at the end and does not look for an implement of the same name: a second call with that
// name gives a second record, not more devices for the first. The devices come by value, so the
// braced lists below are built straight into the parameter and can then be moved on. An empty
// device list is accepted.
void NuovaAttrezzatura(std::vector<RAttrezzaturaUsata>& lista, std::string_view Nome,
                       std::vector<RDispositivoUsato> dispositivi)
{
    RAttrezzaturaUsata a;
    a.Nome = std::string(Nome);
    // Hands the vector's storage to the record, which spares a second copy of every device with
    // its texts. The parameter must not be read after this.
    a.ListaDispositiviUsati = std::move(dispositivi);
    // If the list has to grow here, references to its earlier elements end, so none may be kept
    // from one call to the next.
    lista.push_back(std::move(a));
}

// Each call builds the whole table again and gives the caller a vector of its own, free to change;
// code that only reads goes through ListaAttrezzatureUsate, which pays for the build once. A
// record's position is the order of the calls below: an entry put in the middle shifts the index
// of all the later ones, one added at the end shifts none.
std::vector<RAttrezzaturaUsata> ToolAttrezzatureLoadList()
{
    std::vector<RAttrezzaturaUsata> lista;
    // 72 is the number of NuovaAttrezzatura calls below, so the list takes its memory once. It is
    // no limit: a 73rd entry would still go in, at the price of moving the records already there.
    // Keep it in step with the table.
    lista.reserve(72);
    // The pile-driver implements offer their devices in edition F only (one
    // of them in H only); a device name may repeat under several implements,
    // each time as a record of its own.
    NuovaAttrezzatura(lista, "Pandrel",
                      {
                          NuovoDispositivo("Semina Parcellare", kCatDispositivi1, "A"),
                      });
    // Device names made only of numbers have blanks around the hyphen (050 - 722), while the
    // numbers ending many kCatIndustria40 names further down have none (050-176). The text is
    // stored as written, so a search must use the exact form of the entry.
    NuovaAttrezzatura(lista, "Controllo Semi",
                      {
                          NuovoDispositivo("050 - 722", kCatDispositivi1, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Scanner Mietitrebbia",
                      {
                          NuovoDispositivo("050 - 716", kCatDispositivi1, "ABCD"),
                      });
    // Three categories meet under one implement, which is why the category is kept with the device
    // and not with the implement. The accented letter in the sensor's name is outside ASCII: a
    // comparison finds it only when both texts use the same encoding.
    NuovaAttrezzatura(lista, "Mappe di Resa Mietitrebbia",
                      {
                          NuovoDispositivo("050 - 653", kCatDispositivi1, "ABCD"),
                          NuovoDispositivo("Sensore umidità", kCatDispositivi2, "ABCD"),
                          NuovoDispositivo("Mietitrebbia - Massey 1", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Mietitrebbia - Massey 2", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Caterpillar",
                      {
                          NuovoDispositivo("050 - 328", kCatDispositivi1, "ABCD"),
                          NuovoDispositivo("551 - 344", kCatDispositivi1, "ABCD"),
                      });
    // The first device has the same name as its implement, as in several entries below, so a name
    // alone does not tell which of the two levels is meant. Scheda Centramento appears under nine
    // implements in all, with the same category and letter; a change to it has to be made in each
    // of the nine.
    NuovaAttrezzatura(lista, "Zantrel Pali",
                      {
                          NuovoDispositivo("Zantrel Pali", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                      });
    // Variants are separate devices of one implement, told apart only by the number that ends
    // their names; category and letter are the same for both.
    NuovaAttrezzatura(lista, "Drevanto Pali",
                      {
                          NuovoDispositivo("Drevanto Pali 1", kCatPiantaPali, "F"),
                          NuovoDispositivo("Drevanto Pali 2", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                      });
    NuovaAttrezzatura(lista, "Quilmar Viti",
                      {
                          NuovoDispositivo("Quilmar Viti", kCatPiantaPali, "F"),
                      });
    NuovaAttrezzatura(lista, "Pervosk Viti",
                      {
                          NuovoDispositivo("Pervosk Viti", kCatPiantaPali, "F"),
                      });
    // Scheda Pistone 1 is a kCatIndustria40 device with the letter F. Apart from the Scheda
    // Pistone devices that category goes with letters from A to D, so the letters cannot be
    // derived from the category, nor the other way round.
    NuovaAttrezzatura(lista, "Kolmira Viti",
                      {
                          NuovoDispositivo("Kolmira Viti 1", kCatPiantaPali, "F"),
                          NuovoDispositivo("Kolmira Viti 2", kCatPiantaPali, "F"),
                          NuovoDispositivo("Kolmira Viti 3", kCatPiantaPali, "F"),
                          NuovoDispositivo("Kolmira EA01", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Pistone 1", kCatIndustria40, "F"),
                      });
    NuovaAttrezzatura(lista, "Trapiantatrice Vestrun",
                      {
                          NuovoDispositivo("Vestrun Viti", kCatPiantaPali, "F"),
                          NuovoDispositivo("Vestrun Nocciolate", kCatPiantaPali, "F"),
                      });
    NuovaAttrezzatura(lista, "Trivellatrice Trunmel",
                      {
                          NuovoDispositivo("Trunmel Pali", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                      });
    NuovaAttrezzatura(lista, "Albrusk Pali",
                      {
                          NuovoDispositivo("Albrusk Pali", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                      });
    NuovaAttrezzatura(lista, "Gelmova Viti",
                      {
                          NuovoDispositivo("Gelmova Viti 1", kCatPiantaPali, "F"),
                          NuovoDispositivo("Gelmova Viti 2", kCatPiantaPali, "F"),
                          NuovoDispositivo("Gelmova Viti 3", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Pistone 1", kCatIndustria40, "F"),
                      });
    NuovaAttrezzatura(lista, "Nuvarko",
                      {
                          NuovoDispositivo("Nuvarko 1", kCatPiantaPali, "F"),
                          NuovoDispositivo("Nuvarko 2", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Pistone 1", kCatIndustria40, "F"),
                      });
    // The one implement whose devices carry H, all five of them: a reader that takes F as the mark
    // of the pile drivers would miss it. It is also the only one that puts kCatDispositivi1 and
    // kCatDispositivi2 devices beside the kCatPiantaPali ones, and it has no kCatDispositiviPP
    // device.
    NuovaAttrezzatura(lista, "Wendamo Pali",
                      {
                          NuovoDispositivo("Wendamo 560 - 336", kCatPiantaPali, "H"),
                          NuovoDispositivo("Wendamo 544 - 336", kCatPiantaPali, "H"),
                          NuovoDispositivo("Wendamo 556 - 344", kCatPiantaPali, "H"),
                          NuovoDispositivo("Distanziometro", kCatDispositivi1, "H"),
                          NuovoDispositivo("050 - 327", kCatDispositivi2, "H"),
                      });
    // Scheda Pistone 2 here, where the three earlier implements with such a board have Scheda
    // Pistone 1. The names differ in the last character only, and the builder would take either
    // without complaint.
    NuovaAttrezzatura(lista, "Eldrisk Viti",
                      {
                          NuovoDispositivo("Eldrisk Viti", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Pistone 2", kCatIndustria40, "F"),
                      });
    NuovaAttrezzatura(lista, "Bistravo Pali",
                      {
                          NuovoDispositivo("Bistravo Pali", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                      });
    NuovaAttrezzatura(lista, "Camurix Pali",
                      {
                          NuovoDispositivo("Camurix Pali", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                      });
    NuovaAttrezzatura(lista, "Escavatore Martello",
                      {
                          NuovoDispositivo("Orpelt", kCatPiantaPali, "F"),
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                          NuovoDispositivo("Scheda 050 - 237", kCatDispositiviPP, "F"),
                      });
    // Neither this entry nor the next has a kCatPiantaPali device, only the two boards. A reader
    // that took an implement's first device for its pile driver would get Scheda Centramento here.
    // The two entries hold the same devices, so only the implement's name tells them apart.
    NuovaAttrezzatura(lista, "Escavatore Punta fissa",
                      {
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                          NuovoDispositivo("Scheda 050 - 237", kCatDispositiviPP, "F"),
                      });
    NuovaAttrezzatura(lista, "Escavatore Punta snodo",
                      {
                          NuovoDispositivo("Scheda Centramento", kCatDispositiviPP, "F"),
                          NuovoDispositivo("Scheda 050 - 237", kCatDispositiviPP, "F"),
                      });
    // From here to the end the devices are kCatIndustria40, with a single exception under a grape
    // harvester. The implements are not in strict alphabetical order, so a lookup by name has to
    // walk the list; a binary search would miss entries.
    NuovaAttrezzatura(lista, "Tarvino",
                      {
                          NuovoDispositivo("Seminatrice - Tarvino 1", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Tarvino 2", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Kentrova",
                      {
                          NuovoDispositivo("Seminatrice - Kentrova", kCatIndustria40, "ABCD"),
                      });
    // The machine type at the front of the device name often goes with the letters: ErpiceRotante,
    // Rotopressa, Falciatrice and Atomizzatori have D alone, Seminatrice, Trincia and Porta
    // Attrezzi all four. This is a pattern of the entries, not a rule in the code: a new device
    // must spell out its letters.
    NuovaAttrezzatura(lista, "Amazone",
                      {
                          NuovoDispositivo("ErpiceRotante - Amazone", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Angeloni",
                      {
                          NuovoDispositivo("Aratro - Angeloni 050-176", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Ripuntatore - Angeloni 050-178", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Spandiconcime - Angeloni 050-188", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Dischiera - Angeloni 050-198", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("RulloCostipatore - Angeloni 050-219", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Annovi",
                      {
                          NuovoDispositivo("Spandiletame - Annovi 050-193", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "APV",
                      {
                          NuovoDispositivo("Seminatrice - APV", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Golverta",
                      {
                          NuovoDispositivo("Porta Attrezzi - Golverta", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Porta Attrezzi - Golverta 050-187", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Bednar",
                      {
                          NuovoDispositivo("Seminatrice - Bednar", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Forlanto",
                      {
                          NuovoDispositivo("Rimorchio - Forlanto 050-197", kCatIndustria40, "ABCD"),
                      });
    // A alone is rare: besides this device only the first one of the table and the Piantatrice
    // near the end have it.
    NuovaAttrezzatura(lista, "Parmindo",
                      {
                          NuovoDispositivo("Sarchiatrice - Parmindo", kCatIndustria40, "A"),
                      });
    NuovaAttrezzatura(lista, "Quenzo",
                      {
                          NuovoDispositivo("RaccogliFrutta - Quenzo", kCatIndustria40, "D"),
                      });
    // Only the sprayer device numbered 3 is listed here; four later implements list 1, 2 and 3.
    // These names do not contain the implement's, so the implement cannot be worked out from the
    // device name.
    NuovaAttrezzatura(lista, "Caffini",
                      {
                          NuovoDispositivo("Atomizzatori - VMA 3", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Calderoni",
                      {
                          NuovoDispositivo("Trincia - Calderoni 050-201", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Tressavio",
                      {
                          NuovoDispositivo("Seminatrice - Tressavio", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Mellinsk",
                      {
                          NuovoDispositivo("Dumper - Mellinsk 050-212", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Carrellone - Mellinsk 050-213", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Dieci",
                      {
                          NuovoDispositivo("Telescopio - Dieci 050-211", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Ermo",
                      {
                          NuovoDispositivo("Aratro - Ermo", kCatIndustria40, "ABCD"),
                      });
    // The numbers run through the implement, not through the machine type: 1 and 2 are
    // FrantumaSassi, 3 is a Fresa. This Fresa has D alone, while the other one in the table has
    // all four letters.
    NuovaAttrezzatura(lista, "Fae",
                      {
                          NuovoDispositivo("FrantumaSassi - Fae 1", kCatIndustria40, "D"),
                          NuovoDispositivo("FrantumaSassi - Fae 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Fresa - Fae 3", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Ferri",
                      {
                          NuovoDispositivo("Decespugliatore - Ferri", kCatIndustria40, "D"),
                      });
    // The Laser device is the exception to kCatIndustria40 in this part of the table. It has all
    // four letters and the other three devices D alone, so matching on A finds one device of the
    // four, and matching on D finds them all.
    NuovaAttrezzatura(lista, "Gregoire",
                      {
                          NuovoDispositivo("Vendemmiatrice - Laser", kCatDispositivi1, "ABCD"),
                          NuovoDispositivo("Vendemmiatrice - Gregoire 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Vendemmiatrice - Gregoire 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Vendemmiatrice - Gregoire 3", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "ID-Morvel",
                      {
                          NuovoDispositivo("Porta Attrezzi - ID-Morvel 050-174", kCatIndustria40, "ABCD"),
                      });
    // All ten devices have D alone. A reader that drops the devices without its own letter is left
    // with an empty device list under A, B or C, and must cope with an implement that has none.
    NuovaAttrezzatura(lista, "Krone",
                      {
                          NuovoDispositivo("Rotopressa - Krone 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Rotopressa - Krone 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Rotopressa - Krone 3", kCatIndustria40, "D"),
                          NuovoDispositivo("Pressa Quadra - Krone 4", kCatIndustria40, "D"),
                          NuovoDispositivo("Falciatrice - Krone 050-175", kCatIndustria40, "D"),
                          NuovoDispositivo("Falciatrice - Krone 050-182", kCatIndustria40, "D"),
                          NuovoDispositivo("Andanatore - Krone 050-195", kCatIndustria40, "D"),
                          NuovoDispositivo("Falciatrice - Krone 050-199", kCatIndustria40, "D"),
                          NuovoDispositivo("Falciatrice - Krone 050-217", kCatIndustria40, "D"),
                          NuovoDispositivo("VoltaFieno - Krone 050-218", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Kuhn",
                      {
                          NuovoDispositivo("Rotopressa - Kuhn 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Impagliatrice - Kuhn 2", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Brusante",
                      {
                          NuovoDispositivo("Rotopressa - Brusante", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Liquami",
                      {
                          NuovoDispositivo("Botte - Liquami 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Botte - Liquami 2", kCatIndustria40, "D"),
                      });
    // The first three devices return word for word under three later implements, with the same
    // category and letter. They are separate records, so a change to one must be repeated in the
    // others.
    NuovaAttrezzatura(lista, "Martignani",
                      {
                          NuovoDispositivo("Atomizzatori - VMA 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 3", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - Martignani 050-196", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Mascar",
                      {
                          NuovoDispositivo("Rotopressa - Mascar", kCatIndustria40, "D"),
                      });
    // The longest entry, with 23 devices: 12 have all four letters and 11 have D alone. The two
    // sorts are mixed (1, 4, 6 and 7 are balers with D, 2, 3 and 5 seeders with ABCD), so the
    // letters have to be read device by device, not by block.
    NuovaAttrezzatura(lista, "Maschio",
                      {
                          NuovoDispositivo("Rotopressa - Maschio 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Seminatrice - Maschio 2", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Maschio 3", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Rotopressa - Maschio 4", kCatIndustria40, "D"),
                          NuovoDispositivo("Seminatrice - Maschio 5", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Rotopressa - Maschio 6", kCatIndustria40, "D"),
                          NuovoDispositivo("Rotopressa - Maschio 7", kCatIndustria40, "D"),
                          NuovoDispositivo("Rotopressa - Maschio 050-170", kCatIndustria40, "D"),
                          NuovoDispositivo("Seminatrice - Maschio 050-171", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("ErpiceRotante - Maschio 050-172", kCatIndustria40, "D"),
                          NuovoDispositivo("Seminatrice - Maschio 050-173", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Maschio 050-177", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Trincia - Maschio 050-183", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("ErpiceRotante - Maschio 050-184", kCatIndustria40, "D"),
                          NuovoDispositivo("Fresa - Maschio 050-186", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Maschio 050-189", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Trincia - Maschio 050-190", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Spandiconcime - Maschio 050-191", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Maschio 050-194", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Rotopressa - Maschio 050-200", kCatIndustria40, "D"),
                          NuovoDispositivo("Rotopressa - Maschio 050-204", kCatIndustria40, "D"),
                          NuovoDispositivo("Rotopressa - Maschio 050-216", kCatIndustria40, "D"),
                          NuovoDispositivo("ErpiceRotante - Maschio 050-220", kCatIndustria40, "D"),
                      });
    // The same two devices stand under the yield-map implement near the top. A search of device
    // names through the whole table that stops at the first match lands there, so a device has to
    // be looked up within its own implement.
    NuovaAttrezzatura(lista, "Massey",
                      {
                          NuovoDispositivo("Mietitrebbia - Massey 1", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Mietitrebbia - Massey 2", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Matrix",
                      {
                          NuovoDispositivo("CarroMiscelatore - Matrix 050-181", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Dortelva",
                      {
                          NuovoDispositivo("Raccoglitrice - Dortelva", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Moty",
                      {
                          NuovoDispositivo("Raccoglitrice - Moty", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "MultiRow",
                      {
                          NuovoDispositivo("Atomizzatori - VMA 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 3", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "New Holland",
                      {
                          NuovoDispositivo("Rotopressa - New Holland", kCatIndustria40, "D"),
                      });
    // Matching on A, B or C finds only the Trincia here; matching on D finds all five devices.
    NuovaAttrezzatura(lista, "Nobili",
                      {
                          NuovoDispositivo("Atomizzatori - VMA 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 3", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - Nobili 050-192", kCatIndustria40, "D"),
                          NuovoDispositivo("Trincia - Nobili 050-203", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Novacat",
                      {
                          NuovoDispositivo("Falciatrice - Novacat", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Olmi",
                      {
                          NuovoDispositivo("Defogliatrice - Olmi 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Defogliatrice - Olmi 2", kCatIndustria40, "D"),
                      });
    // The two harvesters have D alone and the other four devices all four letters: D matches six,
    // A, B or C match four.
    NuovaAttrezzatura(lista, "Pellenc",
                      {
                          NuovoDispositivo("Vendemmiatrice - Pellenc 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Vendemmiatrice - Pellenc 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Porta Attrezzi - Pellenc 3", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Porta Attrezzi - Pellenc 050-179", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Prepotatrice - Pellenc 050-180", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Legatrice - Pellenc 050-215", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Sarvello",
                      {
                          NuovoDispositivo("Atomizzatori - Sarvello 050-202", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Pezzolato",
                      {
                          NuovoDispositivo("Cippattore - Pezzolato 050-214", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Poettinger",
                      {
                          NuovoDispositivo("Falciatrice - Poettinger 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Falciatrice - Poettinger 2", kCatIndustria40, "D"),
                      });
    // This name is also the last word of an earlier pile-driving implement, with which it shares
    // no device. Names must be compared whole, since a search for part of a name would match both.
    NuovaAttrezzatura(lista, "Trunmel",
                      {
                          NuovoDispositivo("Vangatrice - Trunmel", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Seppi",
                      {
                          NuovoDispositivo("Trincia - Seppi 050-185", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Sky",
                      {
                          NuovoDispositivo("Seminatrice - Sky 1", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Sky 2", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Sky 3", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Sky 4", kCatIndustria40, "ABCD"),
                          NuovoDispositivo("Seminatrice - Sky 5", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Siderman",
                      {
                          NuovoDispositivo("Seminatrice - Siderman", kCatIndustria40, "ABCD"),
                      });
    NuovaAttrezzatura(lista, "Vartelmo",
                      {
                          NuovoDispositivo("Piantatrice - Vartelmo", kCatIndustria40, "A"),
                      });
    NuovaAttrezzatura(lista, "Tifermec",
                      {
                          NuovoDispositivo("Decespugliatore - Tifermec", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Ostervil",
                      {
                          NuovoDispositivo("Atomizzatori - VMA 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 2", kCatIndustria40, "D"),
                          NuovoDispositivo("Atomizzatori - VMA 3", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Vicon",
                      {
                          NuovoDispositivo("Rotopressa - Vicon 1", kCatIndustria40, "D"),
                          NuovoDispositivo("Fasciatore - Vicon 2", kCatIndustria40, "D"),
                      });
    NuovaAttrezzatura(lista, "Zunhammer",
                      {
                          NuovoDispositivo("Botte - Zunhammer", kCatIndustria40, "D"),
                      });
    // The vector is built in place for the caller or moved out, so the records are not copied on
    // return.
    return lista;
}

// The list is empty, and ListaMacchineUsate hands it out as such: a loop over it runs zero times,
// and its first element must not be read without testing empty() before.
std::vector<RMacchinaUsata> ToolMacchineLoadList() { return {}; }

// The reference is the same on each call and holds until the program's static objects are
// destroyed, so callers may keep it, or pointers to records in it. List and records are const
// through it; code that has to alter a record works on a copy.
const std::vector<RAttrezzaturaUsata>& ListaAttrezzatureUsate()
{
    // Built at the first call and not at program start. When several threads arrive together the
    // language lets one build the list while the others wait. If the build throws, for want of
    // memory say, the list counts as not built and the next call tries again.
    static const std::vector<RAttrezzaturaUsata> lista = ToolAttrezzatureLoadList();
    return lista;
}

// Works like ListaAttrezzatureUsate, with the same lifetime for the reference.
const std::vector<RMacchinaUsata>& ListaMacchineUsate()
{
    // The first result is kept for the whole run: should ToolMacchineLoadList come to give
    // something different later on, it would not show here.
    static const std::vector<RMacchinaUsata> lista = ToolMacchineLoadList();
    return lista;
}

} // namespace velkor
