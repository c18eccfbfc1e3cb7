// The tools, run as a user runs them.
#include "flashes.h"
#include "kvfont.h"
#include "look_pictures.h"
#include "looks.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// What a finished command left behind. A status of -1 is no exit code: it means that the shell
// running the command did not exit by itself, as after a signal, so it matches none of the codes
// the tests expect.
struct Outcome {
    int status;
    std::string output; // stdout and stderr together
};

// Runs command through the shell and waits for it. Callers rely on shell syntax (cd, &&, quotes,
// redirections), so names with spaces, patterns or newlines must be quoted by the caller.
Outcome run(const std::string &command)
{
    std::string output;
    // The redirection is added as text at the end, so in a chain such as "cd x && tool" it belongs
    // to the last command alone. A command that redirects its own stdout has to be put in
    // parentheses first, or its stderr would follow stdout to the same place.
    std::FILE *p = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 4096> chunk;
    // Reads until the pipe closes. The output has to be drained before pclose: a tool that writes
    // more than the pipe holds would otherwise be stuck, or cut off, while the test waits for it.
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), p))
        output.append(chunk.data(), n);
    const int status = pclose(p);
    // pclose gives a wait status and not an exit code, so it has to be taken apart before a test
    // can compare it with 0, 1 or 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A tiny BDF font: 'A' sits on the baseline, 'g' reaches one row below it.
constexpr const char *TINY_BDF = R"(STARTFONT 2.1
FONT -test-tiny-medium-r-normal--6-60-75-75-c-40-iso10646-1
SIZE 6 75 75
FONTBOUNDINGBOX 4 6 0 -1
STARTPROPERTIES 2
FONT_ASCENT 5
FONT_DESCENT 1
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 666 0
DWIDTH 4 0
BBX 3 5 0 0
BITMAP
40
A0
E0
A0
A0
ENDCHAR
STARTCHAR g
ENCODING 103
SWIDTH 666 0
DWIDTH 4 0
BBX 3 5 1 -1
BITMAP
60
A0
60
20
C0
ENDCHAR
ENDFONT
)";

// Draws one glyph as text, a line for each row, so that a failed comparison shows the shape.
// Letters are indexed by code, column, row, the reverse of reading order, which is why the row is
// the outer loop here and the last index below. A cell that is neither 0 nor 1 becomes '?', which
// no expected picture contains.
std::string glyph_picture(const SDL_Font *font, int code)
{
    std::string rows;
    for (int r = 0; r < font->height; ++r) {
        for (int c = 0; c < font->width; ++c)
            rows += font->letters[code][c][r] == 0 ? '.' : font->letters[code][c][r] == 1 ? 'X' : '?';
        rows += '\n';
    }
    return rows;
}

// Each test in a fresh folder, with own-pictures' working folders in its
// tmp/, where anything it leaves behind shows.
class Tools : public testing::Test {
protected:
    // The relative "tmp" here and the path put in TMPDIR below are the same folder, because the
    // test runs inside dir. It has to exist before a tool is told to use it.
    void SetUp() override
    {
        std::filesystem::create_directories("tmp");
        // The old value is copied into a string before setenv, since the pointer from getenv may
        // not outlive a change of that variable. had_tmpdir keeps "not set" apart from "set to
        // nothing", so that TearDown can restore either.
        const char *was = std::getenv("TMPDIR");
        had_tmpdir = was != nullptr;
        if (was)
            tmpdir = was;
        // The path is built from dir.path() and not given as plain "tmp", as some tests change
        // folder before they run the tool.
        setenv("TMPDIR", (dir.path() + "/tmp").c_str(), 1);
        setenv("OMSS_MKPICTURES", MKPICTURES, 1); // own-pictures --full asks this build's whether they flash
    }
    // Runs before dir is destroyed, so TMPDIR is back to its old state by the time the test's
    // folder goes away.
    void TearDown() override
    {
        if (had_tmpdir)
            setenv("TMPDIR", tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    support::TempDir dir;
    bool had_tmpdir = false;
    std::string tmpdir;
};

// Checks the cell size, the margins and the baseline against the tiny font drawn above, and that
// an existing target is replaced without losing its mode.
TEST_F(Tools, KvfmakePlacesInkTwoCellsInOnACommonBaseline)
{
    support::write_file("tiny.bdf", std::vector<uint8_t>(TINY_BDF, TINY_BDF + std::strlen(TINY_BDF)));
    support::write_file("tiny.kvf", {'o', 'l', 'd'}); // replaced, its permissions kept
    // 0640 differs from what a newly created file gets under the usual mask, so the check further
    // down can tell a kept mode from a fresh one.
    ASSERT_EQ(chmod("tiny.kvf", 0640), 0);
    const Outcome r = run(std::string(KVFMAKE) + " tiny.bdf 6 tiny.kvf");
    ASSERT_EQ(r.status, 0) << r.output;
    struct stat st;
    ASSERT_EQ(stat("tiny.kvf", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    SDL_Font *font = SDL_InitFont("tiny.kvf");
    ASSERT_NE(font, nullptr);
    // The ink is 3 columns wide, and two empty columns before it make 5. The rows run from the top
    // of 'A' to the tail of 'g', which is 5 + 1 = 6, and two empty rows above make 8.
    EXPECT_EQ(font->width, 5);
    EXPECT_EQ(font->height, 8);
    // 'A' fills rows 2 to 6 and 'g' rows 3 to 7, one lower, as its box starts at -1. The box of
    // 'g' also starts one column to the right, yet its ink begins in column 2 like that of 'A':
    // the sideways offset is not carried over.
    EXPECT_EQ(glyph_picture(font, 'A'), ".....\n.....\n...X.\n..X.X\n..XXX\n..X.X\n..X.X\n.....\n");
    EXPECT_EQ(glyph_picture(font, 'g'), ".....\n.....\n.....\n...XX\n..X.X\n...XX\n....X\n..XX.\n");
    std::string blank;
    for (int row = 0; row < 8; ++row)
        blank += ".....\n";
    // Two control codes, a letter the tiny font lacks and the last 7-bit code: each must be wholly
    // empty, at the full 5 x 8 size, and not filled with some substitute glyph.
    for (int code : {0, 31, int('B'), 127})
        EXPECT_EQ(glyph_picture(font, code), blank)
            << "code " << code << " is not in the font and stays blank";
    SDL_FreeFont(font);
}

// The same layout rules, tried on a real font. The exact shapes depend on what is installed, so
// only the limits, the margins and the presence of ink are checked.
TEST_F(Tools, KvfmakeMakesTheDefaultFontFromTheSystemsFixedFont)
{
    if (!support::file_exists(DEFAULT_FONT))
        GTEST_SKIP() << DEFAULT_FONT << " is not installed";
    const Outcome r = run(std::string(KVFMAKE) + " " + DEFAULT_FONT + " 12 font.kvf");
    ASSERT_EQ(r.status, 0) << r.output;
    SDL_Font *font = SDL_InitFont("font.kvf");
    ASSERT_NE(font, nullptr);
    EXPECT_LE(font->width, 8);
    // 12 rows of the font and the 2 empty rows above make 14 at most; the width leaves 6 columns
    // after its 2 empty ones.
    EXPECT_LE(font->height, 14);
    for (int code = 33; code <= 126; ++code) { // every visible character has ink, none in the margins
        bool ink = false;
        // Walks all the cells of the glyph: one inked cell is enough for ink to become true, while
        // a single inked cell in the first two columns or rows ends the test.
        for (int c = 0; c < font->width; ++c)
            for (int row = 0; row < font->height; ++row) {
                const bool cell = font->letters[code][c][row] != 0;
                ink |= cell;
                ASSERT_FALSE(cell && (c < 2 || row < 2)) << "code " << code;
            }
        EXPECT_TRUE(ink) << "code " << code;
    }
    SDL_FreeFont(font);
}

// Makes a font with kvfmake first, so this test also needs that tool to work; the ASSERT stops
// here if it does not.
TEST_F(Tools, KvfshowTellsTheHeaderAndDrawsASample)
{
    support::write_file("tiny.bdf", std::vector<uint8_t>(TINY_BDF, TINY_BDF + std::strlen(TINY_BDF)));
    ASSERT_EQ(run(std::string(KVFMAKE) + " tiny.bdf 6 tiny.kvf").status, 0);
    Outcome r = run(std::string(KVFSHOW) + " tiny.kvf sample.bmp 'gAg'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("width        5"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("height       8"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("loads        yes"), std::string::npos) << r.output;
    support::SurfacePtr sample = support::own(SDL_LoadBMP("sample.bmp"));
    ASSERT_NE(sample, nullptr);
    // The point (7, 7) is cell (3, 3) of a glyph drawn at (4, 4). Row 3 of 'g' is "...XX", so that
    // cell is ink and has to be white.
    EXPECT_EQ(support::surface_rgb(sample.get(), 4 + 3, 4 + 3), (support::Rgb{255, 255, 255})) << "'g' drawn at (4, 4)";
}

// Records three times: a and b with seed 7, c with seed 8. Equal bytes in a and b show that the
// seed alone settles the frames, and different bytes in c show that it has an effect at all.
TEST_F(Tools, RecorderWritesTheSameFramesForTheSameSeed)
{
    support::write_pictures();
    std::filesystem::create_directories("a");
    std::filesystem::create_directories("b");
    std::filesystem::create_directories("c");
    // With -f 12 and -e 4 a recording holds 12 / 4 = 3 frames. The loop below reads those three,
    // and the check on frame00004 makes sure there is no fourth.
    ASSERT_EQ(run(std::string(RECORDER) + " -f 12 -e 4 -s 7 -d rg a").status, 0);
    ASSERT_EQ(run(std::string(RECORDER) + " -f 12 -e 4 -s 7 -d rg b").status, 0);
    // The "--" before the folder ends the options, so this call also checks that the recorder
    // accepts it.
    ASSERT_EQ(run(std::string(RECORDER) + " -f 12 -e 4 -s 8 -d rg -- c").status, 0);
    for (const char *name : {"/frame00001.bmp", "/frame00002.bmp", "/frame00003.bmp"}) {
        const auto a = support::read_file(std::string("a") + name);
        // 54 bytes of headers and 480 x 272 pixels of 3 bytes: 54 + 391,680 = 391,734. Checking
        // the size first also rules out two empty files that would count as equal.
        EXPECT_EQ(a.size(), 391734u) << name;
        EXPECT_EQ(a, support::read_file(std::string("b") + name)) << name;
        EXPECT_NE(a, support::read_file(std::string("c") + name)) << name;
    }
    EXPECT_FALSE(support::file_exists("a/frame00004.bmp"));

    // A shorter recording in the same folder leaves none of the longer one's frames.
    const Outcome shorter = run(std::string(RECORDER) + " -f 4 -e 4 -s 7 a");
    ASSERT_EQ(shorter.status, 0) << shorter.output;
    // Now 4 / 4 = 1 frame is written over the first, and the second and third of the earlier run
    // are the two that must go.
    EXPECT_NE(shorter.output.find("2 older frames after them removed"), std::string::npos) << shorter.output;
    EXPECT_TRUE(support::file_exists("a/frame00001.bmp"));
    EXPECT_FALSE(support::file_exists("a/frame00002.bmp"));
    EXPECT_FALSE(support::file_exists("a/frame00003.bmp"));

    // Takes away one of the pictures that write_pictures put in the working folder, which is where
    // the recorder reads them. The message has to name that file, not just fail.
    std::remove("img4.bmp");
    const Outcome missing = run(std::string(RECORDER) + " a");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("img4.bmp"), std::string::npos) << missing.output;
}

// A PNG of 20,000 x 2 pixels, wider than ImageMagick takes here, with no real
// pixels: its reader stops at the header, without a word of its own.
void write_wide_png(const std::string &path)
{
    // The CRC-32 that PNG uses, bit by bit from the lowest: it starts with all ones and is
    // inverted at the end. from lets the caller leave out the bytes before the part that is to be
    // summed.
    auto crc = [](const std::vector<uint8_t> &bytes, size_t from) {
        uint32_t c = 0xFFFFFFFF;
        for (size_t i = from; i < bytes.size(); ++i) {
            c ^= bytes[i];
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one chunk: length, type, data, checksum. type must have four characters, as exactly
    // four are copied. Both numbers go out with the highest byte first, hence the shifts 24, 16,
    // 8, 0.
    auto chunk = [&](const char *type, std::vector<uint8_t> data) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(data.size() >> shift));
        // Taken after the length has been written, because a chunk's checksum covers its type and
        // data but not its length. Moving this line up would make every checksum in the file
        // wrong.
        const size_t from = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const uint32_t c = crc(png, from);
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(c >> shift));
    };
    // The width is 0x4E20 = 78 x 256 + 32 = 20,000, and the height is 2. The header's checksum is
    // right, so a reader gets as far as the size instead of rejecting the chunk.
    chunk("IHDR", {0, 0, 0x4E, 0x20, 0, 0, 0, 2, 8, 2, 0, 0, 0}); // 20000 x 2, 8-bit RGB
    chunk("IDAT", std::vector<uint8_t>(16));
    chunk("IEND", {});
    support::write_file(path, png);
}

// Writes four small images of different kinds, two of them with names
// ImageMagick would otherwise read as an option and as a format prefix.
void write_images()
{
    // The "./" in front stops convert itself from taking "-x.png" as an option or "in:" as a
    // format. The shapes differ on purpose of the test: 4:3, upright, very wide, and one that
    // already has the screen's 480 x 272. As ASSERT leaves only this helper, the test that called
    // it goes on to its next line.
    ASSERT_EQ(run("convert -size 800x600 gradient:red-blue ./-x.png && convert -size 300x900 xc:orange ./in:put.jpg && "
                  "convert -size 1000x400 pattern:checkerboard c.gif && convert -size 480x272 xc:navy d.bmp")
                  .status,
              0);
}

// Gives the names to own-pictures bare, without "./", as a user would type them, and checks that
// the four results have the one form the program is given: 24 bits, 480 x 272.
TEST_F(Tools, OwnPicturesMakesFourPicturesTheProgramLoadsAndKeepsNoOtherFile)
{
    write_images();
    std::filesystem::create_directories("out");
    // An older picture stands in the way of the second result. It has to be replaced, which the
    // size check shows: three bytes could not pass for 391,734.
    support::write_file("out/img2.bmp", {'o', 'l', 'd'});
    const Outcome r = run(std::string(OWN_PICTURES) + " -x.png in:put.jpg c.gif d.bmp out");
    ASSERT_EQ(r.status, 0) << r.output;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "out/img" + std::to_string(i) + ".bmp";
        EXPECT_EQ(support::read_file(name).size(), 391734u) << name;
        support::SurfacePtr s = support::own(SDL_LoadBMP(name.c_str()));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->format->BitsPerPixel, 24);
        EXPECT_EQ(s->w, 480);
        EXPECT_EQ(s->h, 272);
        // A file that was made privately, as mktemp does with mode 0600, and then moved into place
        // would fail here unless its mode had been opened up.
        EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::others_read,
                  std::filesystem::perms::others_read)
            << name << " can be read as any file made with the usual mask";
    }
    // Counts the entries of the folder, so a working file left beside the four pictures is caught
    // whatever its name is.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"), std::filesystem::directory_iterator()), 4);
}

// Every file under the current folder, with its bytes, or "folder"/"other".
std::map<std::string, std::string> everything()
{
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(".")) {
        const std::string path = e.path().string();
        // Links have to be asked about first: is_regular_file follows them, so a link to a file
        // would otherwise be recorded as that file's bytes, and a change from file to link would
        // go unseen.
        if (e.is_symlink())
            files[path] = "link to " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file()) {
            // Only regular files are opened. A FIFO ends up as "other" below, since reading one
            // that nobody writes to would wait for ever.
            const auto bytes = support::read_file(path);
            files[path] = std::string(bytes.begin(), bytes.end());
        } else
            files[path] = e.is_directory() ? "folder" : "other";
    }
    return files;
}

// Builds a folder full of awkward inputs and targets, then runs a table of commands in it. Each
// must end with its status, say its piece of text, and leave the folder exactly as it was.
TEST_F(Tools, EveryToolSaysWhatIsWrongWithItsArgumentsAndChangesNoFile)
{
    support::write_file("tiny.bdf", std::vector<uint8_t>(TINY_BDF, TINY_BDF + std::strlen(TINY_BDF)));
    ASSERT_EQ(run(std::string(KVFMAKE) + " tiny.bdf 6 tiny.kvf").status, 0);
    support::write_file("junk.ttf", {1, 2, 3, 4, 5});
    // The second group of four bytes is 251 with the lowest byte first, one more than the 250 that
    // the expected message names.
    support::write_file("wide.kvf", {0x9C, 0xFF, 0xFF, 0xFF, 251, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0});
    support::write_file("bad.png", {'n', 'o', 't'});
    // Random noise hardly compresses, so 4,000 bytes are a small part of the whole file: a valid
    // start of a PNG that breaks off among its pixels. The fixed seed makes the same picture in
    // each run.
    ASSERT_EQ(run("convert -seed 1 -size 480x272 xc: +noise Random full.png && head -c 4000 full.png >cut.png && "
                  "rm full.png").status, 0); // a browser shows its top rows
    support::write_pictures();
    write_images();
    write_wide_png("wide.png");
    // Unlike wide.png, this one has all its pixels, so the two try the size limit with and without
    // usable data behind the header.
    support::write_bmp("wide.bmp", 20000, 2, 24, [](int, int) { return support::Rgb{200, 30, 30}; });
    std::filesystem::create_directories("folder");
    // No one ever writes to this FIFO. A tool that opened it without looking at its kind first
    // would hang, and the test with it.
    ASSERT_EQ(mkfifo("fifo", 0600), 0); // waited on by a plain open
    // Each folder starts with four old pictures, and three of them then have one replaced by a
    // folder, a link or a FIFO. The old ones that remain matter: a tool that replaced img1 and
    // img2 before it stumbled over img3 would be found out by their changed bytes.
    for (const char *way : {"way-folder", "way-link", "way-fifo", "out"}) {
        std::filesystem::create_directories(way);
        for (int i = 1; i <= 4; ++i)
            support::write_file(std::string(way) + "/img" + std::to_string(i) + ".bmp", {'o', 'l', 'd'});
    }
    std::filesystem::remove("way-folder/img3.bmp");
    std::filesystem::create_directories("way-folder/img3.bmp");
    std::filesystem::remove("way-link/img1.bmp");
    // The link points at nothing. Writing through it would create way-link/nowhere.bmp, and
    // putting a file in its place would change the entry from a link to a file; the snapshot shows
    // either.
    std::filesystem::create_symlink("nowhere.bmp", "way-link/img1.bmp");
    std::filesystem::remove("way-fifo/img4.bmp");
    ASSERT_EQ(mkfifo("way-fifo/img4.bmp", 0600), 0);

    // The tools' paths become strings so that the table can join arguments to them with +.
    const std::string kvfmake = KVFMAKE, kvfshow = KVFSHOW, recorder = RECORDER, own = OWN_PICTURES,
                      mkpictures = MKPICTURES, lookcheck = LOOKCHECK, tools = TOOLS_DIR;
    // Offline: a network namespace of its own has no network.
    const bool offline = run("unshare -rn true").status == 0;
    // The statuses follow one scheme: 0 for --help, 2 for arguments that make no sense by
    // themselves, and 1 for a sensible request that fails on a file, a folder or the network. For
    // example "tiny.bdf 0" is 2, while "tiny.bdf 13", a size the font doesn't have, is 1.
    const struct {
        std::string command;
        int status;
        // A part of the output that must occur in it somewhere, on either stream, not the whole
        // text.
        const char *says;
    } cases[] = {
        {kvfmake + " --help", 0, "usage: kvfmake"},
        {kvfshow + " --help", 0, "usage: kvfshow"},
        {recorder + " --help", 0, "usage: recorder"},
        {tools + "/mipsel-sysroot --help", 0, "usage: mipsel-sysroot"},
        {tools + "/sdl12-compat --help", 0, "usage: sdl12-compat"},
        {tools + "/make-docs --help", 0, "usage: tools/make-docs"},
        {kvfmake, 2, "usage: kvfmake"},
        {kvfmake + " tiny.bdf 6", 2, "usage: kvfmake"},
        {kvfmake + " tiny.bdf six out.kvf", 2, "PIXELS must be"},
        {kvfmake + " tiny.bdf 0 out.kvf", 2, "PIXELS must be"},
        {kvfmake + " missing.bdf 6 out.kvf", 1, "couldn't read missing.bdf: No such file or directory"},
        {kvfmake + " folder 6 out.kvf", 1, "couldn't read folder: it is a folder"},
        {kvfmake + " fifo 6 out.kvf", 1, "couldn't read fifo: it is a FIFO, not a file"},
        {kvfmake + " junk.ttf 6 out.kvf", 1, "couldn't read junk.ttf as a font: not a font format FreeType reads"},
        {kvfmake + " tiny.bdf 13 out.kvf", 1, "has no 13-pixel size; its sizes are: 6"},
        {kvfmake + " tiny.bdf 6 no-such-folder/out.kvf", 1,
         "couldn't create no-such-folder/out.kvf: No such file or directory"},
        {kvfmake + " tiny.bdf 6 folder", 1, "couldn't create folder: it is a folder"},
        {kvfshow, 2, "usage: kvfshow"},
        {kvfshow + " tiny.kvf sample.bmp text more", 2, "usage: kvfshow"},
        {kvfshow + " missing.kvf", 1, "couldn't open missing.kvf: No such file or directory"},
        {kvfshow + " folder", 1, "couldn't open folder: it is a folder"},
        {kvfshow + " fifo", 1, "couldn't open fifo: it is a FIFO, not a file"},
        {kvfshow + " wide.kvf", 1, "more than 250"},
        {kvfshow + " tiny.kvf folder", 1, "couldn't write folder: it is a folder"},
        {recorder, 2, "usage: recorder"},
        {recorder + " -f", 2, "-f needs a value"},
        {recorder + " -f 3", 2, "usage: recorder"},
        {recorder + " -f x folder", 2, "bad -f x"},
        {recorder + " -e 0 folder", 2, "bad -e 0"},
        {recorder + " -d rx folder", 2, "bad -d rx"},
        {recorder + " -q 1 folder", 2, "bad -q 1"},
        {recorder + " -s -1 folder", 2, "bad -s -1"},
        {recorder + " -s 4294967296 folder", 2, "bad -s 4294967296"},
        {recorder + " -f 99999999999999999999 folder", 2, "bad -f 99999999999999999999"},
        {recorder + " -f 1 folder", 2, "-f 1 with -e 4 writes no frame"},
        {recorder + " folder folder", 2, "usage: recorder"},
        {recorder + " -f 4 no-such-folder", 1, "no folder no-such-folder"},
        {offline ? "unshare -rn " + tools + "/mipsel-sysroot sysroot" : "", 1,
         "mipsel-sysroot: couldn't fetch Debian's mipsel packages"},
        {own + " -x.png in:put.jpg", 2, "usage: own-pictures"},
        {own + " -x.png in:put.jpg c.gif d.bmp out extra", 2, "usage: own-pictures"},
        {own + " -x.png in:put.jpg missing.png d.bmp out", 1, "can't read missing.png"},
        {own + " -x.png in:put.jpg bad.png d.bmp out", 1, "can't read bad.png as a picture"},
        {own + " -x.png in:put.jpg folder d.bmp out", 1, "can't read folder: it is a folder, not a picture"},
        {own + " -x.png in:put.jpg fifo d.bmp out", 1, "can't read fifo: it is a FIFO (named pipe), not a file"},
        {own + " -x.png in:put.jpg /dev/null d.bmp out", 1, "can't read /dev/null: it is a device or a socket"},
        {own + " -x.png in:put.jpg no-such.png d.bmp out", 1, "can't read no-such.png: there is no such file"},
        {own + " -x.png in:put.jpg cut.png d.bmp out", 1, "can't read cut.png as a picture: it is cut short"},
        {own + " -x.png in:put.jpg c.gif d.bmp no-such-folder", 1, "no folder no-such-folder"},
        {own + " -x.png in:put.jpg c.gif d.bmp way-folder", 1, "way-folder/img3.bmp is in the way"},
        {own + " -x.png in:put.jpg c.gif d.bmp way-link", 1,
         "way-link/img1.bmp is a link: a picture is never written through one, nor put in its place"},
        {mkpictures + " way-link", 1,
         "way-link/img1.bmp is a link: a picture is never written through one, nor put in its place"},
        {own + " -x.png in:put.jpg c.gif d.bmp way-fifo", 1, "way-fifo/img4.bmp is in the way"},
        {own + " -x.png wide.png c.gif d.bmp out", 1,
         "can't read wide.png: it is wider or taller than ImageMagick takes here"},
        {own + " wide.bmp in:put.jpg c.gif d.bmp out", 1,
         "can't read wide.bmp: it is wider or taller than ImageMagick takes here"},
        {own + " --full -x.png in:put.jpg", 2, "usage: own-pictures"},
        {own + " --help", 0, "usage: own-pictures [--full]"},
        {mkpictures, 2, "usage: mkpictures"},
        {mkpictures + " --look", 2, "usage: mkpictures"},
        {mkpictures + " --look nope out", 2, "there is no look called \"nope\"\nusage: mkpictures"},
        {mkpictures + " out out", 2, "usage: mkpictures"},
        {mkpictures + " way-folder", 1, "couldn't write way-folder/img3.bmp: it is a folder; no picture was replaced"},
        {mkpictures + " --help", 0, "usage: mkpictures [--look NAME] FOLDER"},
        {lookcheck + " -f 0", 2, "bad -f 0"},
        {lookcheck + " -s", 2, "-s needs a value"},
        {lookcheck + " folder", 2, "folder is not an option"},
        {lookcheck + " --help", 0, "usage: lookcheck"},
    };
    // Taken after all the files above have been made; anything created later in the set-up would
    // count as a change by the first tool.
    const auto before = everything();
    for (const auto &c : cases) {
        if (c.command.empty())
            continue; // not possible here
        const Outcome r = run(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.command << "\n" << r.output;
        // Compared after each command, so the message names the one that did it. Nothing is put
        // back in between, so after one failure here the later cases are likely to report the same
        // difference.
        EXPECT_EQ(everything(), before) << c.command << " changed a file";
    }
}

// What a tool writes on stdout is what it was run for: lost on a full disk, it
// is a failure with a line on stderr, like any other write.
TEST_F(Tools, EveryToolFailsWhenItsOutputIsLost)
{
    // The working files are made by commands whose output is not lost; only the runs in the loop
    // write to the full device.
    support::write_file("tiny.bdf", std::vector<uint8_t>(TINY_BDF, TINY_BDF + std::strlen(TINY_BDF)));
    ASSERT_EQ(run(std::string(KVFMAKE) + " tiny.bdf 6 tiny.kvf").status, 0);
    support::write_pictures();
    std::filesystem::create_directories("frames");
    const std::string kvfmake = KVFMAKE, kvfshow = KVFSHOW, recorder = RECORDER, own = OWN_PICTURES,
                      mkpictures = MKPICTURES, lookcheck = LOOKCHECK, tools = TOOLS_DIR;
    // The words of the system's error for a full device, after the tool's own name: each case puts
    // the name in front, so a message without it fails.
    const std::string lost = ": couldn't write to standard output: No space left on device";
    const struct {
        std::string command, says;
    } cases[] = {
        {kvfmake + " --help", "kvfmake" + lost},
        {kvfshow + " --help", "kvfshow" + lost},
        {kvfshow + " tiny.kvf", "kvfshow" + lost},
        {recorder + " --help", "recorder" + lost},
        {recorder + " -f 4 -e 4 frames", "recorder" + lost},
        {mkpictures + " --help", "mkpictures" + lost},
        {lookcheck + " --help", "lookcheck" + lost},
        {lookcheck + " -f 2", "lookcheck" + lost},
        {own + " --help", "I/O error"}, // the shell's own words
        {tools + "/sdl12-compat --help", "I/O error"},
        {tools + "/mipsel-sysroot --help", "I/O error"},
        {tools + "/make-docs --help", "I/O error"},
    };
    for (const auto &c : cases) {
        // /dev/full refuses each write as a full disk would. The parentheses keep that redirection
        // to stdout: run adds its 2>&1 outside them, so the message on stderr still reaches the
        // test.
        const Outcome r = run("(" + c.command + " >/dev/full)");
        EXPECT_NE(r.status, 0) << c.command << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.command << "\n" << r.output;
    }
}

// lookcheck's figures: drift, change and neighbours for red, green and blue.
struct Figures {
    // Index 0 is red, 1 green and 2 blue, in the order in which the lines are read.
    double drift[3], change[3], neighbours[3];
};

// Runs lookcheck in folder; its output is kept for the failure messages.
Figures look_at(const std::string &folder, std::string &output, int &status)
{
    const Outcome r = run("cd " + folder + " && " + LOOKCHECK);
    output = r.output, status = r.status;
    // Zeros stand for figures that were not found. They can't slip through: a missing line gives a
    // drift of 0, which expect_visible_drift rejects, and a change of 0, which the storm's check
    // rejects.
    Figures f{};
    std::istringstream lines(r.output);
    std::string line;
    // Goes on to the next colour only when a line gave a word and three numbers, so headings and
    // other lines are skipped. The test c < 3 comes first, and keeps sscanf from being handed
    // places past the end of the arrays.
    for (int c = 0; std::getline(lines, line);) {
        // Room for the 15 characters that %15s allows and the closing zero; the two numbers have
        // to change together.
        char name[16];
        if (c < 3 && std::sscanf(line.c_str(), "%15s %lf %lf %lf", name, &f.drift[c], &f.change[c],
                                 &f.neighbours[c]) == 4)
            ++c;
    }
    return f;
}

// What the eye should see: every drift colour at least 40 levels above the
// other two after its 3 seconds, colours that move 1 to 15 levels a frame, and
// neighbours within 12 levels of each other: clouds, not static.
void expect_visible_drift(const std::string &folder)
{
    std::string output;
    int status = 0;
    const Figures f = look_at(folder, output, status);
    ASSERT_EQ(status, 0) << output;
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(f.drift[c], 40) << "drift " << "rgb"[c] << "\n" << output;
        EXPECT_GE(f.change[c], 1) << "drift " << "rgb"[c] << "\n" << output;
        EXPECT_LE(f.change[c], 15) << "drift " << "rgb"[c] << "\n" << output;
        EXPECT_LE(f.neighbours[c], 12) << "drift " << "rgb"[c] << "\n" << output;
    }
}

// Each look is made in a folder of its own name. The calm and bold ones must pass the limits for a
// visible drift, and the storm must miss them in the two ways that make it a storm: little drift,
// much change.
TEST_F(Tools, TheCalmAndBoldLooksShowEveryDriftAndTheStormKeepsItsFlicker)
{
    for (const char *look : {"calm", "bold", "storm"}) {
        std::filesystem::create_directories(look);
        const Outcome r = run(std::string(MKPICTURES) + " --look " + look + " " + look);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::filesystem::create_directories("default");
    // Made without --look, to be compared byte for byte with the calm folder.
    ASSERT_EQ(run(std::string(MKPICTURES) + " default").status, 0);
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "/img" + std::to_string(i) + ".bmp";
        EXPECT_EQ(support::read_file("default" + name), support::read_file("calm" + name)) << "calm is the default";
        support::SurfacePtr s = support::own(SDL_LoadBMP(("bold" + name).c_str()));
        ASSERT_NE(s, nullptr);
        // Checks both sides in one number: 480 x 1,000 + 272 = 480,272.
        EXPECT_EQ(s->w * 1000 + s->h, 480272);
    }
    {
        // The braces end the trace with the block, so that failures of the bold look are not also
        // labelled calm.
        SCOPED_TRACE("calm");
        expect_visible_drift("calm");
    }
    {
        SCOPED_TRACE("bold");
        expect_visible_drift("bold");
    }
    std::string output;
    int status = 0;
    const Figures storm = look_at("storm", output, status);
    for (int c = 0; c < 3; ++c) {
        // The same 40 that the other looks must reach, so no picture set can count as both.
        EXPECT_LT(storm.drift[c], 40) << output;
        EXPECT_GT(storm.change[c], 40) << "a picture of full range changes every cell by much each frame\n" << output;
    }
}

// Four photos as people have them: a dark one, a bright drawing on white, a
// colourful cloudy one, and a transparent one.
void write_photos()
{
    // The plasma has a fixed seed, since its colours decide what the later flash checks find.
    // clear.png is drawn on a transparent ground, to show what happens to parts without colour.
    ASSERT_EQ(run("convert -size 640x480 gradient:navy-black -fill orange -draw 'circle 320,240 320,120' dark.jpg && "
                  "convert -size 500x500 xc:white -fill red -draw 'rectangle 50,50 250,450' "
                  "-fill blue -draw 'circle 350,250 350,150' bright.png && "
                  "convert -seed 7 -size 600x340 plasma:fractal cloudy.png && "
                  "convert -size 300x200 xc:none -fill lime -draw 'circle 150,100 150,20' clear.png")
                  .status,
              0);
}

// Makes the same photos twice, in the default way and with --full, then applies calm_levels to the
// full ones itself. The two must be equal to the byte, so a change to the levels in the tool or in
// the looks code alone fails here.
TEST_F(Tools, OwnPicturesBringsPhotosIntoTheDriftsBandAsTheLooksStateIt)
{
    write_photos();
    std::filesystem::create_directories("calm");
    std::filesystem::create_directories("full");
    const std::string photos = " dark.jpg bright.png cloudy.png clear.png ";
    Outcome r = run(std::string(OWN_PICTURES) + photos + "calm");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("in the band where the drift shows"), std::string::npos) << r.output;
    r = run(std::string(OWN_PICTURES) + " --full" + photos + "full");
    ASSERT_EQ(r.status, 0) << r.output;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "/img" + std::to_string(i) + ".bmp";
        std::vector<uint8_t> calm = support::read_file("calm" + name), full = support::read_file("full" + name);
        ASSERT_EQ(calm.size(), 391734u) << name;
        ASSERT_EQ(full.size(), 391734u) << name;
        // The pixels follow 54 bytes of headers, rows bottom first: calm_levels takes them top first
        // (in any order of the channels).
        std::vector<uint8_t> pixels(looks::PICTURE_BYTES);
        // 480 x 3 = 1,440 bytes, a multiple of 4. BMP pads its rows to such a multiple, so here
        // there is no padding, and rows can be found by multiplying alone.
        constexpr std::size_t ROW = looks::W * 3;
        for (int y = 0; y < looks::H; ++y)
            std::memcpy(&pixels[y * ROW], &full[54 + (looks::H - 1 - y) * ROW], ROW);
        looks::calm_levels(pixels.data());
        for (int y = 0; y < looks::H; ++y)
            std::memcpy(&full[54 + (looks::H - 1 - y) * ROW], &pixels[y * ROW], ROW);
        EXPECT_EQ(calm, full) << name << ": own-pictures' levels are calm_levels', which the page uses";
    }
    support::SurfacePtr clear = support::own(SDL_LoadBMP("full/img4.bmp"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(support::surface_rgb(clear.get(), 0, 0), (support::Rgb{0, 0, 0})) << "transparent parts add nothing";
    // The middle of the screen, inside the green circle. With --full its colour must arrive
    // unchanged, at 255 and not a level of the drift's band.
    EXPECT_EQ(support::surface_rgb(clear.get(), 240, 136), (support::Rgb{0, 255, 0}));
    expect_visible_drift("calm");
}

// The sRGB byte of a grey of relative luminance y.
uint8_t grey_of(double y)
{
    return static_cast<uint8_t>(std::lround(255 * (y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055)));
}

// Feeds the measure synthetic frames whose count can be worked out by hand. At 60 frames a second,
// a switch every 4 frames gives 60 / 4 = 15 changes. Every 9 frames gives 6.7, so the worst second
// holds 7. Two opposing changes make one flash, hence 6 for three flashes.
TEST(Flashes, CountOpposingChangesAsTheGuidelinesDefineThem)
{
    using support::Rgb;
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    // Colour a from frame 0, switching with b every `every` frames.
    const auto switching = [](Rgb a, Rgb b, int every) {
        // Whole division gives the number of the stretch, and odd stretches show b: with every =
        // 4, frames 0 to 3 are a and 4 to 7 are b. The values are captured by copy, as the
        // function is kept in the table after this call has returned.
        return std::function<Rgb(int)>([=](int t) { return t / every % 2 ? b : a; });
    };
    // Greys of luminance 0 up to 0.6 and back in steps of 0.075, turning every 8 frames.
    const auto fading = [](int t) {
        // Counts up from 0 to 8 and down again over 16 frames: frame 8 gives 16 - 8 = 8, luminance
        // 0.6, and frame 15 gives 1. One step is 0.075, under the 0.1 that counts, so the measure
        // has to add up a slow fade to see it.
        const int i = t % 16 < 8 ? t % 16 : 16 - t % 16;
        const uint8_t v = grey_of(0.075 * i);
        return Rgb{v, v, v};
    };
    // Several cases sit just beside a limit. Greys 128 and 150 have luminances of about 0.216 and
    // 0.305, less than 0.1 apart. Grey 235 is about 0.83, so even the darker of its pair is above
    // 0.8.
    const struct {
        const char *what;
        std::function<Rgb(int)> colour;
        // These place the area limit: 80 x 46 = 3,680 changing pixels count and 80 x 45 = 3,600 do
        // not.
        int w, h; // of the part at the top-left that changes; the rest stays black
        int general, red; // opposing changes in the worst second
    } cases[] = {
        {"black and white, switching every 4 frames", switching(black, white, 4), 480, 272, 15, 0},
        {"every 10 frames: three flashes, at the limit", switching(black, white, 10), 480, 272, 6, 0},
        {"every 9 frames: seven changes in some second", switching(black, white, 9), 480, 272, 7, 0},
        {"a fade with no step of 0.1, turning every 8 frames", fading, 480, 272, 8, 0},
        {"greys less than 0.1 apart", switching(Rgb{128, 128, 128}, Rgb{150, 150, 150}, 4), 480, 272, 0, 0},
        {"bright greys: the darker above 0.8", switching(Rgb{235, 235, 235}, white, 4), 480, 272, 0, 0},
        {"80 x 46, just over a quarter of a region", switching(black, white, 4), 80, 46, 15, 0},
        {"80 x 45, just under", switching(black, white, 4), 80, 45, 0, 0},
        {"dim saturated red: a red flash, not a general one", switching(black, Rgb{90, 0, 0}, 4), 480, 272, 0, 15},
        {"red with grey in it: not saturated", switching(black, Rgb{200, 100, 100}, 4), 480, 272, 15, 0},
    };
    std::vector<uint8_t> frame(looks::PICTURE_BYTES);
    for (const auto &c : cases) {
        // A new measure for each case, set up by start: it carries what earlier frames showed from
        // one add_frame to the next, and so must not see the frames of another case.
        flashes::Measure m;
        flashes::start(m);
        for (int t = 0; t <= 80; ++t) { // a second and a third: a whole second past any phase

            const Rgb colour = c.colour(t);
            for (int y = 0; y < looks::H; ++y)
                for (int x = 0; x < looks::W; ++x) {
                    // The whole frame is written anew each time, so nothing of a larger part from
                    // an earlier case is left around a smaller one.
                    const Rgb p = x < c.w && y < c.h ? colour : black;
                    uint8_t *at = &frame[(static_cast<std::size_t>(y) * looks::W + x) * 3];
                    at[0] = p.r, at[1] = p.g, at[2] = p.b;
                }
            flashes::add_frame(m, frame.data());
        }
        EXPECT_EQ(m.general.changes, c.general) << c.what;
        EXPECT_EQ(m.red.changes, c.red) << c.what;
    }
}

// lookcheck --flashes --goal in folder: the worst second's opposing changes,
// general and red; its output and status are kept for the failure messages.
std::array<int, 2> flashes_in(const std::string &folder, std::string &output, int &status, int seed = 1)
{
    const Outcome r = run("cd " + folder + " && " + LOOKCHECK + " --flashes --goal -s " + std::to_string(seed));
    output = r.output, status = r.status;
    // -1 can't be a count, so it shows that a line was missing. Callers check for it before they
    // compare, as it would otherwise pass for a very calm result.
    std::array<int, 2> changes = {-1, -1};
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // Both patterns are tried on each line. One that doesn't match leaves its number alone, so
        // other lines do no harm and the order of the two doesn't matter.
        std::sscanf(line.c_str(), "general %d", &changes[0]);
        std::sscanf(line.c_str(), "red %d", &changes[1]);
    }
    return changes;
}

// The cheap check of the four pictures in folder.
bool check_says_flashing(const std::string &folder)
{
    support::SurfacePtr loaded[4] = {support::own(nullptr), support::own(nullptr), support::own(nullptr),
                                     support::own(nullptr)};
    SDL_Surface *pictures[4];
    for (int i = 0; i < 4; ++i) {
        loaded[i] = support::own(SDL_LoadBMP((folder + "/img" + std::to_string(i + 1) + ".bmp").c_str()));
        if (!loaded[i] || loaded[i]->format->BitsPerPixel != 24)
            return false;
        // A borrowed pointer: loaded keeps the ownership and frees the surfaces when the function
        // returns, after the check has used them.
        pictures[i] = loaded[i].get();
    }
    return surfaces_flash(pictures);
}

// Asks several sources about the same pictures and wants one answer: the tool's warning when it
// makes them, the figures of lookcheck, its exit status, the cheap check and, for a named look,
// the list of looks.
TEST_F(Tools, WhatAPersonGetsWithoutAskingStaysUnderThreeFlashesAndWhatFlashesSaysSo)
{
    write_photos();
    ASSERT_EQ(run("convert -size 480x272 xc:black black.png && convert -size 480x272 xc:white white.png").status, 0);
    const std::string mkpictures = MKPICTURES, own = OWN_PICTURES;
    const struct {
        const char *folder;
        std::string command; // makes the pictures in folder
        // What all of them must say. Full levels alone don't decide it: full-photos flashes and
        // full-white does not.
        bool flashes;
    } cases[] = {
        {"calm", mkpictures + " --look calm calm", false},
        {"bold", mkpictures + " --look bold bold", false},
        {"storm", mkpictures + " --look storm storm", true},
        {"photos", own + " dark.jpg bright.png cloudy.png clear.png photos", false},
        {"drawings", own + " bright.png bright.png bright.png bright.png drawings", false},
        {"black", own + " black.png black.png black.png black.png black", false},
        {"white", own + " white.png white.png white.png white.png white", false},
        {"full-photos", own + " --full dark.jpg bright.png cloudy.png clear.png full-photos", true},
        {"full-white", own + " --full white.png white.png white.png white.png full-white", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::create_directories(c.folder);
        const Outcome made = run(c.command);
        ASSERT_EQ(made.status, 0) << made.output;
        const bool warned = made.output.find(looks::FLASH_WARNING) != std::string::npos;
        EXPECT_EQ(warned, c.flashes) << made.output;
        std::string output;
        int status = 0;
        const std::array<int, 2> changes = flashes_in(c.folder, output, status);
        ASSERT_GE(changes[0], 0) << output;
        ASSERT_GE(changes[1], 0) << output;
        // One kind over the limit is enough, general or red. Exactly MOST_CHANGES is still within
        // it, hence > and not >=.
        EXPECT_EQ(changes[0] > flashes::MOST_CHANGES || changes[1] > flashes::MOST_CHANGES, c.flashes) << output;
        EXPECT_EQ(status, c.flashes ? 1 : 0) << "--goal: over the limit\n" << output;
        EXPECT_EQ(check_says_flashing(c.folder), c.flashes) << "the cheap check";
        // The folder's name doubles as the look's name, so this applies to the cases that were
        // named after a look; renaming such a folder would silently drop the check.
        if (const looks::Look *look = looks::find_look(c.folder)) {
            EXPECT_EQ(look->flashes, c.flashes) << "the list of looks";
        }
    }
}

// A working folder whose name ends in a newline, which $(pwd) would drop.
TEST_F(Tools, OwnPicturesWorksInAFolderWhoseNameEndsInANewline)
{
    // Creates the folder with the newline and out inside it in one step. The single quotes in the
    // command below carry the newline through the shell as part of the name.
    std::filesystem::create_directories("nl\n/out");
    support::write_pictures("nl\n");
    const Outcome r = run("cd 'nl\n' && " + std::string(OWN_PICTURES) + " img1.bmp img2.bmp img3.bmp img4.bmp out");
    ASSERT_EQ(r.status, 0) << r.output;
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(std::filesystem::is_regular_file("nl\n/out/img" + std::to_string(i) + ".bmp")) << i;
}

// Each hard name has a decoy beside it in yellow: taken as a pattern or a number format, 'q*.png'
// also matches qz.png and 'r%d.png' becomes r0.png. The decoy's colour, or a file in o0 instead of
// 'o%d', would give the mistake away.
TEST_F(Tools, OwnPicturesTakesEveryNameAsItIsAndWritesOnlyItsFour)
{
    // Names ImageMagick reads as patterns or formats, beside the files they would match.
    // (ImageMagick would write them elsewhere too, so they are copied into place.)
    ASSERT_EQ(run("convert -size 60x60 xc:red p.png && convert -size 60x60 xc:lime q.png && "
                  "convert -size 60x60 xc:blue r.png && convert -size 60x60 xc:yellow pa.png && "
                  "mv p.png 'p?.png' && mv q.png 'q*.png' && mv r.png 'r%d.png' && "
                  "cp pa.png qz.png && cp pa.png r0.png && mkdir 'o%d' o0")
                  .status,
              0);
    const auto before = everything();
    // The single quotes keep the shell from expanding the patterns itself, so that the names reach
    // own-pictures as they are. --full leaves the plain colours exact, to be compared below.
    const Outcome r = run(std::string(OWN_PICTURES) + " --full 'p?.png' 'q*.png' 'r%d.png' pa.png 'o%d'");
    ASSERT_EQ(r.status, 0) << r.output;
    const support::Rgb colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    auto after = everything();
    for (int i = 1; i <= 4; ++i) {
        // Starts with "./" because the paths in the snapshot do; without it the erase below would
        // find nothing.
        const std::string name = "./o%d/img" + std::to_string(i) + ".bmp";
        support::SurfacePtr s = support::own(SDL_LoadBMP(name.c_str()));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(support::surface_rgb(s.get(), 100, 100), colours[i - 1]) << name;
        // Takes the expected file out of the later snapshot and checks that it was there. What
        // remains must equal the earlier snapshot, so a fifth file or a changed input shows.
        EXPECT_EQ(after.erase(name), 1u);
    }
    EXPECT_EQ(after, before) << "nothing else was written, in o0 or in the working folder";
}

// ---- the check against the measure, on sets of four pictures made to be hard

// Four pictures, PICTURE_BYTES each, rows top first, red, green, blue.
using FourPictures = std::array<std::vector<uint8_t>, 4>;

// Steps of a channel as the pictures add them: v, or 256 + v when negative.
uint8_t step(int v)
{
    return static_cast<uint8_t>(v & 255);
}

// Pictures from a colour of each picture i at x, y (channels as signed steps).
std::function<void(FourPictures &)> drawn(std::function<std::array<int, 3>(int i, int x, int y)> colour)
{
    return [colour](FourPictures &p) {
        for (int i = 0; i < 4; ++i)
            for (int y = 0; y < looks::H; ++y)
                for (int x = 0; x < looks::W; ++x) {
                    const std::array<int, 3> c = colour(i, x, y);
                    uint8_t *at = &p[i][(static_cast<std::size_t>(y) * looks::W + x) * 3];
                    at[0] = step(c[0]), at[1] = step(c[1]), at[2] = step(c[2]);
                }
    };
}

// +a in picture 0, -a in picture 1, nothing in the others.
int plus_minus(int i, int a)
{
    return i == 0 ? a : i == 1 ? -a : 0;
}

// The ASSERT ends only the function returned here. The test that calls it has to look for the
// failure itself, which it does with HasFatalFailure.
std::function<void(FourPictures &)> look(const char *name)
{
    return [name](FourPictures &p) {
        uint8_t *const pictures[4] = {p[0].data(), p[1].data(), p[2].data(), p[3].data()};
        ASSERT_TRUE(looks::make_look(name, pictures));
    };
}

// A colourful photo-like cloud, different in each picture, at full range.
std::array<int, 3> cloud(int i, int x, int y)
{
    // The position goes to a range of 0 to 1. Half a sine plus a half stays within 0 to 1 too, so
    // each channel stays within 0 to 255; i shifts the waves, which makes the four pictures
    // differ.
    const double u = x / 480.0, v = y / 272.0;
    return {static_cast<int>(255 * (0.5 + 0.5 * std::sin(6 * u + i + 3 * v))),
            static_cast<int>(255 * (0.5 + 0.5 * std::sin(5 * v - 2 * u + 2 * i))),
            static_cast<int>(255 * (0.5 + 0.5 * std::cos(7 * u * v + i)))};
}

// Line art on white, four alike: anti-aliased dark blue circles and lines.
std::array<int, 3> line_art(int, int x, int y)
{
    const double ring = std::fabs(std::fmod(std::hypot(x - 240.0, y - 136.0), 20.0) - 10);
    const double line = std::fabs(std::fmod(x + 0.5 * y, 37.0) - 18);
    // Full ink on a line, fading to none 1.5 pixels away, which makes the soft edges. Full ink
    // gives 255 - 235 = 20 for red, 30 for green and 100 for blue; no ink gives white.
    const double ink = std::fmax(0, 1 - std::fmin(ring, line) / 1.5);
    return {static_cast<int>(std::lround(255 - ink * 235)), static_cast<int>(std::lround(255 - ink * 225)),
            static_cast<int>(std::lround(255 - ink * 155))};
}

// Text on white filling the screen, four alike: the fixed font drawn at twice
// the size and shrunk, so that its edges are greys as a text's are.
std::function<void(FourPictures &)> text_on_white()
{
    return [](FourPictures &p) {
        // Skipping ends this function and marks the test as skipped, but doesn't end the test;
        // that is why the test asks IsSkipped after the pictures are made.
        if (run(std::string(KVFMAKE) + " " + DEFAULT_FONT + " 12 text.kvf").status != 0)
            GTEST_SKIP() << DEFAULT_FONT << " is not installed";
        SDL_Font *font = SDL_InitFont("text.kvf");
        ASSERT_NE(font, nullptr);
        constexpr int BIG_W = 2 * looks::W, BIG_H = 2 * looks::H;
        std::vector<uint8_t> ink(static_cast<std::size_t>(BIG_W) * BIG_H, 0);
        const std::string words = "The quick brown fox jumps over the lazy dog. 0123456789 Pack my box with five dozen jugs! ";
        // A glyph is drawn only if it ends before the edge, which keeps the writes below inside
        // ink. k runs on from line to line, so the words continue and the lines do not all look
        // the same.
        for (int y = 4, k = 0; y + font->height < BIG_H; y += font->height + 2)
            for (int x = 4; x + font->width < BIG_W; x += font->width, ++k) {
                // Taken as unsigned, so that it can't be a negative index.
                const int g = static_cast<unsigned char>(words[k % words.size()]);
                for (int c = 0; c < font->width; ++c)
                    for (int r = 0; r < font->height; ++r)
                        ink[static_cast<std::size_t>(y + r) * BIG_W + x + c] = font->letters[g][c][r] != 0;
            }
        SDL_FreeFont(font);
        for (int y = 0; y < looks::H; ++y)
            for (int x = 0; x < looks::W; ++x) {
                const uint8_t *at = &ink[static_cast<std::size_t>(2 * y) * BIG_W + 2 * x];
                // The number of inked cells among the four, as a grey: none gives 255, one 192,
                // two 128, three 64 and four 0.
                const int v = 255 - (at[0] + at[1] + at[BIG_W] + at[BIG_W + 1]) * 255 / 4;
                for (auto &picture : p)
                    std::memset(&picture[(static_cast<std::size_t>(y) * looks::W + x) * 3], v, 3);
            }
    };
}

// The pictures of make, brought into the drift's band as own-pictures brings them.
std::function<void(FourPictures &)> own_default(std::function<void(FourPictures &)> make)
{
    // calm_levels works on the bytes in place, so it has to come after make. If make skipped or
    // failed it still runs, on whatever is there, and the test stops afterwards.
    return [make](FourPictures &p) {
        make(p);
        for (auto &picture : p)
            looks::calm_levels(picture.data());
    };
}

// over: some seed of 1 to 20 goes over the limit (seed: the first that does);
// calm: none does, with a margin (at most 4 opposing changes), and the check
// must stay quiet; under: none does, but the check may warn.
enum class Verdict { over, calm, under };

// One row of the table: how to make four pictures, and what both the check and the measure have to
// say about them.
struct FlashSet {
    const char *what;
    // Is given pictures of full size that are all black, so it may leave alone what should stay
    // black.
    std::function<void(FourPictures &)> make;
    Verdict verdict;
    int seed; // the seed the test measures with (more with OMSS_FLASH_SEEDS)
    bool measured; // measured by default too; the rest only with OMSS_FLASH_SEEDS
};

// The table is built on the first call and lives to the end, so references to its rows stay good.
// Building it inside a function also lets the instantiation at the end ask for its size without
// depending on the order in which globals are set up.
const std::vector<FlashSet> &flash_sets()
{
    using V = Verdict;
    // The place of a row is its test's number, so a row put in the middle renames the tests after
    // it. Negative steps wrap: "green +12, -11, two black" has green bytes of 12, 245, 0 and 0.
    // Many rows are pairs around the limit, such as blue 24, which goes over, blue 16, which may
    // be warned about, and blue 12, which must be quiet.
    static const std::vector<FlashSet> sets = {
        {"storm", look("storm"), V::over, 1, false},
        {"green +12, -11, two black", drawn([](int i, int, int) { return std::array<int, 3>{0, i == 0 ? 12 : i == 1 ? -11 : 0, 0}; }), V::over, 1, true},
        {"green +-22 on every other pair of rows", drawn([](int i, int, int y) { return std::array<int, 3>{0, y % 4 < 2 ? plus_minus(i, 22) : 0, 0}; }), V::over, 1, true},
        {"red 8 with blue +-15", drawn([](int i, int, int) { return std::array<int, 3>{8, 0, plus_minus(i, 15)}; }), V::over, 5, true},
        {"grey +-23 checks of 8", drawn([](int i, int x, int y) { const int v = (x / 8 + y / 8) & 1 ? plus_minus(i, 23) : 0; return std::array<int, 3>{v, v, v}; }), V::over, 1, false},
        {"green +-23 stripes 6 wide", drawn([](int i, int x, int) { return std::array<int, 3>{0, (x / 6) & 1 ? plus_minus(i, 23) : 0, 0}; }), V::over, 1, false},
        {"green +-12 on the left half", drawn([](int i, int x, int) { return std::array<int, 3>{0, x < 240 ? plus_minus(i, 12) : 0, 0}; }), V::over, 2, false},
        {"green +-10 in every other column", drawn([](int i, int x, int) { return std::array<int, 3>{0, x & 1 ? plus_minus(i, 10) : 0, 0}; }), V::over, 2, true},
        {"green 20 in every other column, four alike", drawn([](int, int x, int) { return std::array<int, 3>{0, x & 1 ? 20 : 0, 0}; }), V::over, 1, true},
        {"green +-23 in every other column", drawn([](int i, int x, int) { return std::array<int, 3>{0, x & 1 ? plus_minus(i, 23) : 0, 0}; }), V::over, 1, false},
        {"green +2, +2, -2, -2", drawn([](int i, int, int) { return std::array<int, 3>{0, i < 2 ? 2 : -2, 0}; }), V::over, 14, true},
        {"green +2, +2, -2, -2, the first with checks of +1", drawn([](int i, int x, int y) { return std::array<int, 3>{0, (i < 2 ? 2 : -2) + (i == 0 ? (x + y) & 1 : 0), 0}; }), V::over, 8, true},
        {"grey +-3", drawn([](int i, int, int) { const int v = plus_minus(i, 3); return std::array<int, 3>{v, v, v}; }), V::over, 4, true},
        {"red +-3", drawn([](int i, int, int) { return std::array<int, 3>{plus_minus(i, 3), 0, 0}; }), V::over, 4, false},
        {"blue +-10", drawn([](int i, int, int) { return std::array<int, 3>{0, 0, plus_minus(i, 10)}; }), V::over, 5, false},
        {"green 6, 6, 6, -6", drawn([](int i, int, int) { return std::array<int, 3>{0, i < 3 ? 6 : -6, 0}; }), V::over, 1, false},
        {"green 24, three black", drawn([](int i, int, int) { return std::array<int, 3>{0, i == 0 ? 24 : 0, 0}; }), V::over, 16, false},
        {"grey 6", drawn([](int, int, int) { return std::array<int, 3>{6, 6, 6}; }), V::over, 1, false},
        {"red 9", drawn([](int, int, int) { return std::array<int, 3>{9, 0, 0}; }), V::over, 1, false},
        {"green 9", drawn([](int, int, int) { return std::array<int, 3>{0, 9, 0}; }), V::over, 1, false},
        {"blue 24", drawn([](int, int, int) { return std::array<int, 3>{0, 0, 24}; }), V::over, 1, false},
        {"clouds at full range", drawn(cloud), V::over, 1, false},
        {"calm", look("calm"), V::calm, 1, false},
        {"bold", look("bold"), V::calm, 1, false},
        {"own-pictures' default: clouds", own_default(drawn(cloud)), V::calm, 1, true},
        {"own-pictures' default: text on white", own_default(text_on_white()), V::calm, 1, false},
        {"own-pictures' default: line art on white", own_default(drawn(line_art)), V::calm, 1, false},
        {"text on white", text_on_white(), V::calm, 1, true},
        {"line art on white", drawn(line_art), V::calm, 1, true},
        {"grey 3", drawn([](int, int, int) { return std::array<int, 3>{3, 3, 3}; }), V::calm, 1, true},
        {"red 5", drawn([](int, int, int) { return std::array<int, 3>{5, 0, 0}; }), V::calm, 1, false},
        {"green 5", drawn([](int, int, int) { return std::array<int, 3>{0, 5, 0}; }), V::calm, 1, false},
        {"blue 12", drawn([](int, int, int) { return std::array<int, 3>{0, 0, 12}; }), V::calm, 1, false},
        {"white", drawn([](int, int, int) { return std::array<int, 3>{-1, -1, -1}; }), V::calm, 1, false},
        {"black", drawn([](int, int, int) { return std::array<int, 3>{0, 0, 0}; }), V::calm, 1, false},
        {"green +-3", drawn([](int i, int, int) { return std::array<int, 3>{0, plus_minus(i, 3), 0}; }), V::under, 1, false},
        {"blue +-7", drawn([](int i, int, int) { return std::array<int, 3>{0, 0, plus_minus(i, 7)}; }), V::under, 1, false},
        {"grey +-8 checks of 8", drawn([](int i, int x, int y) { const int v = (x / 8 + y / 8) & 1 ? plus_minus(i, 8) : 0; return std::array<int, 3>{v, v, v}; }), V::under, 1, false},
        {"green +-8 on every other pair of rows", drawn([](int i, int, int y) { return std::array<int, 3>{0, y % 4 < 2 ? plus_minus(i, 8) : 0, 0}; }), V::under, 1, false},
        {"green +-12 stripes 6 wide", drawn([](int i, int x, int) { return std::array<int, 3>{0, (x / 6) & 1 ? plus_minus(i, 12) : 0, 0}; }), V::under, 1, false},
        {"green 16, three black", drawn([](int i, int, int) { return std::array<int, 3>{0, i == 0 ? 16 : 0, 0}; }), V::under, 1, false},
        {"red 8", drawn([](int, int, int) { return std::array<int, 3>{8, 0, 0}; }), V::under, 1, false},
        {"blue 16", drawn([](int, int, int) { return std::array<int, 3>{0, 0, 16}; }), V::under, 1, false},
    };
    return sets;
}

// The parameter is an index into flash_sets and not a row itself. WithParamInterface is added
// beside Tools because Tools already is a testing::Test, and TestWithParam would bring in a second
// one.
class FlashSets : public Tools, public testing::WithParamInterface<std::size_t> {};

// The check says so for every set that goes over in some seed, and stays
// quiet for the calm ones; the measure agrees at the set's seed (every seed
// from 1 to OMSS_FLASH_SEEDS when that is set, for the figures of the table).
TEST_P(FlashSets, TheCheckWarnsForWhatTheMeasureFindsOver)
{
    const FlashSet &set = flash_sets()[GetParam()];
    SCOPED_TRACE(set.what);
    FourPictures pictures;
    // Black to begin with and at full size, which the functions of the table count on.
    for (auto &p : pictures)
        p.assign(looks::PICTURE_BYTES, 0);
    set.make(pictures);
    // An ASSERT or a skip inside make left only that function. Without this the test would go on
    // with pictures that were never finished.
    if (IsSkipped() || HasFatalFailure())
        return;
    looks::PictureBytes bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = looks::plain_picture(pictures[i].data());
    const bool warned = looks::pictures_flash(bytes);
    // For a set that is under, neither branch applies: the check is allowed to warn there, as it
    // errs on the side of warning.
    if (set.verdict == Verdict::over) {
        EXPECT_TRUE(warned) << "missed: it goes over at seed " << set.seed;
    } else if (set.verdict == Verdict::calm) {
        EXPECT_FALSE(warned) << "cried wolf";
    }

    const char *seeds_given = std::getenv("OMSS_FLASH_SEEDS");
    // Without the variable, or with text that isn't a number, this is 0 and the default run
    // follows.
    const int seeds = seeds_given ? std::atoi(seeds_given) : 0;
    // The check has been tested by now in any case. What is left out here is the slower
    // measurement, which needs files and a run of lookcheck for each seed.
    if (!set.measured && seeds <= 0)
        return;
    std::filesystem::create_directories("set");
    // lookcheck reads its pictures from files, so the bytes that the check has just seen are
    // written out unchanged, to have both judge the same thing.
    for (int i = 0; i < 4; ++i)
        support::write_bmp("set/img" + std::to_string(i + 1) + ".bmp", looks::W, looks::H, 24, [&](int x, int y) {
            const uint8_t *at = &pictures[i][(static_cast<std::size_t>(y) * looks::W + x) * 3];
            return support::Rgb{at[0], at[1], at[2]};
        });
    int worst = 0, over = 0;
    // Either just the set's own seed or all from 1 up to the number given. With a number below the
    // set's seed, that seed is not reached: at 10, "green 24, three black", whose seed is 16, is
    // counted but not asserted.
    const int first = seeds > 0 ? 1 : set.seed, last = seeds > 0 ? seeds : set.seed;
    for (int seed = first; seed <= last; ++seed) {
        std::string output;
        int status = 0;
        const std::array<int, 2> changes = flashes_in("set", output, status, seed);
        // The smaller of the two is -1 if either line was missing from the output.
        ASSERT_GE(std::min(changes[0], changes[1]), 0) << output;
        const int most = std::max(changes[0], changes[1]);
        worst = std::max(worst, most), over += most > flashes::MOST_CHANGES;
        // A set that is over has to go over at its own seed; at others it may stay below, and is
        // only counted. Sets that are calm or under are held to their limit at each seed that is
        // run.
        if (seed == set.seed && set.verdict == Verdict::over) {
            EXPECT_GT(most, flashes::MOST_CHANGES) << "seed " << seed << "\n" << output;
        } else if (set.verdict != Verdict::over) {
            // Calm means a margin as well, at most 4 changes. A set that is under may use the
            // whole limit.
            EXPECT_LE(most, set.verdict == Verdict::calm ? 4 : flashes::MOST_CHANGES) << "seed " << seed << "\n" << output;
        }
    }
    if (seeds > 0) // the table's figures
        std::printf("flash set: %-42s check %-5s over in %2d of %d seeds, at most %2d opposing changes\n", set.what,
                    warned ? "warns" : "quiet", over, seeds, worst);
}

// The end of the range is left out, so the numbers run from 0 to one less than the size, and a row
// added to the table gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Table, FlashSets, testing::Range<std::size_t>(0, flash_sets().size()));

} // namespace
