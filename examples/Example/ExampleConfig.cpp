#include "ExampleConfig.h"

#include "Example.h"

#include <cstdio>
#include <new>

ExampleConfig::ExampleConfig(Example* module, BView* view)
    : Config(module, view, true)
{
    // Both children go in under one lock, so the preview saver, already polling, finds its view
    // placed and attached at once. Nothing here may stop a saver while holding the lock.
    ViewWindowLocker locker(view);
    if (!locker.IsLocked())
        return;

    BRect b = view->Bounds();
    char text[64];
    std::snprintf(text, sizeof(text), "Example: %d stars", int(module->Stars()));
    BStringView* label = new (std::nothrow)
        BStringView(BRect(b.left + 10, b.top + 10, b.right - 10, b.top + 30), "Stars", text);
    if (label != nullptr)
        view->AddChild(label, nullptr);

    BView* preview = PlacePreview(BRect(b.left + 10, b.top + 40, b.right - 10, b.bottom - 10),
        B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    if (preview != nullptr)
        view->AddChild(preview, nullptr);
}

ExampleConfig::~ExampleConfig() { }
