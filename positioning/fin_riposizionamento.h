// The repositioning window's logic: everything the window shows and does,
// without the widgets. The Qt dialog (positioning/qt) only shows this model
// and hands it what the operator types and presses.
//
// Edits stay here until OK: the mode buttons, the chosen point and "Save
// Reference Point" change this window's copy of the reference data only, so
// the live positions keep their shift until the operator confirms. OK
// publishes mode and data in one piece and writes them to VELKOR.INI. The
// point list is the exception: adding and deleting rewrite the point file at
// once, as the operator expects of a list.
//
// Window thread only.
#pragma once

#include <string>
#include <vector>

#include "positioning/riposizionamento.h"

namespace velkor {

class GnssState;

// The texts of the boxes, as typed.
struct CaselleRiposizionamento {
    std::string Nome;
    std::string Est;
    std::string Nord;
    std::string Quota;
    std::string H1;
    std::string H2;

    bool operator==(const CaselleRiposizionamento&) const = default;
};

// Colour of the top caption: grey for no mode, lime for local, aqua for base.
enum class ColoreTitoloRiposizionamento { Grigio, Lime, Acqua };

// What the window shows besides the boxes.
struct VistaRiposizionamento {
    int modo = RiposizionamentoSpento;
    ColoreTitoloRiposizionamento colore = ColoreTitoloRiposizionamento::Grigio;
    std::string titolo;              // top caption
    bool pannelloVisibile = false;   // name, East, North, elevation: only with a mode
    bool localeAcceso = false;       // the two mode buttons on or off
    bool baseAccesa = false;
    bool salvaPuntoVisibile = false; // "Save Reference Point" (mode 1 only)
    bool salvaBaseVisibile = false;  // "Save Reference Base" (mode 2 only)
    bool origineImpostata = false;   // picture of the "Save Reference Point" button: set / not set
    std::string testoSalvaPunto;     // its caption, with " (name)" once the origin is set
    std::vector<std::string> nomi;   // the point list
};

class TFinRiposizionamento {
public:
    // Reads the reference data in use and the state of the receiver from the
    // two objects; neither is changed before OK (except the point files and
    // the base flag after "Set Reference System").
    TFinRiposizionamento(TRiposizionamento& riposizionamento, GnssState& gnss);

    // Shown: the mode in use with its data (Inizializza).
    void Inizializza();
    // Refreshes the caption and the "Save Reference Point" button from the
    // origin in this window.
    void Origine();
    // Reads the point file of the window's mode into the list.
    void Lista();

    const VistaRiposizionamento& vista() const { return vista_; }
    const CaselleRiposizionamento& caselle() const { return caselle_; }
    // What the operator types.
    CaselleRiposizionamento& caselle() { return caselle_; }
    // This window's copy of the reference data.
    const DatiRiposizionamento& dati() const { return dati_; }

    // A mode button (1 local, 2 base): the mode becomes 0 when the feature
    // is off or the button's mode is the window's mode already, else the
    // button's; the stored data of the new mode are read.
    void PremiModo(int modoBottone);
    // A name chosen in the list: its coordinates go into the boxes and the
    // window's origin is cleared (the reference point must be saved again).
    // False when no point has that name.
    bool Cambia(const std::string& nome);

    enum class EsitoLista { Fatto, NomeNonValido, NonTrovato, ScritturaFallita, NessunModo };
    // Add: the typed name and numbers at the top of the list (an existing
    // name is updated in place), the file rewritten, the list read again.
    EsitoLista Aggiungi();
    // Delete: the point of the typed name removed, the file rewritten, the
    // list read again and its first point shown.
    EsitoLista Elimina();

    // "Save Reference Point" (mode 1): the typed name and values become the
    // point, the receiver's own current position its origin.
    void SalvaPuntoRiferimento();
    // "Save Reference Base" (mode 2): the base's coordinates into the East,
    // North and elevation boxes when all three are known (not 0). False when
    // they are not.
    bool SalvaBaseRiferimento();
    // After the reference system dialog: the base is marked not active, so
    // that its position is taken again in the new system.
    void DopoSistemaDiRiferimento();

    // OK: in mode 2 the boxes become the data; then mode and data are put in
    // use together and written to VELKOR.INI. False when the file could not
    // be written (the data are in use all the same).
    bool Ok();

private:
    void mostraDati();
    void mostraPunto(const RPunto& punto);

    TRiposizionamento& riposizionamento_;
    GnssState& gnss_;
    DatiRiposizionamento dati_;
    CaselleRiposizionamento caselle_;
    VistaRiposizionamento vista_;
};

} // namespace velkor
