/*
 * Turns a Windows font name and style into a font file on this system, with its metrics. A known
 * family is looked up in its listed files and then through fontconfig under its substitute name;
 * an unknown name goes straight to fontconfig; DejaVu Sans is the last resort for both. FreeType
 * then reads ascent, descent and capital height as fractions of the em. Each answer is cached by
 * name and style under one mutex, which also guards the setup of fontconfig.
 */
#include "display/font_files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "core/stringhe.h"

namespace velkor {

namespace {

// The four files of a family: regular, bold, italic, bold italic. An empty
// entry means the family has no such file.
struct FamilyFiles {
    std::string_view windowsName;  // upper case
    std::string_view fontconfigFamily;
    // A name starting with a slash is a full path; the others lie in the kLiberation folder. The
    // position encodes the style: 1 for bold plus 2 for italic.
    std::array<std::string_view, 4> files;
};

constexpr std::string_view kLiberation = "/usr/share/fonts/truetype/liberation2/";

const std::array<FamilyFiles, 4>& knownFamilies()
{
    static const std::array<FamilyFiles, 4> families{{
        {"ARIAL",
         "Liberation Sans",
         {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
          "LiberationSans-BoldItalic.ttf"}},
        {"TIMES NEW ROMAN",
         "Liberation Serif",
         {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
          "LiberationSerif-BoldItalic.ttf"}},
        {"COURIER NEW",
         "Liberation Mono",
         {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
          "LiberationMono-BoldItalic.ttf"}},
        {"TAHOMA", "", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf", "", ""}},
    }};
    return families;
}

constexpr std::array<std::string_view, 4> kDejaVu{
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"};

bool exists(const std::string& path)
{
    // The error code variant makes a missing or unreachable path count as absent instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string inFolder(std::string_view file)
{
    if (!file.empty() && file.front() == '/')
        return std::string(file);
    return std::string(kLiberation) + std::string(file);
}

// The best of the four files for the style: the exact one, else the upright
// file of the same weight (slanted when italic was asked), else regular.
std::optional<FontFile> pickFromFamily(const std::array<std::string, 4>& files, bool bold, bool italic)
{
    // Bold italic gives 1 + 2 = 3, the last of the four files.
    const int exact = (bold ? 1 : 0) + (italic ? 2 : 0);
    if (exists(files[static_cast<std::size_t>(exact)]))
        return FontFile{files[static_cast<std::size_t>(exact)], 0, false};
    const int upright = bold ? 1 : 0;
    if (exists(files[static_cast<std::size_t>(upright)]))
        return FontFile{files[static_cast<std::size_t>(upright)], 0, italic};
    // When bold was asked but only the regular file exists, the weight is given up and the slant
    // is still requested.
    if (exists(files[0]))
        return FontFile{files[0], 0, italic};
    return std::nullopt;
}

// fontconfig keeps its configuration for the life of the process; it is
// released at exit so that leak checkers see a clean end. Callers hold the
// cache mutex, so this runs once.
bool iniziaFontconfig()
{
    // The static keeps the first outcome, so a failed start is not tried again.
    static const bool ok = [] {
        if (!FcInit())
            return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ok;
}

// fontconfig's match for a family. With `exactFamily` the answer counts only
// when fontconfig found that family (it always answers something).
std::optional<FontFile> askFontconfig(const std::string& family, bool bold, bool italic, bool exactFamily)
{
    // An empty family, as TAHOMA has, ends here, so the search moves on to DejaVu.
    if (family.empty() || !iniziaFontconfig())
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return std::nullopt;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Only outline fonts are asked for.
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitutions must precede the match: the first applies the configured aliases, the
    // second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return std::nullopt;

    std::optional<FontFile> answer;
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0;
    int slant = FC_SLANT_ROMAN;
    // file and matchedFamily point into match, so the answer must be built before match is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Only the first family name of the match is compared, without regard to case.
        const bool familyOk =
            !exactFamily || (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
                             matchedFamily != nullptr &&
                             Upper(reinterpret_cast<const char*>(matchedFamily)) == Upper(family));
        // A slant is requested only if the matched face is upright; a face already italic or
        // oblique would otherwise be slanted twice.
        if (familyOk && exists(reinterpret_cast<const char*>(file)))
            answer = FontFile{reinterpret_cast<const char*>(file), index, italic && slant == FC_SLANT_ROMAN};
    }
    FcPatternDestroy(match);
    return answer;
}

// Reads the metrics of the chosen face; the defaults stay when the file
// cannot be read.
void readMetrics(FontFile& font)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Face face = nullptr;
    // The units per em divide everything below, so a face that reports 0 is left with the default
    // metrics.
    if (FT_New_Face(library, font.path.c_str(), font.faceIndex, &face) == 0 && face->units_per_EM > 0) {
        const double em = face->units_per_EM;
        double ascent = face->ascender / em;
        // FreeType gives the descender as a negative number below the baseline; the sign is turned
        // so that descent is a positive depth.
        double descent = -face->descender / em;
        // The table belongs to the face and must not be used after FT_Done_Face. Version 0xFFFF
        // marks a font without it. When present, its Windows values replace those of the face.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent > 0) {
            ascent = os2->usWinAscent / em;
            descent = os2->usWinDescent / em;
        }
        // Both values are taken together or not at all, so a default is never mixed with a
        // measured one.
        if (ascent > 0.0 && descent >= 0.0) {
            font.ascent = ascent;
            font.descent = descent;
        }
        // The capital H measured, which every Latin font has; the OS/2 value
        // only when it is missing.
        if (FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            // The glyph was loaded unscaled, so the box is in font units: a top of 1400 with 2000
            // units per em gives 0.7.
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            if (box.yMax > box.yMin)
                font.capHeight = static_cast<double>(box.yMax) / em;
        } else if (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) {
            font.capHeight = os2->sCapHeight / em;
        }
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
}

FontFile resolveFile(const std::string& upperName, bool bold, bool italic)
{
    for (const FamilyFiles& family : knownFamilies()) {
        if (family.windowsName != upperName)
            continue;
        std::array<std::string, 4> files;
        for (std::size_t i = 0; i < files.size(); ++i)
            files[i] = family.files[i].empty() ? std::string() : inFolder(family.files[i]);
        if (auto found = pickFromFamily(files, bold, italic))
            return *found;
        // The exact match is required here, because fontconfig would otherwise offer an unrelated
        // family before DejaVu had its turn.
        if (auto found = askFontconfig(std::string(family.fontconfigFamily), bold, italic, true))
            return *found;
        break;
    }
    const bool known = std::any_of(knownFamilies().begin(), knownFamilies().end(),
                                   [&](const FamilyFiles& f) { return f.windowsName == upperName; });
    // An unknown name has no listed substitute, so whatever fontconfig considers closest is
    // accepted.
    if (!known) {
        if (auto found = askFontconfig(upperName, bold, italic, false))
            return *found;
    }
    std::array<std::string, 4> dejavu;
    for (std::size_t i = 0; i < dejavu.size(); ++i)
        dejavu[i] = std::string(kDejaVu[i]);
    if (auto found = pickFromFamily(dejavu, bold, italic))
        return *found;
    // The files may be installed elsewhere, so fontconfig is asked last, with any family accepted.
    if (auto found = askFontconfig("DejaVu Sans", bold, italic, false))
        return *found;
    // An empty path tells the caller that no font was found.
    return {};
}

FontFile resolve(const std::string& upperName, bool bold, bool italic)
{
    FontFile found = resolveFile(upperName, bold, italic);
    if (!found.path.empty())
        readMetrics(found);
    return found;
}

} // namespace

FontFile fontFileFor(std::string_view windowsName, bool bold, bool italic)
{
    static std::mutex mutex;
    static std::map<std::tuple<std::string, bool, bool>, FontFile> cache;

    // Trimming and upper case let " Arial " and "ARIAL" share one entry and match the table's
    // spelling.
    std::string key = TRIMALL(Upper(windowsName));
    // The lock covers the search as well, so two threads cannot resolve the same font at once; a
    // first lookup makes the others wait.
    std::lock_guard lock(mutex);
    auto it = cache.find({key, bold, italic});
    if (it != cache.end())
        return it->second;
    // A failed search is cached too, so a font installed later is not noticed while the process
    // runs.
    FontFile found = resolve(key, bold, italic);
    // The name is moved into the cache only now, since resolve still needed it.
    cache.emplace(std::tuple{std::move(key), bold, italic}, found);
    return found;
}

} // namespace velkor
