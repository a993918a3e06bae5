// DefaultFonts: the TrueType files text is drawn with when a label names none: DejaVu Sans and DejaVu Sans
// Bold, found where the system keeps its fonts.
//
// Each is looked up once per process, in this order:
//   1. the setting TWIRLO_FONT_REGULAR / TWIRLO_FONT_BOLD (an environment variable naming a file);
//   2. DejaVuSans.ttf / DejaVuSans-Bold.ttf anywhere below the system's font folders: "fonts" in every
//      folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) and in $XDG_DATA_HOME
//      (default ~/.local/share).
// A font found nowhere is reported once, as an error that says what to install or set; its path is then
// empty and text in it is not drawn.
#pragma once

#include <string>

namespace Engine::DefaultFonts {

/// The regular face's file, or empty when none was found.
const std::string& Regular();
/// The bold face's file, or empty when none was found.
const std::string& Bold();

/// The lookup itself, not cached: the file `setting` names, else the first `fileName` in the font folders;
/// empty, with the error logged, when there is none.
std::string Locate(const char* setting, const std::string& fileName);

} // namespace Engine::DefaultFonts
