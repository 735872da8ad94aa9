// libX11 and libXrandr reached through dlopen, so that saverhost needs them only when it shows
// windows on X11. The libraries stay loaded for the life of the process (SDL has them loaded
// anyway); looking a symbol up again is cheap.
#pragma once

class X11Library {
public:
    // The function called `name` in libX11 (libXrandr for Randr), or null when the library or
    // the function is missing.
    template <typename Function> static Function* X11(const char* name)
    {
        return reinterpret_cast<Function*>(Symbol(kX11, name));
    }
    template <typename Function> static Function* Randr(const char* name)
    {
        return reinterpret_cast<Function*>(Symbol(kRandr, name));
    }

private:
    enum Which { kX11, kRandr };
    static void* Symbol(Which library, const char* name);
};
