/*
 * Turns Qt images into a BMP file or into a black, white and grey copy for the printer.
 * WriteBmpFile builds the complete file in memory and writes it in one call, while
 * ConvertForPrinting works on a converted copy and leaves its source unchanged.
 */
#include "shell/ChromeBitmap.h"

#include "win/Gdi.h"

#include <QImage>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Writes the low byte first whatever the machine's own order: 54 in four bytes becomes 36 00 00 00
// in hex.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
} // namespace

bool WriteBmpFile(const CString& path, const QImage& image, int displayDepth)
{
    if (image.isNull()) return false;
    const int bits = displayDepth > 24 ? 32 : 24;
    // One 32-bit format for both depths, so each row below can be read as QRgb values.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    // Rounds a row up to a multiple of 4: 5 pixels at 24 bits are 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const uint32_t stride = static_cast<uint32_t>((w * bits / 8 + 3) & ~3);
    const uint32_t imageSize = stride * static_cast<uint32_t>(h);
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    // The pixels start at 54, the 14-byte file header plus the 40-byte info header.
    PutLe(out, 54 + imageSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(w), 4);
    // A positive height declares the rows bottom-up, which the loop below must match.
    PutLe(out, static_cast<uint32_t>(h), 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<uint32_t>(bits), 2);
    PutLe(out, 0, 4); // BI_RGB
    PutLe(out, imageSize, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    // Rows bottom-up, blue-green-red(-alpha), each padded to 4 bytes.
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        const size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            out.push_back(static_cast<uint8_t>(qBlue(line[x])));
            out.push_back(static_cast<uint8_t>(qGreen(line[x])));
            out.push_back(static_cast<uint8_t>(qRed(line[x])));
            if (bits == 32) out.push_back(static_cast<uint8_t>(qAlpha(line[x])));
        }
        while (out.size() - start < stride) out.push_back(0);
    }
    FILE* f = std::fopen(path.ToUtf8().c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The last bytes reach the file only as it closes: a full disk shows there.
    return std::fclose(f) == 0 && written;
}

QImage ConvertForPrinting(const QImage& image, const COLORREF backgrounds[4], const COLORREF lines[4])
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            const COLORREF c = RGB(r, g, b);
            bool background = false, isLine = false;
            for (int i = 0; i < 4; ++i) {
                background = background || c == backgrounds[i];
                isLine = isLine || c == lines[i];
            }
            // Background is tested first, so a colour in both lists turns white, and so does a
            // light background that would pass the 128 test.
            if (background) {
                r = g = b = 255;
            } else if (isLine || (r >= 128 && g >= 128 && b >= 128)) {
                r = g = b = 0;
            }
            // Pixels changed above stay 0 or 255; others are averaged, (30, 60, 90) giving 60.
            const int grey = (r + g + b) / 3;
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return out;
}
