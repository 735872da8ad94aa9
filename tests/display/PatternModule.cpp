// A test add-on whose saver paints a fixed picture that is easy to recognise on screen: a white
// one-pixel frame around four quadrants of distinct colours (red, green, blue and a dark teal, so
// that a swapped channel or a shifted row shows). It repaints whenever the picture is not there,
// after a resize, say, and otherwise leaves the framebuffer alone, so that the screen settles.
#include "BlanketModule.h"
#include "ModuleExports.h"
#include "interface/BView.h"
#include "interface/BWindow.h"

#include <new>

namespace {

constexpr rgb_color kFrame = { 255, 255, 255, 255 };
constexpr rgb_color kQuadrants[4]
    = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 20, 90, 130, 255 } };

} // namespace

// Outside any namespace: the default panel shows the module's class name, "PatternModule".
class PatternSaver : public BlanketModule::Saver {
public:
    PatternSaver(BlanketModule* module, BView* view)
        : Saver(module, view, 20000)
    { }

    void Tick() override
    {
        BRect bounds = view->Bounds();
        int32 width = int32(bounds.Width()) + 1;
        int32 height = int32(bounds.Height()) + 1;
        if (width < 4 || height < 4)
            return;
        if (bounds == fPainted && Intact(width, height))
            return;
        view->SetHighColor(kFrame);
        view->FillRect(BRect(0, 0, float(width - 1), float(height - 1)));
        float midX = float(width / 2), midY = float(height / 2);
        const BRect parts[4] = { BRect(1, 1, midX - 1, midY - 1),
            BRect(midX, 1, float(width - 2), midY - 1), BRect(1, midY, midX - 1, float(height - 2)),
            BRect(midX, midY, float(width - 2), float(height - 2)) };
        for (int i = 0; i < 4; i++) {
            view->SetHighColor(kQuadrants[i]);
            view->FillRect(parts[i]);
        }
        fPainted = bounds;
    }

private:
    // Whether the picture is still in the window's pixels: the frame's corners and a pixel of
    // each quadrant (anything that repaints the view wipes at least those).
    bool Intact(int32 width, int32 height) const
    {
        BWindow* window = view->Window();
        if (window == nullptr)
            return false;
        int32 x0 = 0, y0 = 0;
        for (BView* v = view; v != nullptr; v = v->Parent()) {
            x0 += int32(v->Frame().left);
            y0 += int32(v->Frame().top);
        }
        const Framebuffer& pixels = window->Pixels();
        auto at = [&](int32 x, int32 y) {
            x += x0, y += y0;
            if (x < 0 || y < 0 || x >= pixels.Width() || y >= pixels.Height())
                return rgb_color { 0, 0, 0, 1 };
            return pixels.PixelAt(x, y);
        };
        return at(0, 0) == kFrame && at(width - 1, height - 1) == kFrame
            && at(1, 1) == kQuadrants[0] && at(width - 2, 1) == kQuadrants[1]
            && at(1, height - 2) == kQuadrants[2] && at(width - 2, height - 2) == kQuadrants[3];
    }

    BRect fPainted;
};

class PatternModule : public BlanketModule {
public:
    explicit PatternModule(BMessage* archive)
        : BlanketModule(archive)
    { }

    Saver* StartSaving(BView* view, bool preview) override
    {
        return new (std::nothrow) PatternSaver(this, view);
    }
};

BArchivable* instantiate_module(BMessage* archive)
{
    return new (std::nothrow) PatternModule(archive);
}
