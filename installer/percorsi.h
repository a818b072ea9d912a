// Paths that come from the setup medium (List.lst, captions, the manifest)
// and must not lead anywhere else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkor::inst {

// A relative path from the install list ("Sound\", "DRV\Tools.inf"): no
// absolute or drive path, no ".." component. An empty text is safe.
bool RelativoSicuro(std::string_view testo);

// True when `percorso`, made canonical (existing links resolved), lies below
// the canonical `radice`; `ancheUguale` also accepts the root itself.
bool DentroRadice(const std::filesystem::path& percorso, const std::filesystem::path& radice, bool ancheUguale);

// A caption as one file-name component: "/" and "\" become "-", control
// characters go, blanks at the ends are cut; "." and ".." and an empty
// result become "_".
std::string ComponenteSicuro(std::string_view testo);

// The first "%1" replaced by `dirProg` and the first "%2" by `dirDati`
// (both found in the text as written, so a folder name holding "%2" is not
// replaced again), "\" turned into "/".
std::string SostituisciCartelle(std::string_view testo, std::string_view dirProg, std::string_view dirDati);

// SHA-256 of a file as 64 lower-case hex digits; nullopt when it cannot be read.
std::optional<std::string> Sha256File(const std::filesystem::path& file);

// The manifest SHA256SUMS in the setup folder, in the format of sha256sum
// ("<hex>  <path>" or "<hex> *<path>", paths relative to the setup folder,
// "/" or "\"). Answers whether `file` (the same relative path) is listed
// with the hash of `copia` (the bytes actually used, which may be a copy).
class Manifesto {
public:
    // False when the manifest is missing or unreadable.
    bool carica(const std::filesystem::path& dirSetup);
    bool verifica(std::string_view relativo, const std::filesystem::path& copia, std::string* errore) const;

private:
    std::vector<std::pair<std::string, std::string>> voci_;  // path, hash
};

} // namespace velkor::inst
