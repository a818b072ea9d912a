// The tidy-up of the picture folder made at start: the picture of a numbered
// catalogue device and the one of the same name without number share one
// name. When "X2.bmp" exists, "X.bmp" becomes "X1.bmp", or is deleted when
// "X1.bmp" is already there; together with the rule that a trailing "1" does
// not tell two device names apart, "X" and "X1" then show one picture.
#pragma once

#include <filesystem>

namespace velkor {

struct EsitoRiordinoImmagini {
    int rinominate = 0;
    int eliminate = 0;
    int fallite = 0;  // renames or deletions the file system refused
};

// Runs the tidy-up on the folder's "*.bmp" files (extension in any case).
// Names are matched without regard to case; files that cannot be renamed or
// deleted are left and the next one is tried. A missing folder does nothing.
EsitoRiordinoImmagini ToolImagesLoadList(const std::filesystem::path& DirPictures);

} // namespace velkor
