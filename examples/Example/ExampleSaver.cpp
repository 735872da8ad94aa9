/*
 * Animates a star field in perspective: stars are scattered through the depth range, and each
 * cycle brings them nearer, divides their plane position by their distance and repaints those
 * whose pixels changed. Each star keeps the rectangle it last painted, so an ordinary move
 * blackens just that spot instead of the whole view. Tick draws without locking and relies on its
 * caller holding the window's lock.
 */
#include "ExampleSaver.h"

#include <new>

namespace {

constexpr float kNear = 0.05f;
constexpr float kFar = 1.0f;
// Distance a second: a star takes some six seconds to come from the far plane.
constexpr float kSpeed = 0.16f;
// A longer gap (the window was hidden, the machine busy) is not made up for at once.
constexpr bigtime_t kMaxStep = 100000;
constexpr rgb_color kBlack = { 0, 0, 0, 255 };

} // namespace

// The seed is forced odd because xorshift would stay at zero for ever.
ExampleSaver::ExampleSaver(BlanketModule* module, BView* view, int32 stars, bool preview)
    : Saver(module, view, kTickInterval)
    , fStars(nullptr)
    , fCount(preview ? stars / 3 : stars)
    , fPreview(preview)
    , fLastTick(0)
    , fRandom(uint32(system_time()) | 1)
{
    if (fCount > 0)
        fStars = new (std::nothrow) Star[fCount];
    if (fStars == nullptr)
        fCount = 0;
    for (int32 i = 0; i < fCount; i++)
        Place(&fStars[i], true);
}

ExampleSaver::~ExampleSaver()
{
    delete[] fStars;
}

void ExampleSaver::Tick()
{
    BRect bounds = view->Bounds();
    bigtime_t now = system_time();
    if (bounds != fBounds) {
        view->SetHighColor(kBlack);
        view->FillRect(bounds);
        fBounds = bounds;
        // The fill wiped every star; one still remembering its old spot could be skipped below as
        // unmoved and stay invisible.
        for (int32 i = 0; i < fCount; i++)
            fStars[i].drawn = BRect();
        fLastTick = now;
    }
    bigtime_t step = now - fLastTick;
    if (step > kMaxStep)
        step = kMaxStep;
    fLastTick = now;
    float advance = kSpeed * float(step) / 1e6f;

    float centreX = (bounds.left + bounds.right) / 2;
    float centreY = (bounds.top + bounds.bottom) / 2;
    float scale = (bounds.right - bounds.left) / 2;
    for (int32 i = 0; i < fCount; i++) {
        Star& star = fStars[i];
        star.z -= advance;
        if (star.z < kNear)
            Place(&star, false);
        float x = centreX + star.x / star.z * scale;
        float y = centreY + star.y / star.z * scale;
        // Nearer stars are brighter and, on the full screen, larger.
        float nearness = 1 - star.z / kFar;
        // BRect edges are inclusive, so a side of 1 fills 2 by 2 pixels, once z drops below 0.3.
        float side = !fPreview && nearness > 0.7f ? 1 : 0;
        BRect spot(
            float(int32(x)), float(int32(y)), float(int32(x)) + side, float(int32(y)) + side);
        if (spot == star.drawn)
            continue;
        if (star.drawn.IsValid()) {
            view->SetHighColor(kBlack);
            view->FillRect(star.drawn);
        }
        if (!bounds.Contains(spot.LeftTop()) || !bounds.Contains(spot.RightBottom())) {
            Place(&star, false);
            star.drawn = BRect();
            continue;
        }
        // z is kept within kNear to kFar, so nearness ends at 0.95 and level runs from 60 to 245,
        // inside uint8.
        uint8 level = uint8(60 + 195 * nearness);
        view->SetHighColor(rgb_color { level, level, uint8(level / 2 + 128), 255 });
        view->FillRect(spot);
        star.drawn = spot;
    }
}

void ExampleSaver::Place(Star* star, bool anyDepth)
{
    star->x = Unit();
    star->y = Unit();
    star->z = anyDepth ? kNear + (kFar - kNear) * (Unit() + 1) / 2 : kFar;
    star->drawn = BRect();
}

float ExampleSaver::Unit()
{
    // xorshift32: plenty for scattering stars, and no shared state with other savers.
    fRandom ^= fRandom << 13;
    fRandom ^= fRandom >> 17;
    fRandom ^= fRandom << 5;
    // The top 24 bits fit a float exactly: 0 gives -1, 8388608 gives 0, and 16777215 stays just
    // below 1.
    return float(fRandom >> 8) / float(1 << 23) - 1;
}
