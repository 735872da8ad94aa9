#include "interface/ViewPainter.h"

#include "interface/ViewTree.h"

ViewPainter::ViewPainter(BView* view)
    : fLock(view)
{
    BWindow* window = fLock.Window();
    if (window == nullptr)
        return;
    fView = &ViewTree::Of(view);
    fWindow = &ViewTree::Of(window);
    ViewTree::Refresh(view, *fWindow);
    DrawingPace::Charge(fView->paceCost, &fWindow->changes);
    fClip = fView->clip;
    if (!fClip.IsEmpty())
        fWindow->framebuffer.CloseChanged();
}

ViewPainter::~ViewPainter()
{
    if (fView == nullptr || fClip.IsEmpty())
        return;
    // Closes the record again, so that later single pixels start a new rectangle.
    fWindow->framebuffer.CloseChanged();
    fWindow->CountPixels(fPainted);
}

void ViewPainter::Fill(const PixelRect& area, rgb_color color)
{
    const PixelRect r = area & fClip;
    if (r.IsEmpty())
        return;
    fWindow->framebuffer.Fill(r, color);
    fPainted += uint64(r.Width()) * uint64(r.Height());
}
