// Text: exact boxes with the fixed-metrics face, real anti-aliased glyphs within their metrics with
// the system face, string views, and what happens without any font.
#include "InterfaceTestSupport.h"
#include "interface/BStringView.h"
#include "interface/FixedMetricsFace.h"
#include "interface/FreeTypeFace.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The metrics are pixels and do not scale with the size of 12: at an advance of 2, four characters
// measure 8. The third argument of the face is the leading, fixed at 0.
BFont fixed_font(float ascent, float descent, float advance)
{
    return BFont(std::make_shared<FixedMetricsFace>(ascent, descent, 0, advance), 12);
}

// The rows and columns that text changed from white.
struct Ink {
    // The bounds start inverted, so the first changed pixel sets all four through min and max.
    // Without any ink they stay inverted, and only the pixel count means something.
    int32 top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
    // partial counts the changed pixels that are not pure black, which for black text on white are
    // the partly covered ones.
    int pixels = 0, partial = 0;
};

// Some callers already hold the window's lock, so this relies on the lock nesting within one
// thread.
Ink ink_of(BWindow* window, rgb_color background = kWhite)
{
    AutoLocker<BWindow> lock(window);
    const Framebuffer& fb = window->Pixels();
    Ink ink;
    for (int32 y = 0; y < fb.Height(); y++)
        for (int32 x = 0; x < fb.Width(); x++) {
            const rgb_color c = fb.PixelAt(x, y);
            if (c == background)
                continue;
            ink.pixels++;
            ink.partial += c != kBlack;
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        }
    return ink;
}

TEST(TextTest, FixedMetricsTextCoversExactlyItsBoxes)
{
    TestWindow window(10, 7);
    BView* view = new BView(BRect(0, 0, 9, 6), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    const BFont font = fixed_font(3, 1, 2);
    view->SetFont(&font);
    window->AddChild(view);
    EXPECT_EQ(view->StringWidth("ab c"), 8);
    font_height height;
    font.GetHeight(&height);
    EXPECT_EQ(height.ascent, 3);
    EXPECT_EQ(height.descent, 1);
    EXPECT_EQ(height.leading, 0);

    // Held from drawing to reading, so that no other thread's drawing comes between; picture_of()
    // locks again inside it.
    AutoLocker<BWindow> lock(window.Get());
    // Baseline row 4: three rows of ascent up to it, one of descent below; the space is blank.
    view->DrawString("ab c", BPoint(1, 4));
    EXPECT_EQ(picture_of(window.Get(), basic_palette()),
        (Picture {
            "..........",
            "..........",
            ".####..##.",
            ".####..##.",
            ".####..##.",
            ".####..##.",
            "..........",
        }));
    // Three inked characters of 2 by 4 pixels make 24. Neither the blank nor the view's background
    // is counted.
    EXPECT_EQ(window->Stats().pixelsDrawn, 24u);
}

TEST(TextTest, TextIsScrolledAndClippedLikeAnyDrawing)
{
    TestWindow window(8, 4);
    BView* back = new BView(BRect(0, 0, 7, 3), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(back);
    BView* view = new BView(BRect(1, 0, 5, 3), "text", B_FOLLOW_NONE, B_WILL_DRAW);
    view->SetViewColor(kGrey);
    // With no descent and the baseline on row 2, an ascent of 2 fills rows 1 and 2.
    const BFont font = fixed_font(2, 0, 1);
    view->SetFont(&font);
    back->AddChild(view);
    // Scrolling to x -1 moves the content one pixel right: view x 0 lands on column 1 + 1 = 2, and
    // column 1 shows bare background.
    view->ScrollTo(BPoint(-1, 0));
    AutoLocker<BWindow> lock(window.Get());
    view->SetHighColor(kRed);
    // View x 0 is window column 2; "abcdefgh" would run to column 9 but the view ends at 5.
    view->DrawString("abcdefgh", BPoint(0, 2));
    EXPECT_EQ(picture_of(window.Get(), basic_palette()),
        (Picture {
            ".-----..",
            ".-rrrr..",
            ".-rrrr..",
            ".-----..",
        }));
}

TEST(TextTest, FixedMetricsCountCharactersNotBytes)
{
    FixedMetricsFace face(3, 1, 0, 2.5f);
    // Five bytes but three characters: 3 * 2.5 = 7.5, where counting bytes would give 12.5.
    EXPECT_EQ(face.StringWidth("\xc3\xa9t\xc3\xa9", 12), 7.5f); // "été"
    EXPECT_EQ(face.StringWidth("", 12), 0);
    // A null string measures as an empty one.
    EXPECT_EQ(face.StringWidth(nullptr, 12), 0);
}

TEST(TextTest, TheDefaultFontIsARealSansSerifFace)
{
    const char* error = nullptr;
    std::shared_ptr<FontFace> face = default_font_face(&error);
    ASSERT_NE(face, nullptr) << error;
    EXPECT_EQ(default_font_face(), face) << "loaded once";
    // Tells a face loaded through FreeType from any other FontFace, such as FixedMetricsFace.
    auto* freetype = dynamic_cast<FreeTypeFace*>(face.get());
    ASSERT_NE(freetype, nullptr);
    EXPECT_FALSE(freetype->FamilyName().empty());

    BFont font;
    EXPECT_EQ(font.InitCheck(), B_OK);
    EXPECT_EQ(font.Size(), 12);
    font_height height;
    font.GetHeight(&height);
    // The installed font differs between machines, so the limits here and below are loose; they
    // catch metrics that are zero or not scaled to size 12.
    EXPECT_GT(height.ascent, 6);
    EXPECT_LT(height.ascent, 16);
    EXPECT_GT(height.descent, 1);
    EXPECT_LT(height.descent, 6);
    EXPECT_GE(height.leading, 0);
    EXPECT_GT(font.StringWidth("Hello"), 20);
    EXPECT_LT(font.StringWidth("Hello"), 50);
    EXPECT_GT(font.StringWidth("Hello, world"), font.StringWidth("Hello"));
}

TEST(TextTest, RealGlyphsLieWithinTheirMetrics)
{
    TestWindow window(80, 24);
    BView* view = new BView(BRect(0, 0, 79, 23), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(view);
    BFont font;
    view->GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    const float width = view->StringWidth("Hello");
    {
        AutoLocker<BWindow> lock(window.Get());
        view->DrawString("Hello", BPoint(4, 16));
    }
    const Ink ink = ink_of(window.Get());
    ASSERT_GT(ink.pixels, 30);
    EXPECT_GT(ink.partial, 0) << "anti-aliased: some pixels are partly covered";
    // Rows are counted upwards with the baseline row included: an ascent of 11.2 takes up to 12
    // rows, so the ink may start at row 16 + 1 - 12 = 5 at the earliest.
    EXPECT_GE(ink.top, 16 + 1 - int32(std::ceil(height.ascent)));
    EXPECT_EQ(ink.bottom, 16) << "no descenders: the letters stand on the baseline row";
    EXPECT_GE(ink.left, 4);
    EXPECT_LE(ink.right, 4 + int32(std::ceil(width)));
    // Three columns of leeway allow for the blank margin after the last letter. A width of 27.4
    // allows a right edge from 28 to 32.
    EXPECT_GE(ink.right, 4 + int32(width) - 3) << "the ink spans the measured width";
}

TEST(TextTest, DescendersStayWithinTheDescent)
{
    TestWindow window(60, 24);
    BView* view = new BView(BRect(0, 0, 59, 23), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(view);
    BFont font;
    view->GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    {
        AutoLocker<BWindow> lock(window.Get());
        // The baseline on row 12 leaves 11 rows beneath it, so the window's edge does not cut the
        // descenders off and hide one that is too long.
        view->DrawString("gypsy", BPoint(2, 12));
    }
    const Ink ink = ink_of(window.Get());
    EXPECT_GT(ink.bottom, 12) << "descenders go below the baseline";
    EXPECT_LE(ink.bottom, 12 + int32(std::ceil(height.descent)));
}

TEST(TextTest, TextBlendsTheHighColourByCoverage)
{
    TestWindow window(40, 20);
    BView* view = new BView(BRect(0, 0, 39, 19), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(kBlue);
    window->AddChild(view);
    AutoLocker<BWindow> lock(window.Get());
    view->SetHighColor(kRed);
    view->DrawString("Wo", BPoint(2, 14));
    const Framebuffer& fb = window->Pixels();
    int full = 0, mixed = 0;
    for (int32 y = 0; y < fb.Height(); y++)
        for (int32 x = 0; x < fb.Width(); x++) {
            const rgb_color c = fb.PixelAt(x, y);
            // Neither red nor blue has any green, so no mix of them may have any either.
            ASSERT_EQ(c.green, 0);
            // Red laid over blue at coverage a gives 255a of red and 255(1 - a) of blue. At a
            // quarter that is 64 and 191, again 255; the leeway of 1 is for rounding.
            ASSERT_NEAR(int(c.red) + int(c.blue), 255, 1) << "a mix of the two colours";
            // full counts wholly covered pixels and mixed the glyph edges; pixels left blue count
            // in neither.
            full += c == kRed;
            mixed += c != kRed && c != kBlue;
        }
    EXPECT_GT(full, 0);
    EXPECT_GT(mixed, 0);
}

TEST(TextTest, StringViewCentresItsTextVertically)
{
    TestWindow window(30, 20);
    BStringView* label = new BStringView(BRect(0, 0, 29, 19), "label", "ab");
    const BFont font = fixed_font(9, 3, 5);
    label->SetFont(&font);
    EXPECT_STREQ(label->Text(), "ab");
    // Attaching the label is enough to get its text drawn; the test makes no drawing call itself.
    window->AddChild(label);
    // 20 rows, 12 of text: 4 above and 4 below.
    const Ink ink = ink_of(window.Get());
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.bottom, 15);
    EXPECT_EQ(ink.left, 0);
    // Two characters of 5 columns each take columns 0 to 9.
    EXPECT_EQ(ink.right, 9);
    // The origin is the baseline: nine rows of ascent starting at row 4 end on row 12, and the
    // descent takes rows 13 to 15.
    EXPECT_EQ(label->TextOrigin(), BPoint(0, 12));
}

TEST(TextTest, WithoutAFaceNothingIsMeasuredOrDrawn)
{
    TestWindow window(10, 10);
    BView* view = new BView(BRect(0, 0, 9, 9), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(view);
    const BFont none(nullptr, 12);
    EXPECT_NE(none.InitCheck(), B_OK);
    // Starts at ones, so that GetHeight() has to write the zeros and cannot pass by leaving the
    // struct alone.
    font_height height { 1, 1, 1 };
    none.GetHeight(&height);
    EXPECT_EQ(height.ascent + height.descent + height.leading, 0);
    EXPECT_EQ(none.StringWidth("text"), 0);
    view->SetFont(&none);
    AutoLocker<BWindow> lock(window.Get());
    view->DrawString("text", BPoint(1, 8));
    EXPECT_EQ(ink_of(window.Get()).pixels, 0);
    // Tells drawing nothing from drawing in the background's white, which ink_of() could not see.
    EXPECT_EQ(window->Stats().pixelsDrawn, 0u);
}

TEST(TextTest, UnloadableFontFilesAreReportedNotFatal)
{
    std::string error;
    EXPECT_EQ(FreeTypeFace::Load("/nonexistent/font.ttf", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
    // Otherwise the message left from the first failure would satisfy the last check.
    error.clear();
    // This file exists and can be read but holds plain text, so loading fails on the content and
    // not on opening.
    EXPECT_EQ(FreeTypeFace::Load("/proc/self/status", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(TextTest, MalformedTextIsDrawnWithoutHarm)
{
    TestWindow window(40, 20);
    BView* view = new BView(BRect(0, 0, 39, 19), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(view);
    // A stray \xff, then UTF-8 sequences cut short: \xc3 lacks its second byte and \xe2 \x82 its
    // third. \xf0 \x9f runs into the final 0, where a decoder that trusted the length in the lead
    // byte would read past the array.
    const char bad[] = { '\xff', 'a', '\xc3', '\xe2', '\x82', 'b', '\xf0', '\x9f', 0 };
    EXPECT_GT(view->StringWidth(bad), 0);
    AutoLocker<BWindow> lock(window.Get());
    view->DrawString(bad, BPoint(1, 14));
    // Coordinates far outside the range of int32, which cannot simply be converted to pixel
    // positions.
    view->DrawString("far away", BPoint(1e30f, -1e30f));
    // Adds 1 pixel after each visible character and 3 after each space.
    escapement_delta delta { 1, 3 };
    view->DrawString("a b", BPoint(1, 14), &delta);
    // No picture is expected; the test passes if the calls return.
    SUCCEED();
}

// In a death test's child: a font configuration that lists no fonts at all, in FONTCONFIG_FILE.
// Returns its file's path.
std::string use_font_config_without_fonts()
{
    char path[] = "/tmp/interface-no-fonts-XXXXXX";
    const int fd = mkstemp(path);
    const char config[] = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    if (fd < 0 || write(fd, config, sizeof(config) - 1) < 0)
        std::exit(3);
    close(fd);
    setenv("FONTCONFIG_FILE", path, 1);
    return path;
}

TEST(TextTest, NoInstalledFontGivesAClearError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string path = use_font_config_without_fonts();
            const char* error = nullptr;
            const bool none = default_font_face(&error) == nullptr;
            BFont font;
            unlink(path.c_str());
            if (!none || font.InitCheck() == B_OK)
                std::exit(1);
            std::fprintf(stderr, "%s\n", error ? error : "(no error)");
            std::exit(error && std::strstr(error, "install fonts-dejavu-core") ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "no sans-serif font found");
}

// A view and its default font look no face up until a string is measured or drawn: made while
// the font configuration lists no fonts, they find the system's face once it is back.
TEST(TextTest, TheDefaultFaceIsLookedUpWhenFirstUsed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string path = use_font_config_without_fonts();
            BFont font;
            BView* view = new BView(BRect(0, 0, 9, 6), "text", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
            unsetenv("FONTCONFIG_FILE");
            unlink(path.c_str());
            const bool found = view->StringWidth("a") > 0 && font.InitCheck() == B_OK;
            delete view;
            std::exit(found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TextTest, TheDefaultFaceIsLoadedOnceAcrossThreads)
{
    struct Result {
        FontFace* face = nullptr;
    };
    // Sized up front because each thread keeps a pointer to its element, which a growing vector
    // would invalidate. Each thread writes only its own element, so no lock is needed.
    std::vector<Result> results(4);
    std::vector<thread_id> threads;
    for (Result& result : results) {
        threads.push_back(spawn_thread(
            [](void* data) -> int32 {
                static_cast<Result*>(data)->face = default_font_face().get();
                return 0;
            },
            "font", B_NORMAL_PRIORITY, &result));
    }
    // All the threads are created suspended and resumed together here, so that their calls to
    // default_font_face() come close to one another.
    for (thread_id thread : threads)
        resume_thread(thread);
    for (thread_id thread : threads) {
        status_t status;
        wait_for_thread(thread, &status);
    }
    // Read only after every thread has been waited for.
    for (const Result& result : results)
        EXPECT_EQ(result.face, default_font_face().get());
}

} // namespace
