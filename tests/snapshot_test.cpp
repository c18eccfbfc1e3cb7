// End to end: the loading notice and snapshots, through the real SDL_main.
#include "effect.h"
#include "kvfont.h"
#include "session.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <set>
#include <string>
#include <vector>

namespace {

using session::button_down;
using session::button_up;
using session::Options;
using session::Record;
using support::Rgb;

// Gives a run its font under the name font.kvf. A test that leaves this call out runs without any
// font, so the notices' absence can be tested too.
void write_font(const std::string &folder = ".")
{
    support::write_file(folder + "/font.kvf", support::read_file(DEFAULT_FONT_KVF));
}

// Where the font puts ink for a notice at (10, 10) on the 480 x 272 screen.
std::vector<std::vector<bool>> notice_ink(const char *text)
{
    // The expected ink comes from the program's own SDL_PrintText on a separate 8-bit surface, so
    // it follows the font file and no glyph shapes are kept here.
    SDL_Font *f = SDL_InitFont(DEFAULT_FONT_KVF);
    const support::Surface s = support::make_surface(SCREEN_W, SCREEN_H, 8);
    // Index 0 everywhere first, text in index 1 after: a pixel equal to 1 below can then only be
    // ink.
    SDL_FillRect(s.get(), nullptr, 0);
    SDL_PrintText(s.get(), f, 10, 10, 1, text);
    SDL_FreeFont(f);
    std::vector<std::vector<bool>> ink(SCREEN_H, std::vector<bool>(SCREEN_W));
    // Rows are pitch bytes apart, which may be more than SCREEN_W, so the offset is y * pitch + x.
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x)
            ink[y][x] = static_cast<uint8_t *>(s->pixels)[y * s->pitch + x] == 1;
    return ink;
}

// The bounds leave room for screens with fewer bits per channel, where a full 255 can come back as
// 248. Black has no such spread and is compared exactly.
bool is_red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool is_white(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool is_black(Rgb c) { return c == Rgb{0, 0, 0}; }

// The screen is black but for the text's ink, in the given colour.
::testing::AssertionResult shows(const Rgb (&screen)[SCREEN_H][SCREEN_W], const char *text, bool (*colour)(Rgb))
{
    // The match works both ways: an ink pixel in the wrong colour fails, and so does anything
    // other than black outside the ink. A notice drawn over a frame that was not cleared is
    // therefore a failure. The first wrong pixel ends the search.
    const auto ink = notice_ink(text);
    int inked = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const Rgb c = screen[y][x];
            if (ink[y][x] ? !colour(c) : !is_black(c))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(c.r) << ","
                                                     << int(c.g) << "," << int(c.b) << " for \"" << text << "\"";
            inked += ink[y][x];
        }
    // Guards against an empty match: if the font gave the text no ink, a wholly black screen would
    // pass the loop above.
    if (inked < 20)
        return ::testing::AssertionFailure() << "\"" << text << "\" has almost no ink";
    return ::testing::AssertionSuccess();
}

bool all_black(const Rgb (&screen)[SCREEN_H][SCREEN_W])
{
    for (const auto &row : screen)
        for (Rgb c : row)
            if (!is_black(c))
                return false;
    return true;
}

// Takes whatever has a name starting with "omss", folders and links included, so an unexpected
// extra shows up in a comparison. The set makes the directory's own order irrelevant.
std::set<std::string> snapshots()
{
    std::set<std::string> names;
    // rfind with position 0 can only match at the very start, which makes it a prefix test.
    for (const auto &entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("omss", 0) == 0)
            names.insert(entry.path().filename().string());
    return names;
}

// Reads four bytes, lowest first: E0 01 00 00 gives 224 + 256 = 480. The caller must know that at
// + 3 is inside the vector. The top byte is widened to unsigned before its shift, as 128 or more
// shifted by 24 does not fit an int.
uint32_t le32(const std::vector<uint8_t> &b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The folder member is constructed before SetUp runs and outlives the test body. SetUp writes the
// pictures only; the font is left to each test.
class Snapshots : public testing::Test {
protected:
    support::TempDir dir;
    void SetUp() override { support::write_pictures(); }
};

TEST_F(Snapshots, SaveTheFrameOfTheirPassAndConfirmWhileTheLoadingNoticeShowsFirst)
{
    write_font();
    Options o;
    o.script = {{2, button_down(3)}, {3, button_up(3)}};
    o.quit_at = 4;
    const Record &r = session::run(o);
    // This has to come before the check of the result, since a run that could not open its screen
    // fails to start.
    if (session::no_screen_on_this_display(r))
        GTEST_SKIP() << r.sdl_error;
    ASSERT_EQ(r.result, 0) << session::child_stderr();
    EXPECT_EQ(session::child_stderr(), "");

    EXPECT_EQ(r.updates_before_first_poll, 1);
    EXPECT_TRUE(shows(r.loading, "Loading...", is_red));

    EXPECT_EQ(snapshots(), (std::set<std::string>{"omss1.bmp"}));
    const std::vector<uint8_t> file = support::read_file("omss1.bmp");
    if (r.screen_bits == 32) { // the handheld's screen: a plain 24-bit BMP
        // 54 header bytes + 480 x 3 x 272 = 391,734; a row of 1,440 bytes is already a multiple of
        // four, so no padding is added. It is an ASSERT because the header reads below index into
        // the file.
        ASSERT_EQ(file.size(), 391734u);
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(le32(file, 10), 54u) << "pixel data offset";
        EXPECT_EQ(le32(file, 14), 40u) << "information header size";
        EXPECT_EQ(le32(file, 18), 480u);
        EXPECT_EQ(le32(file, 22), 272u) << "positive height: bottom row first";
        EXPECT_EQ(file[28], 24);
        EXPECT_EQ(le32(file, 30), 0u) << "uncompressed";
    }
    // The press is scripted for pass 2 but may be polled later, so the pass is looked up. The one
    // after it must have been polled too, as its record is read further down.
    const int k = session::pass_of_press(r, 3);
    ASSERT_GE(k, 0);
    ASSERT_LT(k + 1, r.polls);
    support::SurfacePtr saved = support::own(SDL_LoadBMP("omss1.bmp"));
    ASSERT_NE(saved, nullptr);
    // NOTE: from 5- and 6-bit channels SDL's writer widens without repeating
    // the bits as SDL_GetRGB does: the file is then as near as those hold.
    const int slack = r.screen_bits == 15 || r.screen_bits == 16 ? 7 : 0;
    // The comparison is with drawn, not shown: by the pass's update the screen already holds the
    // confirmation. The slack of 7 is the largest gap between the two widenings: a 5-bit 31
    // becomes 248 by shifting and 255 by repeating bits.
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const Rgb got = support::surface_rgb(saved.get(), x, y), want = r.pass[k].drawn[y][x];
            ASSERT_TRUE(std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack &&
                        std::abs(got.b - want.b) <= slack)
                << "the file is not the frame its pass drew, at " << x << "," << y;
        }

    EXPECT_TRUE(shows(r.pass[k].shown, "Snap Shot Saved.", is_white)) << "the pass ends showing the confirmation";
    EXPECT_EQ(r.pass[k + 1].mismatched, 0) << "the next pass draws a frame again";
    // With the quit polled at pass 4 there are five polls, hence seven updates.
    EXPECT_EQ(r.updates, r.polls + 2) << "one update per pass, the confirmation's and the loading notice's";
}

struct NumberingCase {
    // Also the test's suffix in GoogleTest, so it must be unique in its list and hold only
    // letters, digits and underscores.
    const char *name;
    std::vector<std::string> files, folders; // there before the run
    // The quit falls at pass 2 * presses + 2, which has to stay below MAX_PASSES (40): 18 presses
    // at the most. The longest case, 10, quits at pass 22.
    int presses;
    std::set<std::string> made;
};
// By name, as for StartFailure (e2e_test.cpp).
void PrintTo(const NumberingCase &c, std::ostream *out)
{
    *out << c.name;
}

// Fills omss1.bmp to omss100.bmp, so the first free number has three digits.
std::vector<std::string> hundred()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 100; ++n)
        names.push_back("omss" + std::to_string(n) + ".bmp");
    return names;
}

// WithParamInterface adds GetParam to the existing fixture; TestWithParam would bring in a second
// testing::Test base.
class Numbering : public Snapshots, public testing::WithParamInterface<NumberingCase> {};

TEST_P(Numbering, CountsFromOneAndNeverTouchesWhatIsThere)
{
    const NumberingCase &c = GetParam();
    // Each file holds its own name as its content, so a file that was overwritten or swapped with
    // another is noticed afterwards.
    for (const std::string &f : c.files)
        support::write_file(f, std::vector<uint8_t>(f.begin(), f.end()));
    for (const std::string &d : c.folders)
        std::filesystem::create_directory(d);
    Options o;
    // Press 0 goes down at pass 1 and up at 2, press 1 at 3 and 4, and so on. The comma joins both
    // calls into the loop's single statement.
    for (int i = 0; i < c.presses; ++i) // held down for a pass, then released: one file each
        o.script.push_back({2 * i + 1, button_down(3)}), o.script.push_back({2 * i + 2, button_up(3)});
    o.quit_at = 2 * c.presses + 2;
    const Record &r = session::run(o);
    ASSERT_EQ(r.result, 0) << session::child_stderr();
    // The whole set is compared, so a missing snapshot, a surplus one and a lost earlier file each
    // fail.
    std::set<std::string> expected = c.made;
    expected.insert(c.files.begin(), c.files.end());
    expected.insert(c.folders.begin(), c.folders.end());
    EXPECT_EQ(snapshots(), expected);
    for (const std::string &f : c.files)
        EXPECT_EQ(support::read_file(f), std::vector<uint8_t>(f.begin(), f.end())) << f << " changed";
    for (const std::string &d : c.folders)
        EXPECT_TRUE(std::filesystem::is_directory(d));
    // A paletted screen is saved with its palette (54 + 1,024 + 480 x 272 bytes),
    // any other as 24 bits a pixel (54 + 480 x 3 x 272).
    const size_t size = r.screen_bits == 8 ? 131638u : 391734u;
    for (const std::string &m : c.made)
        EXPECT_EQ(support::read_file(m).size(), size) << m << " on a " << r.screen_bits << "-bit screen";
}

// In taken_names_skipped the first press fills the gap at 3; the second passes over folder 4 and
// file 5 to reach 6, and the third gets 7.
INSTANTIATE_TEST_SUITE_P(
    Names, Numbering,
    testing::Values(NumberingCase{"empty_folder", {}, {}, 10,
                                  {"omss1.bmp", "omss2.bmp", "omss3.bmp", "omss4.bmp", "omss5.bmp", "omss6.bmp",
                                   "omss7.bmp", "omss8.bmp", "omss9.bmp", "omss10.bmp"}},
                    NumberingCase{"a_hundred_taken", hundred(), {}, 2, {"omss101.bmp", "omss102.bmp"}},
                    NumberingCase{"taken_names_skipped",
                                  {"omss1.bmp", "omss2.bmp", "omss5.bmp"},
                                  {"omss4.bmp"},
                                  3,
                                  {"omss3.bmp", "omss6.bmp", "omss7.bmp"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Anything that has a name is skipped without being opened, waited on or
// written through, and the press saves under the next name.
struct InTheWay {
    const char *name;
    void (*make)(); // something at omss1.bmp
};
// Without a PrintTo, GoogleTest would print the struct as raw bytes, pointers included.
void PrintTo(const InTheWay &c, std::ostream *out)
{
    *out << c.name;
}

// What is at a name, as far as the run could change it.
std::string state_of(const std::string &name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status describes the link itself, so a link to nothing or to itself still has a
    // state. The error_code overload reports trouble without throwing.
    const fs::file_status s = fs::symlink_status(name, ec);
    std::string state = std::to_string(static_cast<int>(s.type())) + " " + std::to_string(static_cast<int>(s.permissions()));
    if (s.type() == fs::file_type::symlink)
        state += " -> " + fs::read_symlink(name, ec).string();
    // Only a regular file is read; opening a fifo here could block the test itself.
    if (s.type() == fs::file_type::regular) {
        const std::vector<uint8_t> bytes = support::read_file(name);
        state += " " + std::string(bytes.begin(), bytes.end());
    }
    return state;
}

class InTheWayOfAName : public Snapshots, public testing::WithParamInterface<InTheWay> {};

TEST_P(InTheWayOfAName, IsSkippedUntouchedAndThePressSavesUnderTheNextName)
{
    write_font();
    // The target for the link_to_a_file case, present in all of them; its content must survive the
    // run.
    support::write_file("elsewhere.txt", {'k', 'e', 'e', 'p'});
    GetParam().make();
    const std::string before = state_of("omss1.bmp"), elsewhere = state_of("elsewhere.txt");
    Options o;
    o.script = {{1, button_down(3)}};
    o.quit_at = 3;
    const Record &r = session::run(o);
    // Checked apart from the result, because opening a fifo with nobody at its other end can wait
    // forever.
    ASSERT_TRUE(r.returned) << "the run blocked or died";
    ASSERT_EQ(r.result, 0) << session::child_stderr();
    EXPECT_EQ(session::child_stderr(), "");
    const int k = session::pass_of_press(r, 3);
    ASSERT_GE(k, 0);
    EXPECT_TRUE(shows(r.pass[k].shown, "Snap Shot Saved.", is_white)) << "the first press saves";
    EXPECT_EQ(state_of("omss1.bmp"), before);
    EXPECT_EQ(state_of("elsewhere.txt"), elsewhere) << "written through a link";
    // Opening a dangling link for writing would normally create its target, so gone.bmp appearing
    // would give that away.
    EXPECT_FALSE(support::file_exists("gone.bmp")) << "a link to nothing was followed";
    support::SurfacePtr saved = support::own(SDL_LoadBMP("omss2.bmp"));
    EXPECT_NE(saved, nullptr) << "no omss2.bmp";
}

// The makers capture nothing, so they convert to plain function pointers. An ASSERT inside one
// returns from the maker only: the test is marked failed but still runs on.
INSTANTIATE_TEST_SUITE_P(
    Names, InTheWayOfAName,
    testing::Values(InTheWay{"fifo", [] { ASSERT_EQ(mkfifo("omss1.bmp", 0644), 0); }},
                    InTheWay{"folder", [] { std::filesystem::create_directory("omss1.bmp"); }},
                    InTheWay{"unreadable_file",
                             [] {
                                 // The content goes in before the permissions are taken away, as
                                 // the file could not be opened for writing afterwards by an
                                 // ordinary user.
                                 support::write_file("omss1.bmp", {'o', 'l', 'd'});
                                 std::filesystem::permissions("omss1.bmp", std::filesystem::perms::none);
                             }},
                    InTheWay{"link_to_nothing", [] { std::filesystem::create_symlink("gone.bmp", "omss1.bmp"); }},
                    InTheWay{"link_to_a_file", [] { std::filesystem::create_symlink("elsewhere.txt", "omss1.bmp"); }},
                    InTheWay{"link_to_a_fifo",
                             [] {
                                 ASSERT_EQ(mkfifo("pipe", 0644), 0);
                                 std::filesystem::create_symlink("pipe", "omss1.bmp");
                             }},
                    InTheWay{"link_to_a_device", [] { std::filesystem::create_symlink("/dev/null", "omss1.bmp"); }},
                    InTheWay{"link_to_itself", [] { std::filesystem::create_symlink("omss1.bmp", "omss1.bmp"); }}),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase {
    const char *name;
    // In bytes, 0 for no limit, as in Options.
    long file_size_limit;
    bool folder_removed;
    const char *reason; // in both lines on stderr
};
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class FailedSnapshot : public Snapshots, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSnapshot, ShowsTheFailureSaysWhyAndLeavesNoFile)
{
    const FailureCase &c = GetParam();
    // The run works in a subfolder so that it can be removed while stderr.txt, in the current
    // directory, stays readable.
    std::filesystem::create_directory("work");
    support::write_pictures("work");
    write_font("work");
    Options o;
    o.folder = "work";
    o.file_size_limit = c.file_size_limit;
    // Pass 1 lies after start-up and before the first press at pass 2, so the failure notice has
    // to be drawn when font.kvf is already gone from the disk.
    o.remove_folder_at = c.folder_removed ? 1 : -1;
    o.script = {{2, button_down(3)}, {3, button_down(3)}};
    o.quit_at = 6;
    const Record &r = session::run(o);
    ASSERT_EQ(r.result, 0) << session::child_stderr();
    for (int n = 0; n < 2; ++n) {
        const int k = session::pass_of_press(r, 3, n);
        ASSERT_GE(k, 0) << "press " << n;
        EXPECT_TRUE(shows(r.pass[k].shown, "Snap Shot Failed.", is_red)) << "press " << n;
    }
    const std::string err = session::child_stderr();
    // One line for each of the two presses, and nothing else.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("omss1.bmp"), std::string::npos) << err;
    EXPECT_NE(err.find("omss2.bmp"), std::string::npos) << "the failed number is used up\n" << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    // With the folder removed there is no place left to look for a partial file.
    if (!c.folder_removed) {
        EXPECT_FALSE(support::file_exists("work/omss1.bmp")) << "an incomplete file was left";
        EXPECT_FALSE(support::file_exists("work/omss2.bmp"));
    }
}

// 100,000 bytes is less than either size a snapshot can have here, 131,638 with a palette or
// 391,734 without, so the write is cut short on both kinds of screen.
INSTANTIATE_TEST_SUITE_P(Failures, FailedSnapshot,
                         testing::Values(FailureCase{"no_room", 100000, false, "the file would be too large (File too large)"},
                                         FailureCase{"folder_gone", 0, true, "it, or its folder, is missing"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Snapshots, WithoutAFontTheFileIsStillSavedAndTheConfirmationIsBlack)
{
    Options o;
    o.script = {{1, button_down(3)}};
    o.quit_at = 3;
    const Record &r = session::run(o);
    ASSERT_EQ(r.result, 0) << session::child_stderr();
    // The loading notice is the only update expected before the first poll, so without a font the
    // count falls from 1 to 0.
    EXPECT_EQ(r.updates_before_first_poll, 0) << "no loading notice without a font";
    EXPECT_EQ(snapshots(), (std::set<std::string>{"omss1.bmp"}));
    const int k = session::pass_of_press(r, 3);
    ASSERT_GE(k, 0);
    // The confirmation still clears the frame away, but no text follows.
    EXPECT_TRUE(all_black(r.pass[k].shown));
}

TEST_F(Snapshots, ABadFontLeavesTheNoticesOutAndTheRunGoesOn)
{
    // The bytes 251, 0, 0, 0 are the width, lowest byte first, that the message below quotes: one
    // more than the 250 allowed.
    support::write_file("font.kvf", {0x9C, 0xFF, 0xFF, 0xFF, 251, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0});
    Options o;
    o.quit_at = 2;
    const Record &r = session::run(o);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.updates_before_first_poll, 0);
    // Compared as a whole, so the wording, the order of the two messages and the absence of a
    // third are all fixed.
    EXPECT_EQ(session::child_stderr(), "Error invalid font file format!\n"
                                       "omss: font.kvf is not a usable .kvf font: its width, 251, is over 250; the "
                                       "notices are left out\n");
}

} // namespace
