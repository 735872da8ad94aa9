#include "StatsReport.h"

#include "ToldMonitor.h"

#include <cstdio>

std::string StatsReport::Quote(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up fail the test below 0x20 and UTF-8 text passes through
    // byte for byte.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string StatsReport::StatsLine(const Run& run)
{
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.3f", run.seconds);
    char cpu[32];
    std::snprintf(cpu, sizeof(cpu), "%.3f", run.cpuSeconds);
    return std::string("{\"seconds\":") + seconds
        + ",\"pixels_drawn\":" + std::to_string(run.window.pixelsDrawn)
        + ",\"lock_acquisitions\":" + std::to_string(run.window.lockAcquisitions)
        + ",\"frames_presented\":" + std::to_string(run.window.framesPresented)
        + ",\"messages_delivered\":" + std::to_string(run.window.messagesDelivered)
        + ",\"mode\":" + Quote(run.mode) + ",\"display\":" + Quote(run.display)
        + ",\"width\":" + std::to_string(run.width) + ",\"height\":" + std::to_string(run.height)
        + ",\"cpu_seconds\":" + cpu + ",\"frames_uploaded\":" + std::to_string(run.framesUploaded)
        + ",\"pixels_uploaded\":" + std::to_string(run.pixelsUploaded)
        + (run.monitorIndex ? ",\"monitor\":{\"index\":" + std::to_string(*run.monitorIndex)
                    + ",\"name\":" + Quote(run.monitorName) + "}"
                            : std::string())
        + "}";
}

bool StatsReport::ParseMonitor(const std::string& value, Run* run)
{
    const std::optional<ToldMonitor> told = ToldMonitor::Parse(value);
    if (!told)
        return false;
    run->monitorIndex = told->index;
    run->monitorName = told->name;
    return true;
}

std::string StatsReport::ObjectsLine(
    const std::vector<thread_info>& threads, const std::vector<sem_info>& sems)
{
    std::string out = "{\"threads\":[";
    for (size_t i = 0; i < threads.size(); i++) {
        // The comma goes before every element but the first, so an empty list gives [].
        out += (i ? "," : "") + std::string("{\"id\":") + std::to_string(threads[i].thread)
            + ",\"name\":" + Quote(threads[i].name) + "}";
    }
    out += "],\"semaphores\":[";
    for (size_t i = 0; i < sems.size(); i++) {
        out += (i ? "," : "") + std::string("{\"id\":") + std::to_string(sems[i].sem)
            + ",\"name\":" + Quote(sems[i].name) + "}";
    }
    return out + "]}";
}
