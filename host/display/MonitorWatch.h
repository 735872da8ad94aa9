// A display's monitors, kept up to date as they come and go, for a process that waits on many
// things at once (the --all-monitors parent): the display says when its monitors change by making
// Fd() readable, and Update() reads what it said, so no one has to look again on a timer.
#pragma once

#include "display/MonitorGeometry.h"
#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

class MonitorWatch {
public:
    virtual ~MonitorWatch() = default;

    // Readable when the display has something to say; -1 once the display is lost.
    virtual int Fd() const = 0;
    // Reads what the display said, without waiting for more; with `sync`, first waits (bounded)
    // until it has answered everything asked so far, so that List() is as the display has it now.
    // False when the display is lost.
    virtual bool Update(bool sync) = 0;
    // The monitors as last read, in the display's order: B_OK with at least one, else a status
    // and a one-line reason (none, or the display lost).
    virtual status_t List(std::vector<MonitorGeometry>* monitors, std::string* error) const = 0;
};
