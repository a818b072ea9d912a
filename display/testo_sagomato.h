// Texts that cannot be set letter by letter: Arabic script (Uyghur: right
// to left, each letter in its joined form) and Chinese. They are shaped
// with HarfBuzz into glyph runs of a font that covers the script (Noto Sans
// Arabic, WenQuanYi Micro Hei), and the glyphs' FreeType outlines are drawn
// like any other path. Latin texts never come here: they keep the canvas's
// own font engine and pixels.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <agg_path_storage.h>

namespace velkor {

enum class Scrittura { Latina, Araba, Cjk };

// The script a text needs: Araba when it holds an Arabic-script letter, Cjk
// when it holds a CJK ideograph, kana or full-width form, else Latina.
Scrittura ScritturaDi(std::u32string_view codes);

// The font file for a script ("" for Latina or when it is not installed).
std::string FontPerScrittura(Scrittura s, bool bold);

struct GlifoSagomato {
    unsigned indice = 0;   // glyph index in the font
    unsigned cluster = 0;  // byte offset of its first character in the text
    double x = 0.0;        // pen position from the run's start, pixels, along the baseline
    double y = 0.0;        // pixels, downwards
};

struct TestoSagomato {
    std::vector<GlifoSagomato> glifi; // in drawing order, left to right
    double larghezza = 0.0;
    bool destraSinistra = false;
};

class Sagomatore {
public:
    Sagomatore();
    ~Sagomatore();
    Sagomatore(const Sagomatore&) = delete;
    Sagomatore& operator=(const Sagomatore&) = delete;

    // Shapes `utf8` with the font at `altezza` pixels; false when the font
    // cannot be loaded.
    bool Sagoma(std::string_view utf8, const std::string& font, double altezza, TestoSagomato& out);
    // Appends the outline of glyph `indice` of the font last shaped with,
    // its origin at (x, y), turned by `angolo` (radians, as the canvas
    // turns text), upside down when `capovolto`.
    bool Contorno(unsigned indice, double x, double y, double angolo, bool capovolto, agg::path_storage& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace velkor
