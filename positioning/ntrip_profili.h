// The caster profiles: MOUNTPOINT.INF in the tool folder, and the logic of
// the profiles window (TFinMountPointFinestra) without the widgets. The Qt
// dialog (positioning/qt/ntrip_profili_dialog.h) only shows this model and
// hands it what the operator types and presses.
//
// MOUNTPOINT.INF: one section a profile, "MountPoint_1", "MountPoint_2" ...
// in list order, keys Name, MountPoint, Server, Port, UserName, Password,
// MPList_1, MPList_2 ... Passwords are kept in the credentials store under
// ("MOUNTPOINT.INF", profile name), never in the file: its Password keys
// are written blank, and a plain value found in an old file is moved into
// the store and blanked in the same update. The file is rewritten
// atomically (a power cut leaves the old or the new list).
//
// Window thread only; the client's source table is read through
// TMountPoint::ListaBasi (under its lock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

class ArchivioCredenziali;
class TMountPoint;

inline constexpr std::string_view kNomeFileProfiliNtrip = "MOUNTPOINT.INF";
inline constexpr std::string_view kAmbitoCredenzialiProfili = "MOUNTPOINT.INF";

// One profile.
struct RNome {
    std::string Name;
    std::string Base;
    std::vector<std::string> ListaBasi;
    std::string Server;
    std::string UserName;
    std::string Password;
    std::int32_t Port = 0;

    bool operator==(const RNome&) const = default;
};

// Every section of the file, whatever its name, in file order, as one
// profile; its list is the values of the keys whose text before the first
// "_" is "MPList", in key order. A missing file gives an empty list.
std::vector<RNome> CaricaNomiDaInf(const std::filesystem::path& file, ArchivioCredenziali& credenziali);
// The file anew from the list; the passwords into the store (the store's
// profile entries become exactly the list's). False with the reason when a
// file could not be written.
bool SalvaNomiSuInf(const std::filesystem::path& file, const std::vector<RNome>& lista,
                    ArchivioCredenziali& credenziali, std::string* errore = nullptr);

// The port text's number value; 0 when it is not a number.
std::int32_t PortaDaTesto(std::string_view testo);

// The window's boxes as typed.
struct CampiMountPoint {
    std::string Name;                 // CbName text
    std::vector<std::string> Nomi;    // CbName items
    std::string Base;                 // CbBase text
    std::vector<std::string> Basi;    // CbBase items
    std::string Server;
    std::string Port;
    std::string UserName;
    std::string Password;

    bool operator==(const CampiMountPoint&) const = default;
};

class TFinMountPointFinestra {
public:
    TFinMountPointFinestra(TMountPoint& mountPoint, std::filesystem::path fileInf, ArchivioCredenziali& credenziali);

    // Showing: the profiles from the file, the fields from the client
    // (Caricamento), then CaricaNome.
    void FormShow();

    CampiMountPoint& campi() { return campi_; }
    const CampiMountPoint& campi() const { return campi_; }
    const std::vector<RNome>& ListaNomi() const { return lista_; }

    // The name text names a profile (exactly, and it is not blank): its
    // values into the fields; otherwise nothing changes.
    void CaricaNome();
    // The fields as the profile of the name text (not blank): a new name
    // goes first in the list, a known one is replaced.
    void SalvaNome();
    // The add button: SalvaNome and the name list refreshed.
    void SbAddNameClick();
    // The delete button: the profile of the name text goes; the name at the
    // same position (the one before, for the last) is shown, or none.
    void SbDelNameClick();
    // The source-table button: the client's list and the mount-point items
    // emptied, the fields into the client, the table asked for; the list
    // turns olive and the timer runs until the table arrives.
    void SbListBaseClick();
    // One tick of the timer: true when the table arrived (the items are
    // filled, the timer stops and the list gets its ordinary colour).
    bool TmrBaseTick();
    bool TimerAttivo() const { return timer_; }
    bool ListaOliva() const { return oliva_; }
    // The save button: SalvaNome, the file, the fields into the client and
    // its settings. False with the reason when a file could not be written
    // (the client still takes the fields).
    bool ImgSaveClick(std::string* errore = nullptr);

private:
    void Caricamento();
    void Salvataggio();
    std::vector<std::string> AssegnaListaNome() const;
    RNome* trova(std::string_view nome);

    TMountPoint& mp_;
    std::filesystem::path file_;
    ArchivioCredenziali& credenziali_;
    std::vector<RNome> lista_;
    CampiMountPoint campi_;
    bool timer_ = false;
    bool oliva_ = false;
};

} // namespace velkor
