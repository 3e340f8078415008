/*
 * Draws the menu item's icon in memory and inserts the item that shows it. createMenuIcon fills a
 * triangle with GDI on a cleared bitmap and then rewrites the pixels with alpha; insertMenuItem
 * attaches the result to the item. The bitmap belongs to the caller, which must keep it while a
 * menu shows it and delete it afterwards.
 */
#include "shell/win/menu_icon.h"

#include "shell/core/menu_icon_geometry.h"
#include "shell/win/shell_module.h"

#include <cstring>

namespace quorvane {

HBITMAP createMenuIcon(RgbColour colour, IconShape shape)
{
    const int size = GetSystemMetrics(SM_CXSMICON);
    if (size <= 0)
        return nullptr;
    HDC context = CreateCompatibleDC(nullptr);
    if (!context)
        return nullptr;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        DeleteDC(context);
        return nullptr;
    }
    auto *pixels = static_cast<std::uint32_t *>(bits);
    const std::size_t count = std::size_t(size) * std::size_t(size);
    std::memset(pixels, 0, count * sizeof(std::uint32_t));

    const auto triangle = menuIconTriangle(shape, size);
    POINT points[3];
    for (int i = 0; i < 3; ++i)
        points[i] = POINT{triangle[i].x, triangle[i].y};
    HGDIOBJ previousBitmap = SelectObject(context, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    HGDIOBJ previousBrush = SelectObject(context, brush);
    HGDIOBJ previousPen = SelectObject(context, GetStockObject(NULL_PEN));
    Polygon(context, points, 3);
    // The earlier objects are selected back first, since a brush must not be deleted while it is
    // selected into a context.
    SelectObject(context, previousPen);
    SelectObject(context, previousBrush);
    DeleteObject(brush);
    SelectObject(context, previousBitmap);
    DeleteDC(context);
    // GDI may batch its drawing; the flush makes sure the triangle is in memory before the loop
    // reads the pixels directly.
    GdiFlush();

    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = menuIconPixelWithAlpha(pixels[i]);
    return bitmap;
}

bool insertMenuItem(HMENU menu, UINT position, UINT identifier, const std::u16string &text,
                    HBITMAP bitmap)
{
    std::wstring wide = toWide(text);
    MENUITEMINFOW item;
    std::memset(&item, 0, sizeof item);
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING;
    item.wID = identifier;
    // dwTypeData is a pointer to non-const text, so the text goes in through a local copy that
    // lives until the insert returns.
    item.dwTypeData = wide.data();
    if (bitmap) {
        item.fMask |= MIIM_BITMAP;
        item.hbmpItem = bitmap;
    }
    return InsertMenuItemW(menu, position, TRUE, &item) != FALSE;
}

} // namespace quorvane
