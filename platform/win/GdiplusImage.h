// The picture object of the GDI+ stand-in: an image decoded from a file or
// from bytes in memory (PNG, BMP, JPEG, GIF). An object whose data could not
// be decoded still exists; its status tells why.
#pragma once

#include "win/WinTypes.h"

#include <memory>
#include <vector>

class QImage;

namespace Gdiplus {

enum Status : int
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    FileNotFound = 10,
    UnknownImageFormat = 13,
};

class Image
{
public:
    // Reads and decodes the file (UTF-16 path).
    explicit Image(const WCHAR* filename);
    // Decodes a copy of the bytes (what a stream over a memory block holds).
    Image(const void* data, size_t size);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Status GetLastStatus() const { return m_status; }
    UINT GetWidth() const;
    UINT GetHeight() const;
    // The decoded pixels (a null image when decoding failed).
    const QImage& GetQImage() const { return *m_image; }

private:
    std::unique_ptr<QImage> m_image;
    Status m_status = Ok;
};

} // namespace Gdiplus
