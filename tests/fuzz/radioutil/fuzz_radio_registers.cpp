// The radio modem's answers: whatever bytes come back, decoding never
// crashes, the hexadecimal text reads back to the same bytes, only a whole
// block decodes, and the log text never shows the key bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "radioutil/registri_radio.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> risposta(data, size);

    const std::string hex = BytesToHex(risposta);
    // Every byte is closed by a blank; no bytes, no blank.
    const auto indietro = HexToBytes(size > 0 ? hex + " " : hex);
    if (!indietro || !std::equal(indietro->begin(), indietro->end(), risposta.begin(), risposta.end()))
        std::abort();

    const std::string log = HexPerLog(risposta);
    if (log.size() != hex.size())
        std::abort();
    for (std::size_t p : kPosizioniChiave)
        if (p < size && log.compare(p * 3, 2, "**") != 0)
            std::abort();

    if (const auto r = DecodificaBlocco(risposta)) {
        if (size != kLunghezzaBlocco || data[0] != 0xC1 || data[1] != 0x00 || data[2] != 0x09)
            std::abort();
        if (r->Channel != data[8] || r->WORRole != data[9] || r->Baud_Air_Rate != data[6])
            std::abort();
        (void)NomeBaud(r->Baud_Air_Rate);
        (void)NomeAir(r->Baud_Air_Rate);
    }

    // The same bytes taken as a typed command text.
    (void)HexToBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
