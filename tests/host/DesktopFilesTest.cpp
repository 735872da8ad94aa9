// The files that make saverhost at home on a desktop: its manual page, which must format without
// warnings (UsageTablesTest holds what it says to the usage), and OrrenKorve's description for
// xscreensaver's settings dialog, whose command lines saverhost must take.
#include "ChildProcess.h"
#include "CommandLine.h"
#include "HostTestFiles.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace {

class DesktopFiles : public ::testing::Test {
protected:
    // xmllint's answer to an XPath question about the description.
    std::string Query(const std::string& xpath)
    {
        ChildResult r = run_child(
            fDir.Path(), "xmllint", { "--xpath", "string(" + xpath + ")", XSCREENSAVER_XML });
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        if (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }

    TempFolder fDir;
};

} // namespace

TEST_F(DesktopFiles, ManPageFormatsWithoutWarnings)
{
    if (!program_in_path("groff"))
        GTEST_SKIP() << "groff is not installed";
    ChildResult r = run_child(
        fDir.Path(), "groff", { "-man", "-z", "-ww", MAN_PAGE }, { { "LC_ALL", "C.UTF-8" } });
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(DesktopFiles, OrrenkorvesPageFormatsAndNamesOnlyOptionsSaverhostTakes)
{
    if (program_in_path("groff")) {
        ChildResult r = run_child(fDir.Path(), "groff", { "-man", "-z", "-ww", ORRENKORVE_PAGE },
            { { "LC_ALL", "C.UTF-8" } });
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    // `orrenkorve OPTIONS` is `saverhost save OPTIONS OrrenKorve`: every option the page names,
    // with one dash or two, is one of save's.
    std::string page = read_file(ORRENKORVE_PAGE);
    ASSERT_FALSE(page.empty());
    std::set<std::string> named;
    for (std::string::size_type at = 0; (at = page.find("\\-", at)) != std::string::npos;) {
        // Not the dash inside a name (xscreensaver\-settings).
        bool starts = at == 0 || !std::isalnum(static_cast<unsigned char>(page[at - 1]));
        std::string option;
        while (page.compare(at, 2, "\\-") == 0) {
            option += '-';
            at += 2;
        }
        while (at < page.size()
            && ((page[at] >= 'a' && page[at] <= 'z') || page.compare(at, 2, "\\-") == 0)) {
            option += page[at] == '\\' ? '-' : page[at];
            at += page[at] == '\\' ? 2 : 1;
        }
        if (starts && option.size() > 2)
            named.insert(option);
    }
    for (const char* option : { "-root", "-window-id", "-geometry", "--pace", "-mono" })
        EXPECT_TRUE(named.count(option)) << option;
    for (const std::string& option : named) {
        HostOptions options;
        std::string error;
        if (!CommandLine::Parse({ "save", option }, &options, &error)) {
            EXPECT_NE(error.find("needs a value"), std::string::npos) << option << ": " << error;
        }
    }
}

TEST_F(DesktopFiles, XscreensaverDescriptionIsWellFormedAndItsCommandLinesAreTaken)
{
    if (!program_in_path("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    ChildResult lint = run_child(fDir.Path(), "xmllint", { "--noout", XSCREENSAVER_XML });
    ASSERT_EQ(lint.exitStatus, 0) << lint.err;
    EXPECT_EQ(lint.err, "");

    // The dialog finds a description by the name of the program its command line runs.
    EXPECT_EQ(Query("/screensaver/@name"), "orrenkorve");
    EXPECT_EQ(Query("/screensaver/@_label"), "OrrenKorve");
    EXPECT_NE(Query("/screensaver/_description").find("OrrenKorve version 1.0.1, by Vera Quist"),
        std::string::npos);

    // The command line the dialog builds: the fixed arguments, then each setting's; `orrenkorve`
    // hands them to saverhost save, and names the add-on.
    std::vector<std::string> fixed;
    for (int i = 1; i < 10; i++) {
        std::string arg = Query("/screensaver/command[" + std::to_string(i) + "]/@arg");
        if (arg.empty())
            break;
        fixed.push_back(arg);
    }
    EXPECT_EQ(fixed, (std::vector<std::string> { "--root" }));
    std::string pace = Query("//number[@id='pace']/@arg");
    ASSERT_EQ(pace, "--pace %");
    const double low = std::stod(Query("//number[@id='pace']/@low"));
    const double high = std::stod(Query("//number[@id='pace']/@high"));
    const double standard = std::stod(Query("//number[@id='pace']/@default"));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, CommandLine::kMaxPace);
    EXPECT_TRUE(low <= standard && standard <= high);
    std::string fps = Query("//boolean[@id='showfps']/@arg-set");

    for (double seconds : { low, standard, high }) {
        std::vector<std::string> args { "save" };
        args.insert(args.end(), fixed.begin(), fixed.end());
        args.insert(args.end(), { "--pace", std::to_string(int(seconds)), fps, "OrrenKorve" });
        HostOptions options;
        std::string error;
        ASSERT_TRUE(CommandLine::Parse(args, &options, &error)) << error;
        EXPECT_EQ(options.paceSeconds, seconds);
        EXPECT_TRUE(options.root && options.showFps);
        // The dialog's preview adds a window of its own by id, after --root.
        args.insert(args.end() - 1, { "--window-id", "0x2a" });
        ASSERT_TRUE(CommandLine::Parse(args, &options, &error)) << error;
    }
}
