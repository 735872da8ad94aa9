/*
 * Builds the window with its host view and takes both down again, whoever holds the view by then.
 */
#include "HeadlessWindow.h"

#include "interface/BView.h"
#include "interface/BWindow.h"

HeadlessWindow::HeadlessWindow(int32 width, int32 height, bool show, const char* title)
    : fWindow(new BWindow(BRect(0, 0, width - 1, height - 1), title))
    , fHostView(new BView(fWindow->Bounds(), "host", B_FOLLOW_ALL_SIDES, B_WILL_DRAW))
{
    fWindow->AddChild(fHostView);
    if (show)
        fWindow->Show();
}

HeadlessWindow::~HeadlessWindow()
{
    // This must be asked before Quit, which deletes the views still in the window.
    bool inWindow = fHostView->Window() != nullptr || fHostView->Parent() != nullptr;
    fWindow->Quit();
    if (!inWindow)
        delete fHostView;
}
