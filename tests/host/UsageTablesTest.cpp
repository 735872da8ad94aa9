// --help is made from tables (options, exit statuses, environment variables); the manual page and
// docs/options.md say the same things by hand. These tests hold both to the tables, and the tables
// to the variables the sources read.
#include "UsageTables.h"

#include "CommandLine.h"
#include "TestFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// An option and its value's name, one per alternative ("--monitor N|NAME" is two).
using Option = std::pair<std::string, std::string>;

// What a document says of the command line.
struct Documented {
    std::set<Option> options;
    // Named among those that may also be written with one dash.
    std::set<std::string> oneDash;
    // Written with one dash somewhere in the options' list ("-geometry").
    std::set<std::string> writtenWithOneDash;
    // Each status's text, lower case, one space between words.
    std::map<std::string, std::string> statuses;
    std::set<std::string> variables;
};

std::set<Option> alternatives(const std::string& name, const std::string& argument)
{
    std::set<Option> options;
    std::string::size_type at = 0;
    do {
        std::string::size_type bar = std::min(argument.find('|', at), argument.size());
        options.emplace(name, argument.substr(at, bar - at));
        at = bar + 1;
    } while (at <= argument.size());
    return options;
}

// "--size WxH" or "-geometry WxH+X+Y" into `documented`.
void add_option(Documented* documented, const std::string& text)
{
    std::string::size_type space = std::min(text.find(' '), text.size());
    std::string name = text.substr(0, space);
    if (name.rfind("--", 0) != 0) {
        documented->writtenWithOneDash.insert("-" + name);
        name = "-" + name;
    }
    std::string argument = space < text.size() ? text.substr(space + 1) : "";
    documented->options.merge(alternatives(name, argument));
}

bool is_name_character(char c)
{
    return std::isupper(static_cast<unsigned char>(c))
        || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
}

// The run of capitals, digits and underscores at `at` ("SAVERHOST_DISPLAY").
std::string name_at(const std::string& text, std::string::size_type at)
{
    std::string::size_type end = at;
    while (end < text.size() && is_name_character(text[end]))
        end++;
    return text.substr(at, end - at);
}

// The options ("--size") named in `text`.
std::set<std::string> options_in(const std::string& text)
{
    std::set<std::string> found;
    for (std::string::size_type at = 0; (at = text.find("--", at)) != std::string::npos;) {
        std::string::size_type end = at + 2;
        while (end < text.size()
            && (std::islower(static_cast<unsigned char>(text[end]))
                || (end > at + 2 && text[end] == '-')))
            end++;
        if (end > at + 2)
            found.insert(text.substr(at, end - at));
        at = end;
    }
    return found;
}

// Environment variables named in `text`: words of capitals, digits and underscores, four or more,
// a capital first.
std::set<std::string> variables_in(const std::string& text)
{
    std::set<std::string> found;
    std::string::size_type at = 0;
    while (at < text.size()) {
        if (!std::isalnum(static_cast<unsigned char>(text[at])) && text[at] != '_') {
            at++;
            continue;
        }
        std::string::size_type end = at;
        while (end < text.size()
            && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            end++;
        const std::string word = text.substr(at, end - at);
        if (word.size() >= 4 && std::isupper(static_cast<unsigned char>(word[0]))
            && name_at(word, 0) == word)
            found.insert(word);
        at = end;
    }
    return found;
}

std::string normalized(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '`')
            continue;
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    while (at < text.size()) {
        std::string::size_type end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A line of the manual page as it reads: escapes resolved, and a font macro's arguments joined
// (".BR \-\-help ", " \-h" is "--help, -h"). Other requests (.TP, .PP) read as nothing.
std::string roff_text(const std::string& line)
{
    std::string text = line;
    for (const auto& [escape, plain] :
        std::vector<std::pair<std::string, std::string>> { { "\\-", "-" }, { "\\fR", "" },
            { "\\fP", "" }, { "\\fI", "" }, { "\\fB", "" }, { "\\e", "\\" } }) {
        for (std::string::size_type at = 0; (at = text.find(escape, at)) != std::string::npos;)
            text.replace(at, escape.size(), plain);
    }
    if (text.empty() || text[0] != '.')
        return text;
    std::string::size_type space = std::min(text.find(' '), text.size());
    const std::string macro = text.substr(1, space - 1);
    if (macro != "B" && macro != "I" && macro != "BR" && macro != "BI" && macro != "IR"
        && macro != "RB" && macro != "RI")
        return "";
    // The two-font macros alternate fonts between their arguments, with nothing between them.
    const bool alternating = macro.size() == 2;
    std::string joined;
    bool quoted = false;
    for (std::string::size_type i = space + 1; i < text.size(); i++) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] != ' ' || quoted)
            joined += text[i];
        else if (!alternating)
            joined += ' ';
    }
    return joined;
}

// The manual page's section, from its heading to the next.
std::string section_of(const std::string& page, const std::string& heading)
{
    std::string::size_type start = page.find(".SH " + heading + "\n");
    if (start == std::string::npos)
        return "";
    std::string::size_type end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Each ".TP" entry of a section: its tag line as it reads, and its text.
std::vector<std::pair<std::string, std::string>> tagged_paragraphs(const std::string& section)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> lines = lines_of(section);
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i] != ".TP" || i + 1 >= lines.size())
            continue;
        std::string tag = roff_text(lines[++i]);
        std::string text;
        while (i + 1 < lines.size() && lines[i + 1] != ".TP" && lines[i + 1] != ".PP")
            text += roff_text(lines[++i]) + "\n";
        entries.emplace_back(tag, text);
    }
    return entries;
}

// The sentence that ends "may also be written with one dash", from the start of its paragraph.
std::string one_dash_sentence(const std::string& text, const std::string& paragraphStart)
{
    std::string::size_type end = text.find("may also be written with one dash");
    if (end == std::string::npos)
        return "";
    std::string::size_type start = text.rfind(paragraphStart, end);
    return text.substr(start == std::string::npos ? 0 : start, end - start);
}

Documented from_man_page(const std::string& page)
{
    Documented documented;
    const std::string options = section_of(page, "OPTIONS");
    for (const auto& [tag, text] : tagged_paragraphs(options))
        add_option(&documented, tag);
    std::string oneDash;
    for (const std::string& line : lines_of(one_dash_sentence(options, "\n.PP\n")))
        oneDash += roff_text(line) + " ";
    documented.oneDash = options_in(oneDash);
    for (const auto& [tag, text] : tagged_paragraphs(section_of(page, "EXIT STATUS")))
        documented.statuses[tag] = normalized(text);
    for (const auto& [tag, text] : tagged_paragraphs(section_of(page, "ENVIRONMENT")))
        documented.variables.merge(variables_in(tag));
    return documented;
}

// The first cells of the Markdown table under the line `header`.
std::map<std::string, std::string> table_rows(
    const std::string& markdown, const std::string& header)
{
    std::map<std::string, std::string> rows;
    std::string::size_type start = markdown.find("\n" + header + "\n");
    if (start == std::string::npos)
        return rows;
    std::vector<std::string> lines = lines_of(markdown.substr(start + 1));
    // The header and the rule, then rows up to the first line that is none.
    for (size_t i = 2; i < lines.size() && lines[i].rfind("| ", 0) == 0; i++) {
        std::string::size_type bar = lines[i].find(" | ", 2);
        if (bar == std::string::npos)
            continue;
        std::string rest = lines[i].substr(bar + 3);
        if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, " |") == 0)
            rest.resize(rest.size() - 2);
        rows[lines[i].substr(2, bar - 2)] = rest;
    }
    return rows;
}

// The `code` spans of `text`.
std::vector<std::string> code_spans(const std::string& text)
{
    std::vector<std::string> spans;
    for (std::string::size_type at = 0; (at = text.find('`', at)) != std::string::npos;) {
        std::string::size_type end = text.find('`', at + 1);
        if (end == std::string::npos)
            break;
        spans.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return spans;
}

Documented from_options_page(const std::string& page)
{
    Documented documented;
    for (const auto& [cell, meaning] : table_rows(page, "| option | meaning |")) {
        for (const std::string& option : code_spans(cell))
            add_option(&documented, option);
    }
    // The synopsis names the options of info: "[--icons DIR]".
    std::string::size_type synopsis = page.find("    saverhost info ");
    if (synopsis != std::string::npos) {
        std::string line = page.substr(synopsis, page.find('\n', synopsis) - synopsis);
        for (std::string::size_type at = 0; (at = line.find("[--", at)) != std::string::npos;) {
            std::string::size_type end = std::min(line.find(']', at), line.size());
            add_option(&documented, line.substr(at + 1, end - at - 1));
            at = end;
        }
    }
    documented.oneDash = options_in(one_dash_sentence(page, "\n\n"));
    for (const auto& [status, meaning] : table_rows(page, "| status | meaning |"))
        documented.statuses[status] = normalized(meaning);
    for (const auto& [cell, meaning] : table_rows(page, "| variable | meaning |"))
        documented.variables.merge(variables_in(cell));
    return documented;
}

} // namespace

TEST(UsageTables, ManPageAndOptionsPageSayWhatTheTablesSay)
{
    std::set<Option> options;
    std::set<std::string> oneDash;
    for (const CommandLine::OptionText& option : CommandLine::Options()) {
        options.merge(alternatives(option.name, option.argument ? option.argument : ""));
        if (option.singleDash)
            oneDash.insert(option.name);
    }
    std::set<std::string> variables;
    for (const UsageTables::Row& row : UsageTables::Environment())
        variables.insert(row.name);
    std::set<std::string> statuses;
    for (const UsageTables::Row& row : UsageTables::ExitStatuses())
        statuses.insert(row.name);

    const struct {
        const char* name;
        std::string text;
        Documented (*read)(const std::string&);
    } documents[] = {
        { "saverhost.1", read_file(MAN_PAGE), from_man_page },
        { "docs/options.md", read_file(OPTIONS_PAGE), from_options_page },
    };
    for (const auto& document : documents) {
        SCOPED_TRACE(document.name);
        ASSERT_FALSE(document.text.empty());
        const Documented documented = document.read(document.text);
        EXPECT_EQ(documented.options, options);
        EXPECT_EQ(documented.oneDash, oneDash);
        EXPECT_TRUE(std::includes(oneDash.begin(), oneDash.end(),
            documented.writtenWithOneDash.begin(), documented.writtenWithOneDash.end()));
        EXPECT_EQ(documented.variables, variables);

        std::set<std::string> documentedStatuses;
        for (const auto& [status, text] : documented.statuses)
            documentedStatuses.insert(status);
        EXPECT_EQ(documentedStatuses, statuses);
        // The documents say more of each status, but everything --help says too.
        for (const UsageTables::Row& row : UsageTables::ExitStatuses()) {
            auto text = documented.statuses.find(row.name);
            if (text == documented.statuses.end())
                continue;
            std::string meaning = row.meaning;
            for (std::string::size_type at = 0; at <= meaning.size();) {
                std::string::size_type end = std::min(meaning.find("; ", at), meaning.size());
                std::string clause = normalized(meaning.substr(at, end - at));
                EXPECT_NE(text->second.find(clause), std::string::npos)
                    << "status " << row.name << ": '" << clause << "' is not in '" << text->second
                    << "'";
                at = end + 2;
            }
        }
    }

    // The manual page names the commands too.
    const std::string page = read_file(MAN_PAGE);
    for (const char* command : { "save", "config", "info", "list" })
        EXPECT_NE(page.find(".B " + std::string(command) + "\n"), std::string::npos) << command;
}

// A variable the code reads and the table lacks is one that --help, the manual page and
// docs/options.md never mention.
TEST(UsageTables, EveryVariableTheSourcesReadIsInTheTable)
{
    std::set<std::string> listed;
    for (const UsageTables::Row& row : UsageTables::Environment())
        listed.insert(row.name);
    // Names given to getenv or DisplayEnvironment::IsSet as they stand, and every name of our own.
    std::set<std::string> found;
    for (const char* folder : { "host", "platform", "framework", "julia", "credits" }) {
        for (const auto& entry :
            std::filesystem::recursive_directory_iterator(std::string(SOURCE_DIR) + "/" + folder)) {
            const std::string extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string text = read_file(entry.path());
            for (const char* before : { "getenv(\"", "IsSet(\"", "\"SAVERHOST_" }) {
                for (std::string::size_type at = 0;
                     (at = text.find(before, at)) != std::string::npos;) {
                    // A name of our own is the whole literal, its prefix included.
                    const std::string::size_type start
                        = at + (before[0] == '"' ? 1 : std::strlen(before));
                    at = start;
                    const std::string name = name_at(text, start);
                    if (name.empty() || text.compare(start + name.size(), 1, "\"") != 0)
                        continue;
                    found.insert(name);
                    EXPECT_TRUE(listed.count(name)) << name << " in " << entry.path();
                }
            }
        }
    }
    // The scan sees the reads it is meant to see.
    for (const char* name : { "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "SAVERHOST_SAVER_INDEX" })
        EXPECT_TRUE(found.count(name)) << name;
}
