// gdi32's device contexts and the objects selected into them: memory DCs
// made and deleted, the stock objects, what is selected and deleted, and
// what an object says of itself. The handle table and the objects' lives
// are objects.cpp's.
#include <cstring>

#include "common/watch.h"
#include "gdi32/objects.h"

using namespace platform;
using namespace platform::gdi;
using platform::watch::ReportCall;

HGDIOBJ GetStockObject(int index) {
    EnsureStock();
    HandleTable& t = Handles();
    uint32_t slot;
    switch (index) {
        case WHITE_BRUSH: slot = t.whiteBrush; break;
        case BLACK_BRUSH: slot = t.blackBrush; break;
        case NULL_BRUSH: slot = t.nullBrush; break;
        case WHITE_PEN: slot = t.whitePen; break;
        case BLACK_PEN: slot = t.blackPen; break;
        case SYSTEM_FONT: slot = t.systemFont; break;
        default: return nullptr;
    }
    return HandleOf(slot);
}

BOOL DeleteObject(HGDIOBJ object) {
    ReportCall("DeleteObject", object);
    uint32_t index;
    Slot* s = FindAny(object, &index);
    if (!s) return FALSE;
    // Stock objects stay; a DC is DeleteDC's (Wine answers 1 and keeps it too).
    if (s->stock || s->kind == Kind::Dc) return TRUE;
    bool selected = s->kind == Kind::Bitmap ? s->bitmap->selected : s->selections > 0;
    if (selected) {
        s->deletePending = true;  // goes when the last DC lets go of it
        return TRUE;
    }
    Release(index);
    return TRUE;
}

HDC CreateCompatibleDC(HDC like) {
    if (like && !FindDc(like)) return nullptr;
    uint32_t index = NewDc(true);
    if (index == kNoSlot) return nullptr;
    return static_cast<HDC>(HandleOf(index));
}

BOOL DeleteDC(HDC handle) {
    ReportCall("DeleteDC", handle);
    uint32_t index;
    Slot* s = Find(handle, Kind::Dc, &index);
    if (!s) return FALSE;
    if (!s->dc->memory) return TRUE;  // a window's DC belongs to its window
    FreeDc(index);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    Slot* dcSlot = Find(handle, Kind::Dc);
    if (!dcSlot) return nullptr;
    uint32_t index;
    Slot* s = FindAny(object, &index);
    if (!s) return nullptr;
    Dc& dc = *dcSlot->dc;
    HandleTable& t = Handles();
    uint32_t* current;
    switch (s->kind) {
        case Kind::Bitmap: {
            if (!dc.memory) return nullptr;
            if (index == dc.bitmap) return object;
            Bitmap& bitmap = *s->bitmap;
            if (!s->stock) {
                if (bitmap.selected) return nullptr;  // already in another DC
                bitmap.selected = true;
            }
            uint32_t old = dc.bitmap;
            dc.bitmap = index;
            dc.bits = &bitmap;
            dc.surface = &bitmap.pixels;
            HGDIOBJ previous = HandleOf(old);
            if (!t.slots[old].stock) LetGo(old);
            return previous;
        }
        case Kind::Brush:
            current = &dc.brush;
            dc.brushPixel = s->colour;
            dc.brushHollow = s->hollow;
            break;
        case Kind::Pen:
            current = &dc.pen;
            dc.penPixel = s->colour;
            break;
        case Kind::Font: current = &dc.font; break;
        default: return nullptr;
    }
    uint32_t old = *current;
    HGDIOBJ previous = HandleOf(old);
    if (old == index) return previous;
    Hold(index);
    *current = index;
    LetGo(old);
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    Dc* dc = FindDc(handle);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return HandleOf(dc->pen);
        case OBJ_BRUSH: return HandleOf(dc->brush);
        case OBJ_FONT: return HandleOf(dc->font);
        case OBJ_BITMAP: return dc->memory ? HandleOf(dc->bitmap) : nullptr;
        default: return nullptr;
    }
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    Slot* s = Find(object, Kind::Bitmap);
    if (!s) return 0;
    if (!buffer) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    const Bitmap& b = *s->bitmap;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = b.pixels.width;
    info.bmHeight = b.pixels.height;
    info.bmPlanes = 1;
    info.bmBitsPixel = b.monochrome ? 1 : 32;
    info.bmWidthBytes = b.monochrome ? (b.pixels.width + 15) / 16 * 2 : b.pixels.width * 4;
    info.bmBits = nullptr;
    std::memcpy(buffer, &info, sizeof info);
    return static_cast<int>(sizeof(BITMAP));
}
