// A small view to put inside another: view trees delete their children, so its destruction tells
// when the view around it was deleted.
#pragma once

#include "interface/BView.h"

class DeletionMarker : public BView {
public:
    explicit DeletionMarker(bool* deleted)
        : BView(BRect(0, 0, 1, 1), "marker", B_FOLLOW_NONE, 0)
        , fDeleted(deleted)
    { }
    ~DeletionMarker() override { *fDeleted = true; }

private:
    bool* fDeleted;
};
