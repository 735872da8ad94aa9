// The README is a front page that sends the reader to docs/ and back; a heading renamed or a
// page moved would leave a link that leads nowhere. These tests hold every link between the
// Markdown pages to a file that exists and a heading it has, and the front page to every page.
#include "TestFiles.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The Markdown pages of the tree that link to each other.
std::vector<fs::path> pages()
{
    const fs::path source(SOURCE_DIR);
    std::vector<fs::path> found { source / "README.md", source / "sdk" / "resource-syntax.md",
        source / "examples" / "Example" / "README.md" };
    for (const auto& entry : fs::directory_iterator(source / "docs")) {
        if (entry.path().extension() == ".md")
            found.push_back(entry.path());
    }
    return found;
}

// A heading's anchor as GitHub makes it: lower case, punctuation dropped, spaces as dashes
// ("## Without /proc" is "without-proc").
std::string anchor_of(const std::string& heading)
{
    std::string anchor;
    for (char c : heading) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_')
            anchor += char(std::tolower(u));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

// The anchors of a page's headings, outside its fenced code.
std::set<std::string> anchors_of(const std::string& text)
{
    std::set<std::string> anchors;
    bool fenced = false;
    std::string::size_type at = 0;
    while (at < text.size()) {
        const std::string::size_type end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("```", 0) == 0)
            fenced = !fenced;
        const std::string::size_type hashes = line.find_first_not_of('#');
        if (fenced || hashes == 0 || hashes == std::string::npos || line[hashes] != ' ')
            continue;
        anchors.insert(anchor_of(line.substr(hashes + 1)));
    }
    return anchors;
}

// The targets of the page's links, "[text](target)", that lead into this tree.
std::vector<std::string> local_links(const std::string& text)
{
    std::vector<std::string> links;
    for (std::string::size_type at = 0; (at = text.find("](", at)) != std::string::npos;) {
        const std::string::size_type end = text.find(')', at);
        if (end == std::string::npos)
            break;
        const std::string target = text.substr(at + 2, end - at - 2);
        if (target.find("://") == std::string::npos && target.rfind("mailto:", 0) != 0)
            links.push_back(target);
        at = end;
    }
    return links;
}

} // namespace

TEST(DocLinks, EveryLinkLeadsToAPageAndAHeadingThere)
{
    for (const fs::path& page : pages()) {
        SCOPED_TRACE(page.string());
        const std::string text = read_file(page);
        ASSERT_FALSE(text.empty());
        for (const std::string& link : local_links(text)) {
            const std::string::size_type hash = link.find('#');
            const std::string file = link.substr(0, hash);
            const fs::path target = file.empty() ? page : page.parent_path() / file;
            EXPECT_TRUE(fs::exists(target)) << link;
            if (hash == std::string::npos || !fs::is_regular_file(target))
                continue;
            EXPECT_TRUE(anchors_of(read_file(target)).count(link.substr(hash + 1))) << link;
        }
    }
}

TEST(DocLinks, TheFrontPageLinksToEveryPageOfTheManual)
{
    const std::string readme = read_file(fs::path(SOURCE_DIR) / "README.md");
    std::set<std::string> linked;
    for (const std::string& link : local_links(readme))
        linked.insert(link.substr(0, link.find('#')));
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs")) {
        const std::string name = "docs/" + entry.path().filename().string();
        EXPECT_TRUE(linked.count(name)) << name;
    }
}
