// The lines that --stats and --objects print at exit: one JSON object each.
#pragma once

#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <optional>
#include <string>
#include <vector>

class StatsReport {
public:
    struct Run {
        double seconds = 0;
        WindowStats window {};
        std::string mode; // "save" or "config"
        std::string display; // the backend's name
        int32 width = 0;
        int32 height = 0;
        double cpuSeconds = 0;
        uint64 framesUploaded = 0;
        uint64 pixelsUploaded = 0;
        // The monitor covered, for a saver of --all-monitors (MonitorFanout::kMonitor).
        std::optional<int32> monitorIndex;
        std::string monitorName;
    };

    // The monitor of a kMonitor value (ToldMonitor) into `run`; false when it is none.
    static bool ParseMonitor(const std::string& value, Run* run);

    // {"seconds":..,"pixels_drawn":..,"lock_acquisitions":..,"frames_presented":..,
    //  "messages_delivered":..,"mode":..,"display":..,"width":..,"height":..,"cpu_seconds":..,
    //  "frames_uploaded":..,"pixels_uploaded":..[,"monitor":{"index":..,"name":..}]}
    // width and height are the window's at the end; cpu_seconds the process's user and system
    // time; frames_uploaded and pixels_uploaded what presenting sent on (see Display.h); monitor
    // the one a saver of --all-monitors covered.
    static std::string StatsLine(const Run& run);

    // {"threads":[{"id":..,"name":..},..],"semaphores":[{"id":..,"name":..},..]}
    static std::string ObjectsLine(
        const std::vector<thread_info>& threads, const std::vector<sem_info>& sems);

    static std::string Quote(const std::string& text);
};
