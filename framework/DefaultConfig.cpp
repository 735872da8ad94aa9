#include "DefaultConfig.h"

#include "interface/BStringView.h"
#include "interface/BView.h"
#include "support/Demangle.h"

#include <new>
#include <string>
#include <typeinfo>

DefaultConfig::DefaultConfig(BlanketModule* module, BView* view)
    : Config(module, view, true)
{
    // The module's dynamic class, as declared: "OrrenKorve", or "Outer::Inner" when nested.
    std::string name = module != nullptr ? demangled_name(typeid(*module)) : std::string();
    BStringView* label = new (std::nothrow) BStringView(BRect(10, 10, 200, 35), "Module name",
        name.c_str(), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    if (label != nullptr)
        view->AddChild(label, nullptr);

    // The preview keeps 4:3 along the bottom edge; the label keeps its fixed frame, so in short
    // host views the two overlap.
    BRect r = view->Bounds();
    r.left += 10;
    r.right -= 10;
    r.bottom -= 10;
    r.top = r.bottom - (r.right - r.left) / 4 * 3;
    BView* preview = PlacePreview(r, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    if (preview != nullptr)
        view->AddChild(preview, nullptr);
}
