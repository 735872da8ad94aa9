/*
 * Turns the environment's text, or failing that a monitor number, into an index that ClockOffset
 * can multiply; bad input becomes 0 and never stops the run.
 */
#include "SaverIndex.h"

#include <cstdlib>

std::optional<int32> SaverIndex::FromEnvironment(std::string* warning)
{
    warning->clear();
    const char* text = std::getenv(kVariable);
    if (text == nullptr || text[0] == '\0')
        return std::nullopt;
    // Decimal digits, as the monitors are counted; no sign, no spaces, no leading zeros.
    std::string value = text;
    // The length test keeps atoi within int range: "7" and "63" pass, "07" and "100" fail, and
    // "64" falls to the kMaxIndex test.
    bool digits = value.size() <= 2 && (value.size() == 1 || value[0] != '0');
    for (char c : value)
        digits = digits && c >= '0' && c <= '9';
    if (!digits || std::atoi(text) > kMaxIndex) {
        *warning = std::string(kVariable) + "='" + value + "' is not a number from 0 to "
            + std::to_string(kMaxIndex) + "; taken as 0";
        return 0;
    }
    return std::atoi(text);
}

int32 SaverIndex::Choose(std::optional<int32> given, std::optional<int32> monitor)
{
    if (given)
        return *given;
    return monitor && *monitor >= 0 && *monitor <= kMaxIndex ? *monitor : 0;
}
