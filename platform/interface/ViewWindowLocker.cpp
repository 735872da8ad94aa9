/*
 * Reads the view's window without a lock, locks that window, then reads again, keeping it only if
 * both reads agree; the destructor unlocks just what was kept.
 */
#include "interface/ViewWindowLocker.h"

#include "interface/BView.h"
#include "interface/BWindow.h"

ViewWindowLocker::ViewWindowLocker(const BView* view)
{
    if (view == nullptr)
        return;
    for (;;) {
        BWindow* window = view->Window();
        if (window == nullptr)
            return;
        if (!window->Lock()) {
            fFailed = true;
            return;
        }
        if (view->Window() == window) {
            fWindow = window;
            return;
        }
        window->Unlock();
    }
}

ViewWindowLocker::~ViewWindowLocker()
{
    if (fWindow != nullptr)
        fWindow->Unlock();
}
