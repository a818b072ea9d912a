#include "display/testo_sagomato.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <filesystem>

namespace velkor {

namespace {

bool sagInIntervallo(char32_t c, char32_t a, char32_t b) { return c >= a && c <= b; }

bool sagAraba(char32_t c)
{
    return sagInIntervallo(c, 0x0600, 0x06FF) || sagInIntervallo(c, 0x0750, 0x077F) ||
           sagInIntervallo(c, 0x08A0, 0x08FF) || sagInIntervallo(c, 0xFB50, 0xFDFF) ||
           sagInIntervallo(c, 0xFE70, 0xFEFF);
}

bool sagCjk(char32_t c)
{
    return sagInIntervallo(c, 0x2E80, 0x2FDF) || sagInIntervallo(c, 0x3000, 0x30FF) ||
           sagInIntervallo(c, 0x3400, 0x4DBF) || sagInIntervallo(c, 0x4E00, 0x9FFF) ||
           sagInIntervallo(c, 0xF900, 0xFAFF) || sagInIntervallo(c, 0xFF00, 0xFFEF);
}

// The outline of a glyph into an AGG path: FreeType's units are 1/64 pixel
// with y upwards.
struct SagPenna {
    agg::path_storage* path;
    double x, y, c, s, verso;
    bool aperto = false;

    void punto(const FT_Vector* v, double& px, double& py) const
    {
        const double gx = v->x / 64.0;
        const double gy = -verso * v->y / 64.0;
        px = x + gx * c - gy * s;
        py = y + gx * s + gy * c;
    }
};

int sagMuovi(const FT_Vector* to, void* u)
{
    auto* p = static_cast<SagPenna*>(u);
    if (p->aperto)
        p->path->close_polygon();
    double x = 0, y = 0;
    p->punto(to, x, y);
    p->path->move_to(x, y);
    p->aperto = true;
    return 0;
}

int sagLinea(const FT_Vector* to, void* u)
{
    auto* p = static_cast<SagPenna*>(u);
    double x = 0, y = 0;
    p->punto(to, x, y);
    p->path->line_to(x, y);
    return 0;
}

int sagConica(const FT_Vector* c1, const FT_Vector* to, void* u)
{
    auto* p = static_cast<SagPenna*>(u);
    double cx = 0, cy = 0, x = 0, y = 0;
    p->punto(c1, cx, cy);
    p->punto(to, x, y);
    p->path->curve3(cx, cy, x, y);
    return 0;
}

int sagCubica(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
{
    auto* p = static_cast<SagPenna*>(u);
    double ax = 0, ay = 0, bx = 0, by = 0, x = 0, y = 0;
    p->punto(c1, ax, ay);
    p->punto(c2, bx, by);
    p->punto(to, x, y);
    p->path->curve4(ax, ay, bx, by, x, y);
    return 0;
}

} // namespace

struct Sagomatore::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buf = nullptr;
    std::string percorso;
    std::string rifiutato; // a file FreeType could not open: not read again on every text
    double altezza = 0.0;

    ~Impl()
    {
        if (buf != nullptr)
            hb_buffer_destroy(buf);
        chiudi();
        if (lib != nullptr)
            FT_Done_FreeType(lib);
    }

    void chiudi()
    {
        if (font != nullptr)
            hb_font_destroy(font);
        font = nullptr;
        if (face != nullptr)
            FT_Done_Face(face);
        face = nullptr;
        percorso.clear();
        altezza = 0.0;
    }

    bool prepara(const std::string& file, double h)
    {
        if (lib == nullptr && FT_Init_FreeType(&lib) != 0)
            return false;
        if (file != percorso) {
            if (file == rifiutato)
                return false;
            chiudi();
            if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
                face = nullptr;
                rifiutato = file;
                return false;
            }
            percorso = file;
        }
        if (h != altezza) {
            if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(h * 64.0)), 72, 72) != 0)
                return false;
            altezza = h;
            if (font != nullptr)
                hb_font_destroy(font);
            font = hb_ft_font_create_referenced(face);
        }
        return font != nullptr;
    }
};

Scrittura ScritturaDi(std::u32string_view codes)
{
    Scrittura s = Scrittura::Latina;
    for (const char32_t c : codes) {
        if (sagAraba(c))
            return Scrittura::Araba;
        if (sagCjk(c))
            s = Scrittura::Cjk;
    }
    return s;
}

namespace {

std::string sagCercaFont(Scrittura s, bool bold)
{
    std::vector<std::string> candidati;
    if (s == Scrittura::Araba) {
        const std::string base = "/usr/share/fonts/truetype/noto/";
        candidati = bold ? std::vector<std::string>{base + "NotoSansArabic-Bold.ttf", base + "NotoSansArabic-Regular.ttf"}
                         : std::vector<std::string>{base + "NotoSansArabic-Regular.ttf"};
        candidati.push_back(base + "NotoNaskhArabic-Regular.ttf");
    } else if (s == Scrittura::Cjk) {
        candidati = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"};
    }
    std::error_code ec;
    for (const std::string& c : candidati)
        if (std::filesystem::is_regular_file(c, ec))
            return c;
    return {};
}

} // namespace

std::string FontPerScrittura(Scrittura s, bool bold)
{
    // Asked for every Arabic or Chinese text the drawing thread measures or
    // draws: the font folders are looked at once, not on every text.
    static const std::string trovati[2][2] = {
        {sagCercaFont(Scrittura::Araba, false), sagCercaFont(Scrittura::Araba, true)},
        {sagCercaFont(Scrittura::Cjk, false), sagCercaFont(Scrittura::Cjk, true)},
    };
    if (s == Scrittura::Araba)
        return trovati[0][bold ? 1 : 0];
    if (s == Scrittura::Cjk)
        return trovati[1][bold ? 1 : 0];
    return {};
}

Sagomatore::Sagomatore() : d_(std::make_unique<Impl>()) {}
Sagomatore::~Sagomatore() = default;

bool Sagomatore::Sagoma(std::string_view utf8, const std::string& font, double altezza, TestoSagomato& out)
{
    out = {};
    if (!d_->prepara(font, altezza))
        return false;
    if (d_->buf == nullptr)
        d_->buf = hb_buffer_create();
    hb_buffer_t* b = d_->buf;
    hb_buffer_reset(b);
    hb_buffer_add_utf8(b, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_guess_segment_properties(b);
    out.destraSinistra = hb_buffer_get_direction(b) == HB_DIRECTION_RTL;
    hb_shape(d_->font, b, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    double penna = 0.0;
    double pennaY = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        GlifoSagomato g;
        g.indice = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.x = penna + pos[i].x_offset / 64.0;
        g.y = pennaY - pos[i].y_offset / 64.0;
        out.glifi.push_back(g);
        penna += pos[i].x_advance / 64.0;
        pennaY -= pos[i].y_advance / 64.0;
    }
    out.larghezza = penna;
    return true;
}

bool Sagomatore::Contorno(unsigned indice, double x, double y, double angolo, bool capovolto, agg::path_storage& path)
{
    if (d_->face == nullptr || FT_Load_Glyph(d_->face, indice, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
        d_->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    SagPenna p{&path, x, y, std::cos(angolo), std::sin(angolo), capovolto ? -1.0 : 1.0};
    FT_Outline_Funcs f{};
    f.move_to = sagMuovi;
    f.line_to = sagLinea;
    f.conic_to = sagConica;
    f.cubic_to = sagCubica;
    if (FT_Outline_Decompose(&d_->face->glyph->outline, &f, &p) != 0)
        return false;
    if (p.aperto)
        path.close_polygon();
    return true;
}

} // namespace velkor
