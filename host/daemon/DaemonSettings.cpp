#include "DaemonSettings.h"

#include "SettingsStore.h"
#include "storage/ReadBounded.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

// A settings file is a few lines; anything this big is not one.
constexpr size_t kMaxFileSize = 64 * 1024;
// Longer than anyone waits for a screen saver, short enough to stay far from overflow.
constexpr std::chrono::seconds kMaxDuration { 366LL * 24 * 3600 };

std::string trimmed(const std::string& text)
{
    const char* space = " \t\r";
    std::string::size_type start = text.find_first_not_of(space);
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(space) - start + 1);
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_utf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        size_t length;
        uint32_t code;
        if (c < 0x80) {
            i++;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            length = 2;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; k++) {
            const unsigned char next = text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        static constexpr uint32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

using Apply = bool (*)(const std::string& value, DaemonSettings& settings, std::string* why);

bool duration_into(const std::string& value, std::chrono::seconds* into, std::string* why)
{
    if (DaemonSettings::ParseDuration(value, into))
        return true;
    *why = "wants a duration such as 90s, 5m or 1h, not '" + value + "'";
    return false;
}

// A time that cannot be 0: the step it sets cannot be turned off.
bool positive_duration_into(const std::string& value, std::chrono::seconds* into, std::string* why)
{
    if (!duration_into(value, into, why))
        return false;
    if (into->count() == 0) {
        *why = "must be 1s or more";
        return false;
    }
    return true;
}

struct Key {
    const char* name;
    Apply apply;
};

// Every key, in the order --check prints them.
const Key kKeys[] = {
    { "timeout",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            return positive_duration_into(v, &s.timeout, why);
        } },
    { "addon",
        [](const std::string& v, DaemonSettings& s, std::string*) {
            s.addon = v;
            return true;
        } },
    { "cycle",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            return duration_into(v, &s.cycle, why);
        } },
    { "lock",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            return duration_into(v, &s.lock, why);
        } },
    { "lock-command",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            if (!DaemonSettings::SplitWords(v, &s.lockCommand)) {
                *why = "has an unclosed quote or a backslash at its end";
                return false;
            }
            return true;
        } },
    { "lock-wait",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            return positive_duration_into(v, &s.lockWait, why);
        } },
    { "off",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            return duration_into(v, &s.off, why);
        } },
    { "pace",
        [](const std::string& v, DaemonSettings& s, std::string* why) {
            char* end = nullptr;
            errno = 0;
            const double pace = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || errno != 0 || !std::isfinite(pace) || pace < 0
                || pace > 3600 || v.find_first_not_of("0123456789.") != std::string::npos) {
                *why = "wants seconds from 0 to 3600, not '" + v + "'";
                return false;
            }
            s.pace = pace;
            return true;
        } },
};

} // namespace

bool DaemonSettings::ParseDuration(const std::string& text, std::chrono::seconds* duration)
{
    if (text.empty())
        return false;
    long long total = 0;
    size_t i = 0;
    bool any = false;
    char lastUnit = 0;
    while (i < text.size()) {
        size_t start = i;
        long long number = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            number = number * 10 + (text[i] - '0');
            if (number > kMaxDuration.count())
                return false;
            i++;
        }
        if (i == start)
            return false;
        long long unit = 60;
        char name = 0;
        if (i < text.size()) {
            name = text[i++];
            unit = name == 's' ? 1 : name == 'm' ? 60 : name == 'h' ? 3600 : 0;
            if (unit == 0)
                return false;
            // Units from the largest down, each once: "1h30m", never "30m1h".
            const char* order = "hms";
            if (lastUnit != 0 && std::strchr(order, name) <= std::strchr(order, lastUnit))
                return false;
            lastUnit = name;
        } else if (any) {
            // A bare number only alone: "1h30" is a slip, not minutes.
            return false;
        }
        total += number * unit;
        if (total > kMaxDuration.count())
            return false;
        any = true;
    }
    *duration = std::chrono::seconds(total);
    return true;
}

std::string DaemonSettings::FormatDuration(std::chrono::seconds duration)
{
    long long left = duration.count();
    if (left == 0)
        return "0";
    std::string out;
    for (const auto& [unit, name] : { std::pair { 3600LL, 'h' }, { 60LL, 'm' }, { 1LL, 's' } }) {
        if (left >= unit) {
            out += std::to_string(left / unit) + name;
            left %= unit;
        }
    }
    return out;
}

bool DaemonSettings::SplitWords(const std::string& text, std::vector<std::string>* words)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\') {
            if (++i == text.size())
                return false;
            // Inside double quotes a backslash escapes only what would end or change them.
            if (quote == '"' && std::strchr("\"\\$`", text[i]) == nullptr)
                word += '\\';
            word += text[i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0)
        return false;
    if (inWord)
        out.push_back(word);
    *words = std::move(out);
    return true;
}

bool DaemonSettings::Parse(
    const std::string& text, const std::string& name, DaemonSettings* settings, std::string* error)
{
    DaemonSettings parsed = *settings;
    std::map<std::string, int> seen;
    int number = 0;
    for (std::string::size_type at = 0; at < text.size();) {
        std::string::size_type end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string raw = text.substr(at, end - at);
        at = end + 1;
        number++;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (!is_utf8(raw)) {
            *error = where + "not UTF-8 text";
            return false;
        }
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#')
            continue;
        std::string::size_type equals = line.find('=');
        if (equals == std::string::npos) {
            *error = where + "wants 'key = value', not '" + line + "'";
            return false;
        }
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        const Key* found = nullptr;
        for (const Key& candidate : kKeys) {
            if (key == candidate.name)
                found = &candidate;
        }
        if (found == nullptr) {
            *error = where + "unknown key '" + key + "'";
            return false;
        }
        if (auto first = seen.find(key); first != seen.end()) {
            *error = where + "'" + key + "' is set again (first on line "
                + std::to_string(first->second) + ")";
            return false;
        }
        seen[key] = number;
        if (value.empty()) {
            *error = where + "'" + key + "' has no value";
            return false;
        }
        std::string why;
        if (!found->apply(value, parsed, &why)) {
            *error = where + "'" + key + "' " + why;
            return false;
        }
    }
    if (parsed.lock.count() != 0 && parsed.lockCommand.empty()) {
        *error = name + ": 'lock' needs a 'lock-command' to run";
        return false;
    }
    *settings = std::move(parsed);
    return true;
}

bool DaemonSettings::Load(const std::string& path, DaemonSettings* settings, std::string* error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            *settings = DaemonSettings();
            return true;
        }
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    const int failed = read_bounded(fd, kMaxFileSize, &text);
    close(fd);
    if (failed != 0) {
        *error = path + ": "
            + (failed == EFBIG ? "larger than " + std::to_string(kMaxFileSize / 1024) + " KiB"
                               : std::string(std::strerror(failed)));
        return false;
    }
    DaemonSettings parsed;
    if (!Parse(text, path, &parsed, error))
        return false;
    *settings = std::move(parsed);
    return true;
}

std::vector<std::string> DaemonSettings::Keys()
{
    std::vector<std::string> keys;
    for (const Key& key : kKeys)
        keys.push_back(key.name);
    return keys;
}

std::string DaemonSettings::DefaultPath(std::string* error)
{
    const std::string folder = SettingsStore::Folder(error);
    return folder.empty() ? folder : folder + "/saverhost.conf";
}

std::string DaemonSettings::Describe() const
{
    std::string command;
    for (const std::string& word : lockCommand) {
        const bool plain = !word.empty()
            && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "0123456789-_./=:,+@%")
                == std::string::npos;
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += (command.empty() ? "" : " ") + (plain ? word : quoted + "'");
    }
    char paceText[32];
    std::snprintf(paceText, sizeof paceText, "%g", pace);
    std::string out;
    out += "timeout = " + FormatDuration(timeout) + "\n";
    out += "addon = " + (addon.empty() ? std::string("OrrenKorve") : addon) + "\n";
    out += "cycle = " + FormatDuration(cycle) + "\n";
    out += "lock = " + FormatDuration(lock) + "\n";
    out += command.empty() ? "# lock-command is not set\n" : "lock-command = " + command + "\n";
    out += "lock-wait = " + FormatDuration(lockWait) + "\n";
    out += "off = " + FormatDuration(off) + "\n";
    if (pace >= 0)
        out += std::string("pace = ") + paceText + "\n";
    return out;
}
