/*
 * Runs the whole program on the headless host and turns what it presents into values a test can
 * compare. RunGame resets the host, sets the clock and installs a present hook before it starts
 * the program. Inside that hook ReadBoard matches screen cells against the tile picture, and
 * FrameTexts reads the calls recorded since the previous present. The mark between frames is a
 * file-level variable that RunGame moves on.
 */
#include "game_fixture.h"

namespace game_test {

host::Pixels BitmapPixels(HBITMAP bitmap) {
    host::Pixels pixels;
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info)) return pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    pixels.width = info.bmWidth;
    pixels.height = info.bmHeight;
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // COLORREF keeps red in its low byte, so the channels are swapped round: RGB(116, 255,
            // 254) becomes 0x74FFFE.
            pixels.data.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return pixels;
}

TilePicture::TilePicture() {
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "media/number.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) return;
    pixels = BitmapPixels(bitmap);
    DeleteObject(bitmap);
}

int ReadCell(const host::Pixels& screen, const TilePicture& picture, int column, int row) {
    int x0 = column * 64, y0 = row * 64;
    auto matches = [&](auto expected) {
        for (int y = 1; y < 64; ++y)
            for (int x = 1; x < 64; ++x)
                if (ScreenAt(screen, x0 + x, y0 + y) != expected(x, y)) return false;
        return true;
    };
    if (matches([](int, int) { return kBlue; })) return 0;
    for (int v = 1; v <= 8; ++v)
        if (matches([&](int x, int y) { return picture.At((v - 1) * 64 + x, y); })) return v;
    return -1;
}

std::vector<int> ReadBoard(const host::Pixels& screen, const TilePicture& picture) {
    std::vector<int> board;
    for (int cell = 0; cell < 9; ++cell) board.push_back(ReadCell(screen, picture, cell % 3, cell / 3));
    return board;
}

// Where in the host's record of calls the frame being presented began.
static size_t frameStart = 0;

std::vector<std::string> FrameTexts() {
    std::vector<std::string> texts;
    const std::vector<headless::Call>& calls = headless::Calls();
    for (size_t i = frameStart; i < calls.size(); ++i)
        if (calls[i].name == "TextOutA") texts.push_back(calls[i].text);
    return texts;
}

RunResult RunGame(uint32_t clock, std::function<void(int frame)> onFrame) {
    headless::Reset();
    headless::SetClock(clock);
    headless::RecordCalls(true);
    frameStart = 0;
    RunResult result;
    headless::OnPresent([&] {
        ++result.frames;
        if (onFrame) onFrame(result.frames);
        // Moved after the callback, so FrameTexts still sees this frame's calls, while calls the
        // callback makes stay out of the next frame's texts.
        frameStart = headless::Calls().size();
    });
    program_run::Ending ending = program_run::RunProgram();
    result.exited = ending.exited;
    result.exitCode = ending.code;
    // The hook refers to locals of this function, so it must go before they do.
    headless::OnPresent(nullptr);
    return result;
}

}  // namespace game_test
