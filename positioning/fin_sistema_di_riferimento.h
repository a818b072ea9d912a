// The reference system dialog's logic: the choice of system (UTM, Stereo 70,
// Pulkovo) and zone through which every position is converted. The Qt dialog
// (positioning/qt) only shows this model.
//
// Each choice changes the settings GPSSistema, GPSFuso and GPSZona in memory
// at once (they are stored with the other settings at exit) and, when a datum
// is given, its reference too; the next converted position uses them. The
// zone is written before the system, so a reader thread that reads the
// system first never pairs it with the other kind's stale zone.
//
// Window thread only.
#pragma once

#include <string>
#include <vector>

#include "positioning/datum.h"

namespace velkor {

class Impostazioni;

class TFinSistemaDiRiferimento {
public:
    // Shows the settings in use. Values a hand-edited file could hold but no
    // list has (a system outside 0..2, a zone outside its list) show as the
    // first entry; nothing is written until the operator chooses.
    explicit TFinSistemaDiRiferimento(Impostazioni& impostazioni, TClassDatum* datum = nullptr);

    // Window title ("Set Reference System").
    static std::string Titolo();
    // "UTM", "Stereo 70", "Pulkovo": the index is the system.
    static const std::vector<std::string>& VociSistema();
    // Zone list of the system shown: "AUTO", "1" .. "60" for UTM (the index
    // is the zone, 0 automatic), "Romania" otherwise.
    std::vector<std::string> VociZona() const;
    // The "Fuso:" caption before the zone list: UTM only.
    bool fusoVisibile() const;

    int IndiceSistema() const;
    int IndiceZona() const;
    // The text of the chosen zone ("AUTO", "33", "Romania").
    std::string TestoZona() const;
    // The settings this dialog shows.
    const ReferenceSettings& riferimento() const { return riferimento_; }

    // Choosing a system: it becomes GPSSistema and the zone of its kind is
    // reset (GPSFuso 0 for UTM, GPSZona 0 otherwise). False, nothing
    // changed, for an index outside the list.
    bool ScegliSistema(int indice);
    // Choosing a zone: GPSFuso for UTM, GPSZona otherwise. False, nothing
    // changed, for an index outside the list.
    bool ScegliZona(int indice);
    // Close: click sound 101.
    void Chiudi();

private:
    bool applica(const ReferenceSettings& nuove);

    Impostazioni& impostazioni_;
    TClassDatum* datum_;
    ReferenceSettings riferimento_;  // as shown and as stored
};

} // namespace velkor
