// libpng reports errors by calling back; ours records the message and jumps back to the caller's
// setjmp, the only way out that libpng allows. Shared by the PNG reader and writer.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <png.h>

struct PngFailure {
    jmp_buf jump;
    char message[200];

    static void OnError(png_structp png, png_const_charp message)
    {
        auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
        std::snprintf(failure->message, sizeof(failure->message), "%s", message);
        longjmp(failure->jump, 1);
    }

    static void OnWarning(png_structp, png_const_charp) { }
};
