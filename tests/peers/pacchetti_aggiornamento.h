// Update packages for the tests: ZIP files written with libarchive (plain
// entries, links, names that would leave their folder) and detached
// Ed25519 signatures ("<file>.sig") made with a key pair of the test.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace velkor::testpeers {

struct VoceZip {
    std::string nome;
    std::string dati; // a link's target for links
    bool link = false;
};

inline bool scriviZip(const std::filesystem::path& file, const std::vector<VoceZip>& voci)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, file.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    for (const VoceZip& v : voci) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, v.nome.c_str());
        if (v.link) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, v.dati.c_str());
            archive_entry_set_perm(e, 0777);
            archive_write_header(a, e);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0755);
            archive_entry_set_size(e, static_cast<la_int64_t>(v.dati.size()));
            archive_write_header(a, e);
            archive_write_data(a, v.dati.data(), v.dati.size());
        }
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

struct ChiaviFirma {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pubblica{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> segreta{};

    ChiaviFirma()
    {
        if (sodium_init() >= 0)
            crypto_sign_keypair(pubblica.data(), segreta.data());
    }

    // The public key as [Aggiornamento] ChiavePubblica holds it.
    std::string hex() const
    {
        std::string s(pubblica.size() * 2 + 1, '\0');
        sodium_bin2hex(s.data(), s.size(), pubblica.data(), pubblica.size());
        s.pop_back();
        return s;
    }

    // Writes `file`.sig.
    void firma(const std::filesystem::path& file) const
    {
        const std::string d = platform::readFileBytes(file).value_or("");
        unsigned char s[crypto_sign_BYTES];
        crypto_sign_detached(s, nullptr, reinterpret_cast<const unsigned char*>(d.data()), d.size(), segreta.data());
        std::ofstream(file.string() + ".sig", std::ios::binary).write(reinterpret_cast<const char*>(s), sizeof s);
    }
};

} // namespace velkor::testpeers
