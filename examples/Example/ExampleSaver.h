// Stars drifting towards the viewer out of the middle of the view. Tick moves them by the time
// that really passed, so they keep a steady pace whatever the tick thread's pauses and the cost
// of each cycle, and redraws only the pixels of stars that moved.
#pragma once

#include <saverhost/Module.h>

class ExampleSaver : public BlanketModule::Saver {
public:
    // About 30 frames a second: the pause after each cycle.
    static constexpr bigtime_t kTickInterval = 33333;

    // `stars` stars; in a preview (a panel's small view) they are one pixel each and fewer.
    ExampleSaver(BlanketModule* module, BView* view, int32 stars, bool preview);
    ~ExampleSaver() override;

    // With the window locked: clears the view when its size changed, then moves and redraws.
    void Tick() override;

private:
    struct Star {
        float x, y; // in the plane at distance 1, -1 to 1
        float z; // distance, kNear to kFar
        BRect drawn; // where it is on screen; invalid when not drawn
    };

    void Place(Star* star, bool anyDepth);
    float Unit(); // pseudo-random in [-1, 1)

    Star* fStars; // owned; null when none could be made
    int32 fCount;
    bool fPreview;
    BRect fBounds; // the view's bounds at the last clearing; invalid before the first
    bigtime_t fLastTick;
    uint32 fRandom;
};
