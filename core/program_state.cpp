/*
 * Holds the shared program state and fills its folders from the settings file, turning each stored
 * text into a normalized path or falling back to a default.
 */
#include "core/program_state.h"

#include "core/ini_file.h"
#include "core/stringhe.h"
#include "platform/file_system.h"

namespace velkor {

ProgramState& programState()
{
    // Built on the first call; the language makes that first construction safe between threads.
    static ProgramState state;
    return state;
}

std::optional<std::filesystem::path> cartellaDaImpostazione(std::string_view stored,
                                                            const std::filesystem::path& base)
{
    const std::string text = platform::toNativeSeparators(TRIMALL(stored));
    if (text.empty())
        return std::nullopt;
    // On Linux such a path would count as relative and end up below `base`, so it is refused
    // before std::filesystem sees it.
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return std::nullopt;
    const std::filesystem::path p(text);
    return (p.is_absolute() ? p : base / p).lexically_normal();
}

void leggiCartelle(const IniFile& ini, ProgramState& state)
{
    auto folder = [&](std::string_view key, const std::filesystem::path& def) {
        const auto stored = cartellaDaImpostazione(ini.readString("Dir", key, ""), state.Directory);
        return stored ? *stored : def.lexically_normal();
    };
    const std::filesystem::path& d = state.Directory;
    // Must be read before DirLavKML and DirLavDemo, whose defaults are built from it.
    state.DirLavori = folder("DirData", d / "Data/");
    state.DirLavBuffer = folder("DirDataBuffer", d / "Data_Buffer/");
    state.DirLavKML = folder("DirLavKML", state.DirLavori / "KML/");
    state.DirLavDemo = folder("DirLavDemo", state.DirLavori / "Demo/");
    state.DirDrv = folder("DirDrv", d / "DRV/");
    state.DirDXF = folder("DirDXF", d / "DXF/");
    state.DirPictures = folder("DirPictures", d / "Pictures/");
    state.DirSupport = folder("DirSupport", d / "SUPPORT/");
    state.DirTmp = folder("DirTmp", d / "TMP/");
}

} // namespace velkor
