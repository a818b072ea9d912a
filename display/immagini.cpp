#include "display/immagini.h"

#include <algorithm>

#include "core/stringhe.h"
#include "display/image_files.h"
#include "platform/file_system.h"

namespace velkor {

const std::vector<std::pair<std::string_view, ListaImmagini>>& ListeImmagini()
{
    static const std::vector<std::pair<std::string_view, ListaImmagini>> lists{
        {"IL_Check_64", {"IL_Check_64.png", 64, 64}},
        {"IL_Contatti_24", {"IL_Contatti_24.png", 24, 24}},
        {"IL_Device_80x72", {"IL_Device_80x72.png", 80, 72}},
        {"IL_Info_40", {"IL_Info_40.png", 40, 40}},
        {"IL_Pulsanti_80", {"IL_Pulsanti_80.png", 80, 80}},
        {"IL_Manuale_80", {"IL_Manuale_80.png", 80, 80}},
        {"IL_Manuale_40", {"IL_Manuale_40.png", 40, 40}},
        {"IL_PulsGraf_Day50", {"IL_PulsGraf_Day50.png", 50, 50}},
        {"IL_PulsGraf_Night50", {"IL_PulsGraf_Night50.png", 50, 50}},
        {"IL_PulsMod_Day50", {"IL_PulsMod_Day50.png", 50, 50}},
        {"IL_PulsMod_Night50", {"IL_PulsMod_Night50.png", 50, 50}},
        {"IL_FlashIcon_256", {"IL_FlashIcon_256.png", 256, 256}},
        {"IL_FlashIconSmall_96", {"IL_FlashIconSmall_96.png", 96, 96}},
        {"IL_FlashIconServer_192", {"IL_FlashIconServer_192.png", 192, 192}},
    };
    return lists;
}

namespace {

const ListaImmagini& lista(std::string_view name)
{
    for (const auto& [n, l] : ListeImmagini())
        if (n == name)
            return l;
    static const ListaImmagini none{"", 1, 1};
    return none;
}

const Image32* paio(const std::vector<std::array<Image32, 2>>& pairs, int n, int CombineColor)
{
    if (n < 0 || static_cast<std::size_t>(n) >= pairs.size() || CombineColor < 0 || CombineColor > 1)
        return nullptr;
    const Image32& img = pairs[static_cast<std::size_t>(n)][static_cast<std::size_t>(CombineColor)];
    return img.isNull() ? nullptr : &img;
}

} // namespace

const Image32* TImmagini::Bmp_PulsGraf_DN(int n, int CombineColor) const
{
    return paio(Bmp_PulsGraf, n, CombineColor);
}

const Image32* TImmagini::Bmp_PulsMod_DN(int n, int CombineColor) const
{
    return paio(Bmp_PulsMod, n, CombineColor);
}

std::vector<Image32> TagliaStriscia(const Image32& strip, int width, int height)
{
    std::vector<Image32> out;
    if (strip.isNull() || width <= 0 || height <= 0 || strip.height() != height)
        return out;
    for (int x = 0; x + width <= strip.width(); x += width)
        out.push_back(strip.copy(x, 0, width, height));
    return out;
}

std::vector<Image32> CaricaStriscia(const std::filesystem::path& file, int width, int height)
{
    const auto strip = readPng(file);
    if (!strip)
        return {};
    return TagliaStriscia(*strip, width, height);
}

namespace {

bool nomeSemplice(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::optional<std::filesystem::path> fileImmagine(const std::filesystem::path& dir, const std::string& name)
{
    if (!nomeSemplice(name))
        return std::nullopt;
    for (const char* ext : {".bmp", ".png"})
        if (auto found = platform::findFileIgnoringCase(dir, name + ext))
            return found;
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> ScegliPresentazione(const std::filesystem::path& DirPictures,
                                                         const TCandidatiPresentazione& c)
{
    std::optional<std::filesystem::path> found;
    if (c.Industria40Attivo) {
        found = fileImmagine(DirPictures, TRIMALL(c.Industria40Picture));
        if (!found)
            found = fileImmagine(DirPictures, TRIMALL(c.Macchina));
    }
    if (c.PandrelAttivo)
        if (auto seeder = fileImmagine(DirPictures, TRIMALL(c.Attrezzatura)))
            found = seeder;
    if (!found)
        found = fileImmagine(DirPictures, std::string("VELKOR_") + c.Lettera);
    return found;
}

namespace {

// The picture drawn at the top-left of a white picture of its size.
Image32 suBianco(const Image32& img)
{
    Image32 out(img.width(), img.height(), 0xFFFFFFFFu);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const std::uint32_t p = img.pixel(x, y);
            const std::uint32_t a = p >> 24;
            std::uint32_t rgb = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t c = (p >> shift) & 0xFF;
                const std::uint32_t mixed = (c * a + 255u * (255u - a) + 127u) / 255u;
                rgb |= mixed << shift;
            }
            out.setPixel(x, y, 0xFF000000u | rgb);
        }
    return out;
}

std::vector<std::array<Image32, 2>> coppie(std::vector<Image32> day, std::vector<Image32> night)
{
    std::vector<std::array<Image32, 2>> out;
    const std::size_t n = std::min(day.size(), night.size());
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({std::move(day[i]), std::move(night[i])});
    return out;
}

} // namespace

std::shared_ptr<const TImmagini> CreaTutteBmp(const std::filesystem::path& cartellaImmagini,
                                              const std::optional<std::filesystem::path>& presentazione)
{
    auto load = [&](std::string_view name) {
        const ListaImmagini& l = lista(name);
        return CaricaStriscia(cartellaImmagini / std::string(l.file), l.width, l.height);
    };
    auto img = std::make_shared<TImmagini>();
    img->Bmp_Check = load("IL_Check_64");
    img->Bmp_Contatti = load("IL_Contatti_24");
    img->Bmp_Device = load("IL_Device_80x72");
    img->Bmp_Info = load("IL_Info_40");
    img->Bmp_Pulsanti = load("IL_Pulsanti_80");
    img->Bmp_Manuale_80 = load("IL_Manuale_80");
    img->Bmp_Manuale_40 = load("IL_Manuale_40");
    img->Bmp_FlashIcon = load("IL_FlashIcon_256");
    img->Bmp_FlashIconServer = load("IL_FlashIconServer_192");
    img->Bmp_FlashIconSmall = load("IL_FlashIconSmall_96");
    img->Bmp_PulsGraf = coppie(load("IL_PulsGraf_Day50"), load("IL_PulsGraf_Night50"));
    img->Bmp_PulsMod = coppie(load("IL_PulsMod_Day50"), load("IL_PulsMod_Night50"));
    if (presentazione)
        if (auto picture = readImageFile(*presentazione); picture && !picture->isNull())
            img->Bmp_Presentazione = suBianco(*picture);
    return img;
}

std::shared_ptr<const TImmagini> ConPresentazione(const TImmagini* base,
                                                  const std::filesystem::path& presentazione)
{
    auto picture = readImageFile(presentazione);
    if (!picture || picture->isNull())
        return nullptr;
    auto img = base ? std::make_shared<TImmagini>(*base) : std::make_shared<TImmagini>();
    img->Bmp_Presentazione = suBianco(*picture);
    return img;
}

bool ImgCheckPFormat(const Image32& bitmap)
{
    return !bitmap.isNull();
}

} // namespace velkor
