#include "interface/FontFace.h"

#include "interface/FreeTypeFace.h"

#include <mutex>
#include <string>

std::shared_ptr<FontFace> default_font_face(const char** error)
{
    // Found and loaded once for the whole process; every view shares the face.
    static std::once_flag once;
    static std::shared_ptr<FontFace> face;
    static std::string failure;
    std::call_once(once, [] {
        std::string reason;
        face = FreeTypeFace::LoadMatching("sans-serif", &reason);
        if (!face)
            failure = "no sans-serif font found; install fonts-dejavu-core (" + reason + ")";
    });
    if (!face && error)
        *error = failure.c_str();
    return face;
}
