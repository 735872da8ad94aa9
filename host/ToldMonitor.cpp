#include "ToldMonitor.h"

#include <charconv>

namespace {

// Digits alone (no sign, no spaces), into [0, most]; nothing when there are none or it is more.
bool read_number(std::string_view text, int32 most, int32* value)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    int32 number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    if (number > most)
        return false;
    *value = number;
    return true;
}

// "+N" or "-N"; `rest` is left after it.
bool read_offset(std::string_view* rest, int32* value)
{
    if (rest->empty() || (rest->front() != '+' && rest->front() != '-'))
        return false;
    const bool negative = rest->front() == '-';
    const std::string_view::size_type end = rest->find_first_of("+-", 1);
    if (!read_number(
            rest->substr(1, end == rest->npos ? end : end - 1), ToldMonitor::kMostOffset, value))
        return false;
    *value = negative ? -*value : *value;
    *rest = end == rest->npos ? std::string_view() : rest->substr(end);
    return true;
}

// "WxH+X+Y".
bool read_place(std::string_view text, MonitorGeometry* place)
{
    const std::string_view::size_type times = text.find('x');
    const std::string_view::size_type offsets = text.find_first_of("+-");
    if (times == text.npos || offsets == text.npos || offsets < times)
        return false;
    if (!read_number(text.substr(0, times), ToldMonitor::kMostSide, &place->width)
        || !read_number(
            text.substr(times + 1, offsets - times - 1), ToldMonitor::kMostSide, &place->height)
        || place->width == 0 || place->height == 0)
        return false;
    std::string_view rest = text.substr(offsets);
    return read_offset(&rest, &place->x) && read_offset(&rest, &place->y) && rest.empty();
}

bool fits(int32 value, int32 least, int32 most)
{
    return value >= least && value <= most;
}

} // namespace

std::string ToldMonitor::Describe(int32 index, const MonitorGeometry& monitor)
{
    std::string value = std::to_string(index) + ":" + monitor.name + ":";
    if (fits(monitor.width, 1, kMostSide) && fits(monitor.height, 1, kMostSide)
        && fits(monitor.x, -kMostOffset, kMostOffset)
        && fits(monitor.y, -kMostOffset, kMostOffset)) {
        const auto offset
            = [](int32 v) { return (v < 0 ? "-" : "+") + std::to_string(v < 0 ? -v : v); };
        value += std::to_string(monitor.width) + "x" + std::to_string(monitor.height)
            + offset(monitor.x) + offset(monitor.y);
    }
    return value;
}

std::optional<ToldMonitor> ToldMonitor::Parse(std::string_view value)
{
    ToldMonitor told;
    const std::string_view::size_type first = value.find(':');
    if (first == value.npos || !read_number(value.substr(0, first), 9999, &told.index))
        return std::nullopt;
    // The name may hold colons: the place is after the last one.
    const std::string_view::size_type last = value.rfind(':');
    if (last == first) {
        told.name = value.substr(first + 1);
        return told;
    }
    told.name = value.substr(first + 1, last - first - 1);
    const std::string_view place = value.substr(last + 1);
    if (place.empty())
        return told;
    MonitorGeometry geometry;
    if (!read_place(place, &geometry))
        return std::nullopt;
    geometry.name = told.name;
    told.place = geometry;
    return told;
}
