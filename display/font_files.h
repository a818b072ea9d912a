// Which font file draws a font the system asks for by its Windows name.
//
// The drawing code names Windows fonts ("TAHOMA", "ARIAL", "Times new roman",
// "COURIER NEW"). They map to free fonts installed by the setup script:
//  - ARIAL, TIMES NEW ROMAN, COURIER NEW -> Liberation Sans, Serif, Mono
//    (fonts-liberation2; same letter widths as the Windows fonts);
//  - TAHOMA -> the Tahoma of fonts-wine (regular and bold; it has no italic,
//    so italic is slanted by the renderer);
//  - any other name -> whatever fontconfig matches for it;
// and, when none of these is installed, DejaVu Sans (fonts-dejavu-core).
// Bold and italic are separate files: a style the family lacks is made by
// slanting (italic) or taken from the regular file (bold).
#pragma once

#include <string>
#include <string_view>

namespace velkor {

struct FontFile {
    std::string path;          // empty when no font file at all was found
    int faceIndex = 0;         // face inside a collection file
    bool slantItalic = false;  // italic asked for, the file is upright: slant it
    // Metrics as fractions of the font height (the em): the height of a
    // capital letter, and the ascent and descent the Windows font engine
    // uses for a line of text (the OS/2 "win" values, else the font's own).
    double capHeight = 0.72;
    double ascent = 0.9;
    double descent = 0.22;
};

// Thread-safe; answers are remembered per (name, bold, italic).
FontFile fontFileFor(std::string_view windowsName, bool bold, bool italic);

} // namespace velkor
