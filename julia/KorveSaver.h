// The Julia saver: whenever no picture is being drawn, a tick starts a render thread that paints
// the next one with a new random parameter.
#pragma once

#include "BlanketModule.h"
#include "kernel/Kernel.h"

#include <atomic>

class KorveSaver : public BlanketModule::Saver {
public:
    // Ticks every 20000 microseconds; reseeds the process-wide generator from the time.
    KorveSaver(BlanketModule* module, BView* view);
    // Kills a render still running (the half picture stays) and collects the thread.
    ~KorveSaver() override;

    // With the window locked: starts the next picture unless one is being drawn.
    void Tick() override;

    // Span of the complex plane across the view's shorter side.
    double extent;
    // The current or last render thread; -1 before the first.
    thread_id renderThread;
    // True from the start of a render until its thread has painted the last pixel (or given up).
    std::atomic<bool> rendering;
};
