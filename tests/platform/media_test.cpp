// Bad media: every broken, hostile or unusual picture and sound file the
// program could find in media/, each with a clean outcome. A valid picture is
// decoded exactly and drawn; anything else gives NULL and the game closes
// before its first frame. A sound that cannot be played plays nothing and the
// game goes on. No case may allocate far beyond what the file could decode to.
// The files, and what must come of each, are written into the build's
// media_cases folder by `python3 -m harness.media --write` (harness/media.py).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace {

using namespace game_test;
namespace fs = std::filesystem;

constexpr uint32_t kSeed = 12345;  // deals 4 3 1 / 5 6 9 / 8 7 2
constexpr size_t kPictureLimit = 64u << 20;

std::string RepoRoot() {
    static const std::string root = fs::current_path().string();
    return root;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder of its own under /tmp, removed again at the end of the scope.
struct TempFolder {
    fs::path path;
    TempFolder() {
        char name[] = "/tmp/vorlani-media-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Holds the game's three files: the good ones unless given others. A file
    // given as nullopt is left out.
    void Media(std::optional<std::string> picture, std::optional<std::string> click, std::optional<std::string> won) {
        if (picture) WriteFile(path / "media/number.bmp", *picture);
        if (click) WriteFile(path / "media/clic.wav", *click);
        if (won) WriteFile(path / "media/won.wav", *won);
        fs::create_directories(path / "media");
    }
};

// Runs `body` with the working directory set to `folder`.
template <typename F>
void InFolder(const fs::path& folder, F body) {
    fs::path back = fs::current_path();
    fs::current_path(folder);
    body();
    fs::current_path(back);
}

std::string GoodPicture() { return ReadFile(RepoRoot() + "/media/number.bmp"); }
std::string GoodClick() { return ReadFile(RepoRoot() + "/media/clic.wav"); }
std::string GoodWon() { return ReadFile(RepoRoot() + "/media/won.wav"); }

// The largest single request the decoders made of their allocator while a
// watch was on. The decoded surface and any sound conversion buffers come from it.
struct AllocationWatch {
    static inline size_t largest = 0;
    AllocationWatch() { headless::WatchDecoderAllocations(&largest); }
    ~AllocationWatch() { headless::WatchDecoderAllocations(nullptr); }
};

// The first pixel further than `tolerance` from the expected one per channel,
// or "" when every pixel matches.
std::string Mismatch(const host::Pixels& got, const host::Pixels& want, int tolerance) {
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + ", wanted " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            uint32_t a = got.data[size_t(y) * want.width + x], b = want.data[size_t(y) * want.width + x];
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) {
                    char text[96];
                    std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, wanted %06X", x, y, a, b);
                    return text;
                }
        }
    return "";
}

// ---------------------------------------------------------------- the cases

// What LoadImageA or PlaySoundA must make of a file: NULL (nothing played), a
// bitmap showing the expected picture (the sound played), or either.
enum class Outcome { Refused, Accepted, Either };

struct MediaCase {
    std::string name;
    fs::path file;  // absent for the case of a missing file
    Outcome outcome = Outcome::Either;
    bool game = false;                    // also tried in whole runs of the game
    int tolerance = 0;                    // per channel, for the expected picture
    std::optional<host::Pixels> picture;  // what a decoded picture must show

    std::optional<std::string> Bytes() const {
        if (!fs::is_regular_file(file)) return std::nullopt;
        return ReadFile(file.string());
    }
};

// A binary PPM as the pixels it holds, or nullopt if it is none.
std::optional<host::Pixels> ReadPpm(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    host::Pixels pixels;
    int maxValue = 0;
    in >> magic >> pixels.width >> pixels.height >> maxValue;
    in.get();  // the one white space before the samples
    if (!in || magic != "P6" || maxValue != 255 || pixels.width <= 0 || pixels.height <= 0) return std::nullopt;
    std::string rgb(size_t(pixels.width) * pixels.height * 3, '\0');
    if (!in.read(&rgb[0], std::streamsize(rgb.size()))) return std::nullopt;
    for (size_t i = 0; i < rgb.size(); i += 3)
        pixels.data.push_back(uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 |
                              uint8_t(rgb[i + 2]));
    return pixels;
}

// The cases of one kind, "pictures" or "sounds", from their list: a line a
// case, its fields split by tabs: file, outcome, game, tolerance, expected, name.
std::vector<MediaCase> ReadCases(const std::string& kind) {
    const fs::path folder = VORLANI_MEDIA_CASES;
    std::ifstream list(folder / (kind + ".txt"));
    std::vector<MediaCase> cases;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() != 6) {
            ADD_FAILURE() << kind << ".txt: not six fields: " << line;
            continue;
        }
        MediaCase c;
        c.file = folder / fields[0];
        c.outcome = fields[1] == "refused"    ? Outcome::Refused
                    : fields[1] == "accepted" ? Outcome::Accepted
                                              : Outcome::Either;
        c.game = fields[2] == "game";
        c.tolerance = std::stoi(fields[3]);
        if (fields[4] != "-") {
            c.picture = ReadPpm(folder / fields[4]);
            if (!c.picture) ADD_FAILURE() << fields[4] << " is no picture";
        }
        c.name = fields[5];
        cases.push_back(std::move(c));
    }
    EXPECT_FALSE(cases.empty()) << "no cases in " << folder / (kind + ".txt")
                                << "; python3 -m harness.media --write makes them";
    return cases;
}

std::vector<MediaCase> GameCases(const std::string& kind) {
    std::vector<MediaCase> cases;
    for (MediaCase& c : ReadCases(kind))
        if (c.game) cases.push_back(std::move(c));
    return cases;
}

class BadMedia : public ::testing::Test {
  protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

// ---------------------------------------------------------------- the tile picture

TEST_F(BadMedia, EveryPictureLoadsCleanlyOrNotAtAll) {
    size_t objectsBefore = headless::LiveGdiObjects();
    for (const MediaCase& c : ReadCases("pictures")) {
        SCOPED_TRACE(c.name);
        HBITMAP bitmap;
        size_t largest;
        testing::internal::CaptureStderr();
        {
            AllocationWatch watch;
            bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, c.file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
            largest = AllocationWatch::largest;
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LE(largest, kPictureLimit + 65536) << "allocated for a picture beyond the limit";
        if (c.outcome == Outcome::Refused) { EXPECT_EQ(bitmap, nullptr); }
        if (c.outcome == Outcome::Accepted) { EXPECT_NE(bitmap, nullptr); }
        // A refusal is said on one line naming the file; a load says nothing.
        std::string line = "vorlani: cannot load the picture \"" + c.file.string() + "\": ";
        if (bitmap || !kStderrCaptured) { EXPECT_EQ(said, ""); }
        if (!bitmap && kStderrCaptured) {
            EXPECT_EQ(said.rfind(line, 0), 0u) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
        if (bitmap) {
            BITMAP info{};
            EXPECT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
            EXPECT_GT(info.bmWidth, 0);
            EXPECT_GT(info.bmHeight, 0);
            if (c.picture) { EXPECT_EQ(Mismatch(BitmapPixels(bitmap), *c.picture, c.tolerance), ""); }
            EXPECT_TRUE(DeleteObject(bitmap));
        }
        EXPECT_EQ(headless::LiveGdiObjects(), objectsBefore) << "nothing left behind";
    }
}

// The first cell on the screen that does not show the tile the game holds
// there, cut from `picture` (the blank all blue), or -1.
int WrongCell(const host::Pixels& screen, const TilePicture& picture) {
    for (int cell = 0; cell < 9; ++cell) {
        int value = gameState.board[cell], x0 = cell % 3 * 64, y0 = cell / 3 * 64;
        // Row 0 and column 0 of the screen may hold the black outline.
        for (int y = 1; y < 64; ++y)
            for (int x = 1; x < 64; ++x)
                if (ScreenAt(screen, x0 + x, y0 + y) != (value ? picture.At((value - 1) * 64 + x, y) : kBlue))
                    return cell;
    }
    return -1;
}

// The whole game with each picture that is also tried on the real programs:
// one LoadImageA refuses closes the game before its first frame, cleanly, with
// exit code 1 and one line saying why; one it takes is drawn, every tile cut
// from it as it is.
TEST_F(BadMedia, TheGameClosesBeforeItsFirstFrameOrDrawsThePicture) {
    std::vector<MediaCase> cases = GameCases("pictures");
    MediaCase folderCase;
    folderCase.name = "a folder in its place";
    folderCase.outcome = Outcome::Refused;
    cases.push_back(folderCase);
    for (const MediaCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Media(c.Bytes(), GoodClick(), GoodWon());
        if (c.name == folderCase.name) fs::create_directories(folder.path / "media/number.bmp");
        RunResult run;
        std::vector<headless::WindowInfo> windows;
        int wrongCell = -1;
        testing::internal::CaptureStderr();
        InFolder(folder.path, [&] {
            run = RunGame(kSeed, [&](int frame) {
                if (frame == 2) {
                    TilePicture picture;  // read from this folder's file
                    if (picture.pixels.width >= 8 * 64 && picture.pixels.height >= 64)
                        wrongCell = WrongCell(headless::Screen(), picture);
                    else
                        ADD_FAILURE() << "drew a picture of " << picture.pixels.width << "x" << picture.pixels.height;
                    headless::RequestClose();
                }
            });
            windows = headless::Windows();
        });
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(run.exited);
        if (c.outcome == Outcome::Refused) { EXPECT_EQ(run.frames, 0); }
        if (c.outcome == Outcome::Accepted) { EXPECT_EQ(run.frames, 2); }
        if (run.frames == 0) {
            EXPECT_EQ(run.exitCode, 1u);
            std::string why = c.name == "missing"         ? "no such file"
                              : c.name == folderCase.name ? "the file can't be read (Is a directory)"
                                                          : "not a BMP picture the game can read";
            if (kStderrCaptured) {
                EXPECT_EQ(said, "vorlani: cannot load the picture \"media/number.bmp\" from " +
                                    fs::canonical(folder.path).string() + ": " + why + "\n");
            }
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_TRUE(windows[0].destroyed);
        } else {
            EXPECT_EQ(run.exitCode, 0u);
            EXPECT_EQ(said, "");
            EXPECT_EQ(run.frames, 2);
            EXPECT_EQ(wrongCell, -1) << "that cell does not show its tile";
        }
        EXPECT_EQ(headless::LiveGdiObjects(), 0u);
    }
}

// ---------------------------------------------------------------- the sounds

TEST_F(BadMedia, EverySoundPlaysOrIsSkippedAndPlaySoundReturns) {
    for (const MediaCase& c : ReadCases("sounds")) {
        SCOPED_TRACE(c.name);
        headless::ClearSounds();
        size_t largest;
        {
            AllocationWatch watch;
            PlaySoundA(c.file.c_str(), nullptr, SND_ASYNC);
            largest = AllocationWatch::largest;
        }
        // The longest sound a file of this size could honestly hold, converted:
        // one byte per 8-bit mono sample at 8000 Hz grows to 4 * 44100 / 8000.
        size_t fileSize = c.Bytes() ? c.Bytes()->size() : 0;
        EXPECT_LE(largest, std::max<size_t>(fileSize * 64, 8u << 20)) << "the sound grew out of bounds";
        ASSERT_EQ(headless::Sounds().size(), 1u);
        EXPECT_EQ(headless::Sounds()[0].name, c.file.string());
        if (c.outcome == Outcome::Refused) { EXPECT_FALSE(headless::Sounds()[0].played); }
        if (c.outcome == Outcome::Accepted) { EXPECT_TRUE(headless::Sounds()[0].played); }
    }
}

// A game whose click and win sounds are bad still moves, wins and closes.
TEST_F(BadMedia, TheGameGoesOnWithBadSounds) {
    for (const MediaCase& c : GameCases("sounds")) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.outcome, Outcome::Either) << "a sound tried in the game either plays or not";
        TempFolder folder;
        folder.Media(GoodPicture(), c.Bytes(), c.Bytes());
        RunResult run;
        int32_t movesAfterClick = -1, solvedAfterWin = -1;
        InFolder(folder.path, [&] {
            run = RunGame(kSeed, [&](int frame) {
                if (frame == 1) {
                    board_cells::MoveMouseTo(4);  // tile 6 beside the blank
                    headless::PressButton(VK_LBUTTON);
                }
                if (frame == 3) {
                    headless::ReleaseButton(VK_LBUTTON);
                    movesAfterClick = gameState.moveCount;
                    // One move from solved: 8 slides left into the blank.
                    const int32_t nearly[9] = {1, 2, 3, 4, 5, 6, 7, 0, 8};
                    std::copy(nearly, nearly + 9, gameState.board);
                    board_cells::MoveMouseTo(8);
                }
                if (frame == 5) headless::PressButton(VK_LBUTTON);
                if (frame == 7) {
                    headless::ReleaseButton(VK_LBUTTON);
                    solvedAfterWin = gameState.solved;
                }
                if (frame == 20) headless::RequestClose();
            });
        });
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.frames, 20);
        EXPECT_EQ(movesAfterClick, 1);
        EXPECT_EQ(solvedAfterWin, 1);
        const auto& sounds = headless::Sounds();
        ASSERT_EQ(sounds.size(), 3u);
        EXPECT_EQ(sounds[0].name, "media/clic.wav");
        EXPECT_EQ(sounds[1].name, "media/clic.wav");
        EXPECT_EQ(sounds[2].name, "media/won.wav");
        for (const auto& sound : sounds) EXPECT_EQ(sound.played, c.outcome == Outcome::Accepted) << sound.name;
    }
}

}  // namespace
