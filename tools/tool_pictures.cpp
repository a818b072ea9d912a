#include "tools/tool_pictures.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "core/stringhe.h"
#include "platform/file_system.h"

namespace velkor {
namespace fs = std::filesystem;

namespace {

bool hasBmpExtension(const std::string& name)
{
    if (name.size() < 4)
        return false;
    return Upper(std::string_view(name).substr(name.size() - 4)) == ".BMP";
}

bool isRegularFile(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

EsitoRiordinoImmagini ToolImagesLoadList(const fs::path& DirPictures)
{
    EsitoRiordinoImmagini esito;

    // The names are listed first and then worked on, so the renames made
    // here never change what is listed; sorted, so the outcome does not
    // depend on the directory order.
    std::vector<std::string> nomi;
    std::error_code ec;
    fs::directory_iterator it(DirPictures, ec);
    if (ec)
        return esito;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (hasBmpExtension(name) && isRegularFile(it->path()))
            nomi.push_back(name);
    }
    std::sort(nomi.begin(), nomi.end());

    for (const std::string& name : nomi) {
        const std::string stem = name.substr(0, name.size() - 4);
        if (stem.empty() || stem.back() != '2')
            continue;
        const std::string corto = stem.substr(0, stem.size() - 1);
        // The picture without number is looked up by the trimmed name, the
        // numbered one keeps the name as it is ("X 2" -> "X.bmp", "X 1.bmp").
        const auto sorgente = platform::findFileIgnoringCase(DirPictures, TRIMALL(corto) + ".bmp");
        if (!sorgente || !isRegularFile(*sorgente))
            continue;
        const std::string nomeDestinazione = corto + "1.bmp";
        const auto esistente = platform::findFileIgnoringCase(DirPictures, nomeDestinazione);
        std::error_code opEc;
        if (!esistente) {
            fs::rename(*sorgente, DirPictures / nomeDestinazione, opEc);
            if (opEc)
                ++esito.fallite;
            else
                ++esito.rinominate;
        } else if (*esistente != *sorgente) {
            fs::remove(*sorgente, opEc);
            if (opEc)
                ++esito.fallite;
            else
                ++esito.eliminate;
        }
    }
    return esito;
}

} // namespace velkor
