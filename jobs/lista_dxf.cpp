/*
 * Builds the page object and fills its lists in one pass over the drawing folder. The areas are
 * computed first, so the early returns for a blank or unusable folder still hand back a page that
 * is laid out. After that, names not starting with a dot go either to the tracing branch, which
 * fills drawing names and groups, or to the plain branch, where the working mode picks the
 * accepted kinds.
 */
#include "jobs/lista_dxf.h"

#include <algorithm>
#include <string>

#include "core/stringhe.h"
#include "jobs/dxf_lavoro.h"
#include "platform/file_system.h"

namespace velkor {

namespace fs = std::filesystem;

namespace {

// The second "."-separated field of a name, upper case; nullopt when the
// name has no ".".
std::optional<std::string> secondoCampoListaDxf(const std::string& nome)
{
    // The field after the first dot decides, not the last extension: "CAMPO.DXF.BAK" gives "DXF",
    // and so does "CAMPO.DXF".
    const std::size_t p = nome.find('.');
    if (p == std::string::npos)
        return std::nullopt;
    const std::size_t q = nome.find('.', p + 1);
    return Upper(nome.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
}

// A shapefile kept in its own sub-folder N: N.DBF, N.SHP and N.SHX there.
bool shapefileInCartella(const fs::path& dirDXF, const std::string& n)
{
    const fs::path sotto = dirDXF / n;
    std::error_code ec;
    if (!fs::is_directory(sotto, ec))
        return false;
    for (const char* ext : {".DBF", ".SHP", ".SHX"})
        if (!platform::findFileIgnoringCase(sotto, n + ext))
            return false;
    return true;
}

} // namespace

std::unique_ptr<CDxfManArea> CreaDxfManArea(const TRect& pannello, const fs::path& dirDXF, int modalita,
                                            bool tracciamento)
{
    auto a = std::make_unique<CDxfManArea>();
    a->CalcolaAree(pannello, tracciamento);
    if (TRIMALL(dirDXF.string()).empty())
        return a;
    std::error_code ec;
    fs::create_directories(dirDXF, ec);
    if (!fs::is_directory(dirDXF, ec))
        return a;
    a->SelDxf = 0;
    for (fs::directory_iterator it(dirDXF, ec), fine; !ec && it != fine; it.increment(ec)) {
        const std::string nome = it->path().filename().string();
        if (nome.empty() || nome.front() == '.')
            continue;
        if (tracciamento) {
            std::error_code e2;
            if (!it->is_regular_file(e2) || !CorreggiListaDXF(nome))
                continue;
            a->LstDxf2.push_back(nome.substr(0, nome.find('.')));
            // The group is the text before the first "_": "NORD_1.DXF" and "NORD_2.DXF" add two
            // drawings but one group "NORD", since the search keeps a group from being entered
            // twice.
            const std::string gruppo = nome.substr(0, nome.find('_'));
            if (std::find(a->LstDxf1.begin(), a->LstDxf1.end(), gruppo) == a->LstDxf1.end())
                a->LstDxf1.push_back(gruppo);
            continue;
        }
        const auto campo = secondoCampoListaDxf(nome);
        if (modalita == 4 || modalita == 7) {
            // Only a name without a dot can be a shapefile folder, so "CAMPI" is listed as
            // "CAMPI.SHP" when its three files are there.
            if (campo && (*campo == "DXF" || *campo == "KML"))
                a->LstDxf1.push_back(nome);
            else if (!campo && shapefileInCartella(dirDXF, nome))
                a->LstDxf1.push_back(nome + ".SHP");
        } else if (campo && (*campo == "DXF" || *campo == "VKW")) {
            a->LstDxf1.push_back(nome);
        }
    }
    return a;
}

} // namespace velkor
