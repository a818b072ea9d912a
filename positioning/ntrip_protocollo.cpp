#include "positioning/ntrip_protocollo.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velkor {
namespace {

constexpr std::string_view kAgente = "User-Agent: NTRIP BrevindoNTRIPClient/20131124\r\n";

bool controllo(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool iniziaConNtripProtocollo(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool ugualeSenzaMaiuscole(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto basso = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return basso(x) == basso(y);
           });
}

std::string stampabile(std::string_view s)
{
    std::string out;
    for (const char c : s.substr(0, kNtripMaxStato))
        out += controllo(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 ? '?' : c;
    return out;
}

std::string richiesta(std::string_view base)
{
    std::string r = "GET /";
    r += base;
    r += " HTTP/1.0\r\n";
    r += kAgente;
    r += "Accept: */*\r\n";
    r += "Connection: Close\r\n";
    return r;
}

// The status code of "HTTP/1.x nnn ...", or 0.
int codiceHttp(std::string_view riga)
{
    if (!iniziaConNtripProtocollo(riga, "HTTP/1.") || riga.size() < 12 || riga[8] != ' ')
        return 0;
    int n = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (riga[i] < '0' || riga[i] > '9')
            return 0;
        n = n * 10 + (riga[i] - '0');
    }
    return riga.size() == 12 || riga[12] == ' ' ? n : 0;
}

// The value of a header field in the lines before the empty line.
std::string_view campo(std::string_view intestazione, std::string_view nome)
{
    std::size_t pos = 0;
    while (pos < intestazione.size()) {
        const auto fine = intestazione.find("\r\n", pos);
        const std::string_view riga = intestazione.substr(pos, fine == std::string_view::npos ? fine : fine - pos);
        const auto due = riga.find(':');
        if (due != std::string_view::npos && ugualeSenzaMaiuscole(riga.substr(0, due), nome)) {
            std::string_view v = riga.substr(due + 1);
            while (!v.empty() && v.front() == ' ')
                v.remove_prefix(1);
            return v;
        }
        if (fine == std::string_view::npos)
            break;
        pos = fine + 2;
    }
    return {};
}

} // namespace

std::string Base64(std::string_view dati)
{
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((dati.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= dati.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(dati[i]) << 16 | static_cast<unsigned char>(dati[i + 1]) << 8 |
                           static_cast<unsigned char>(dati[i + 2]);
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += kAlfabeto[(v >> 6) & 63];
        out += kAlfabeto[v & 63];
    }
    const std::size_t resto = dati.size() - i;
    if (resto > 0) {
        unsigned v = static_cast<unsigned char>(dati[i]) << 16;
        if (resto == 2)
            v |= static_cast<unsigned char>(dati[i + 1]) << 8;
        out += kAlfabeto[(v >> 18) & 63];
        out += kAlfabeto[(v >> 12) & 63];
        out += resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool NomeMountPointValido(std::string_view nome)
{
    if (nome.empty() || nome.size() > kNtripMaxNomeMountPoint)
        return false;
    return std::none_of(nome.begin(), nome.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return controllo(u) || c == ' ';
    });
}

std::string RichiestaTabella() { return richiesta("") + "\r\n"; }

std::string RichiestaMountPoint(std::string_view base, std::string_view utente, std::string_view password)
{
    std::string credenziali(utente);
    credenziali += ':';
    credenziali += password;
    return richiesta(base) + "Authorization: Basic " + Base64(credenziali) + "\r\n\r\n";
}

std::string CaricamentoGGA(std::string_view gga)
{
    if (gga.empty() || gga.size() > kNtripMaxGGA ||
        std::any_of(gga.begin(), gga.end(), [](char c) { return controllo(static_cast<unsigned char>(c)); }))
        return {};
    std::string out(gga);
    out += "\r\n\r\n";
    return out;
}

RispostaNtrip AnalizzaRisposta(std::string_view ricevuto, bool chiusa)
{
    RispostaNtrip r;
    const auto fineRiga = ricevuto.find("\r\n");
    if (fineRiga == std::string_view::npos) {
        // A status line can never be this long; nor can an answer that ended.
        if (chiusa || ricevuto.size() > kNtripMaxIntestazione) {
            r.Tipo = TipoRisposta::Altro;
            r.Stato = stampabile(ricevuto);
        }
        return r;
    }
    const std::string_view stato = ricevuto.substr(0, fineRiga);
    r.Stato = stampabile(stato);
    if (iniziaConNtripProtocollo(stato, "ICY 200")) {
        r.Tipo = TipoRisposta::Flusso;
        r.InizioDati = fineRiga + 2;
        // Some casters close the status with an empty line of its own.
        if (ricevuto.substr(r.InizioDati, 2) == "\r\n")
            r.InizioDati += 2;
        return r;
    }
    if (iniziaConNtripProtocollo(stato, "SOURCETABLE 200")) {
        r.Tipo = TipoRisposta::Tabella;
        return r;
    }
    const int codice = codiceHttp(stato);
    if (codice == 401) {
        r.Tipo = TipoRisposta::NonAutorizzato;
        return r;
    }
    if (codice == 404) {
        r.Tipo = TipoRisposta::NonTrovato;
        return r;
    }
    if (codice != 200) {
        r.Tipo = TipoRisposta::Altro;
        return r;
    }
    const auto fineIntestazione = ricevuto.find("\r\n\r\n");
    if (fineIntestazione == std::string_view::npos) {
        if (chiusa || ricevuto.size() > kNtripMaxIntestazione)
            r.Tipo = TipoRisposta::Altro;
        return r;
    }
    const std::string_view intestazione = ricevuto.substr(0, fineIntestazione + 2);
    const std::string_view tipo = campo(intestazione, "Content-Type");
    if (ugualeSenzaMaiuscole(tipo.substr(0, 16), "gnss/sourcetable")) {
        r.Tipo = TipoRisposta::Tabella;
        return r;
    }
    r.Tipo = TipoRisposta::Flusso;
    r.InizioDati = fineIntestazione + 4;
    return r;
}

bool TabellaCompleta(std::string_view ricevuto) { return ricevuto.find("ENDSOURCETABLE") != std::string_view::npos; }

std::vector<std::string> ListaBasiDaTabella(std::string_view testo)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        const auto cr = testo.find('\r', pos);
        if (cr == std::string_view::npos)
            break; // the last line without CR adds nothing
        std::string riga;
        for (const char c : testo.substr(pos, cr - pos))
            if (c != '\n')
                riga += c;
        pos = cr + 1;
        if (riga.compare(0, 3, "STR") != 0)
            continue;
        const auto p1 = riga.find(';');
        if (p1 == std::string::npos)
            continue;
        const auto p2 = riga.find(';', p1 + 1);
        std::string nome = riga.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1);
        if (NomeMountPointValido(nome))
            out.push_back(std::move(nome));
    }
    return out;
}

namespace {

constexpr std::array<std::uint32_t, 256> tabellaCrc24q()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 16;
        for (int k = 0; k < 8; ++k) {
            crc <<= 1;
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
        t[i] = crc & 0xFFFFFF;
    }
    return t;
}

constexpr auto kCrc24q = tabellaCrc24q();

} // namespace

std::uint32_t Crc24q(std::span<const std::uint8_t> dati)
{
    std::uint32_t crc = 0;
    for (const std::uint8_t b : dati)
        crc = ((crc << 8) & 0xFFFFFF) ^ kCrc24q[((crc >> 16) ^ b) & 0xFF];
    return crc;
}

void DivisoreRtcm3::Aggiungi(std::span<const std::uint8_t> dati, const Consegna& frame)
{
    // The bytes still waiting from the last call come first; when none wait,
    // the new bytes are read where they are.
    std::span<const std::uint8_t> b = dati;
    if (!attesa_.empty()) {
        attesa_.insert(attesa_.end(), dati.begin(), dati.end());
        b = attesa_;
    }
    std::size_t i = 0;
    const std::size_t n = b.size();
    while (i < n) {
        if (b[i] != 0xD3) {
            const void* p = std::memchr(b.data() + i, 0xD3, n - i);
            const std::size_t dopo = p == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - b.data());
            scartati_ += dopo - i;
            i = dopo;
            continue;
        }
        if (n - i < 3)
            break;
        const std::size_t lunghezza = static_cast<std::size_t>(b[i + 1] & 0x03) << 8 | b[i + 2];
        const std::size_t intero = 3 + lunghezza + 3;
        if (n - i < intero)
            break;
        const std::uint32_t crc = static_cast<std::uint32_t>(b[i + 3 + lunghezza]) << 16 |
                                  static_cast<std::uint32_t>(b[i + 4 + lunghezza]) << 8 | b[i + 5 + lunghezza];
        if (Crc24q(b.subspan(i, 3 + lunghezza)) == crc) {
            ++frame_;
            if (frame)
                frame(b.subspan(i, intero));
            i += intero;
        } else {
            // Not a frame: this 0xD3 is noise, a frame may begin further on.
            ++crcErrati_;
            ++scartati_;
            ++i;
        }
    }
    if (attesa_.empty()) {
        attesa_.assign(dati.begin() + static_cast<std::ptrdiff_t>(i), dati.end());
    } else {
        attesa_.erase(attesa_.begin(), attesa_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void DivisoreRtcm3::Azzera()
{
    scartati_ += attesa_.size();
    attesa_.clear();
}

void LettoreRispostaNtrip::Aggiungi(std::string_view dati, const DivisoreRtcm3::Consegna& frame)
{
    if (deciso_) {
        if (!tabella_ && risposta_.Tipo == TipoRisposta::Flusso)
            flusso(dati, frame);
        return;
    }
    const std::size_t prima = testo_.size();
    testo_.append(dati.substr(0, kNtripMaxTabella + 1 - std::min(prima, kNtripMaxTabella + 1)));
    // The answer can only change at a line's end, at the end of
    // "ENDSOURCETABLE" or at a cap: a table read in small pieces is not
    // read again at every piece.
    const std::string_view nuovi = std::string_view(testo_).substr(prima);
    if (nuovi.find_first_of("\nE") != std::string_view::npos ||
        (prima <= kNtripMaxIntestazione && testo_.size() > kNtripMaxIntestazione) || testo_.size() > kNtripMaxTabella)
        decidi();
    if (!deciso_ || tabella_ || risposta_.Tipo != TipoRisposta::Flusso)
        return;
    // The stream's bytes that came with the header; the header alone stays.
    std::string resto = testo_.substr(risposta_.InizioDati);
    if (dati.size() > testo_.size() - prima)
        resto.append(dati.substr(testo_.size() - prima));
    testo_.resize(risposta_.InizioDati);
    flusso(resto, frame);
}

void LettoreRispostaNtrip::Chiudi()
{
    chiusa_ = true;
    if (!deciso_)
        decidi();
}

void LettoreRispostaNtrip::decidi()
{
    if (!fineTabella_) {
        const std::size_t da = cercato_ > 13 ? cercato_ - 13 : 0;
        fineTabella_ = testo_.find("ENDSOURCETABLE", da) != std::string::npos;
        cercato_ = testo_.size();
    }
    RispostaNtrip r = AnalizzaRisposta(testo_, chiusa_);
    const bool tabellaIntera = r.Tipo == TipoRisposta::Tabella && (fineTabella_ || chiusa_);
    if (!(chiusa_ || tabellaIntera || (r.Tipo != TipoRisposta::Incompleta && r.Tipo != TipoRisposta::Tabella) ||
          testo_.size() > kNtripMaxTabella))
        return;
    if (tabellaIntera) {
        // The table ends there, whatever came in the same piece after it.
        const auto fine = testo_.find("ENDSOURCETABLE");
        if (fine != std::string::npos)
            testo_.resize(fine + 14);
    }
    if (r.Tipo == TipoRisposta::Flusso && testo_.starts_with("ICY 200")) {
        // An empty line after the status line is part of the answer, not
        // of the stream; it may come in a later piece.
        r.InizioDati = testo_.find("\r\n") + 2;
        rigaVuota_ = 1;
    }
    risposta_ = std::move(r);
    deciso_ = true;
}

void LettoreRispostaNtrip::flusso(std::string_view dati, const DivisoreRtcm3::Consegna& frame)
{
    while (rigaVuota_ != 0 && !dati.empty()) {
        if (rigaVuota_ == 1) {
            if (dati.front() != '\r') {
                rigaVuota_ = 0;
                break;
            }
            dati.remove_prefix(1);
            rigaVuota_ = 2;
        } else {
            rigaVuota_ = 0;
            if (dati.front() == '\n') {
                dati.remove_prefix(1);
            } else {
                // The CR was the stream's own.
                static constexpr std::uint8_t kCr = '\r';
                frame_.Aggiungi(std::span(&kCr, 1), frame);
            }
        }
    }
    frame_.Aggiungi(std::span(reinterpret_cast<const std::uint8_t*>(dati.data()), dati.size()), frame);
}

} // namespace velkor
