/*
 * Keeps cursor and icon records for the window layer and turns them into SDL cursors and window
 * icons on demand. Each system cursor id maps to one shared record per SDL shape, while .cur files
 * are parsed into RGBA pixels and kept as records of their own. Both kinds build their SDL cursor
 * lazily in SdlCursorOf, and only while the window layer holds video; FreeSdlCursors drops those
 * SDL objects so they are rebuilt on next use. Icon handles are keyed by resource id, and
 * RegisterIconFile ties an id to a PNG or BMP file that ApplyClassIcon loads each time it sets a
 * window's icon.
 */
#include "platform/os/Cursor.h"

#include "platform/gfxkit/ImageFile.h"
#include "platform/gfxkit/ImageLibrary.h"
#include "platform/os/Files.h"
#include "platform/os/PngDecode.h"
#include "platform/os/WindowSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace Platform
{

// Holds either a system shape or decoded image pixels; the SDL cursor is built from whichever is
// set.
struct CursorRecord
{
    int systemShape = -1; // SDL_SystemCursor, or -1 for an image
    int width = 0;
    int height = 0;
    Point hotSpot;
    std::vector<std::uint8_t> rgba; // top row first
    SDL_Cursor* sdl = nullptr;      // made on first use, freed before the window layer stops video
};

// Only the id is kept; the image is looked up in the icon file table when it is applied.
struct IconRecord
{
    std::uint32_t id = 0; // 0: the default application icon
};

namespace
{

// Starts at 0, so the cursor shows until the first hide; each show adds one and each hide takes
// one away.
std::atomic<int> displayCount{0};

struct CursorStore
{
    std::map<std::uint32_t, std::unique_ptr<CursorRecord>> system; // by SDL shape
    // Records from LoadCursorFromFileA; unique_ptr keeps each record's address fixed as the vector
    // grows, so handles stay valid until DestroyCursor.
    std::vector<std::unique_ptr<CursorRecord>> files;
    // The last cursor given to SetCursor, even when no SDL cursor could be made for it.
    CursorHandle current = nullptr;
    std::map<std::uint32_t, std::unique_ptr<IconRecord>> icons;
    // File paths registered by resource id, for ApplyClassIcon.
    std::map<std::uint32_t, std::string> iconFiles;
};

CursorStore& Store()
{
    static CursorStore store;
    return store;
}

int SystemShapeOf(std::uint32_t id)
{
    // Several ids share a shape: arrow, up-arrow and help all give the arrow. Ids without a shape
    // give -1, and LoadCursorA refuses them.
    switch (id)
    {
    case IDC_ARROW:
    case IDC_UPARROW:
    case IDC_HELP:
        return SDL_SYSTEM_CURSOR_ARROW;
    case IDC_IBEAM:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT:
        return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO:
        return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND:
        return SDL_SYSTEM_CURSOR_HAND;
    case IDC_APPSTARTING:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
        return -1;
    }
}

SDL_Cursor* SdlCursorOf(CursorRecord* record)
{
    // Answers null without building anything while video is not held.
    if (record == nullptr || !Windows().videoHeld)
    {
        return nullptr;
    }
    // The built cursor is cached in the record. A failed build is traced and tried again on the
    // next call, since sdl stays null.
    if (record->sdl == nullptr)
    {
        if (record->systemShape >= 0)
        {
            record->sdl = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(record->systemShape));
        }
        else
        {
            // The surface only wraps record->rgba and is freed as soon as the cursor is made.
            SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormatFrom(record->rgba.data(), record->width, record->height, 32,
                                                   record->width * 4, SDL_PIXELFORMAT_RGBA32);
            if (surface != nullptr)
            {
                record->sdl = SDL_CreateColorCursor(surface, record->hotSpot.x, record->hotSpot.y);
                SDL_FreeSurface(surface);
            }
        }
        if (record->sdl == nullptr)
        {
            TraceWindowing(std::string("cannot make a cursor: ") + SDL_GetError());
        }
    }
    return record->sdl;
}

// Little-endian reads, as the .cur format stores its fields.
std::uint32_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t Read32(const std::uint8_t* p)
{
    return Read16(p) | (Read16(p + 2) << 16);
}

// Fills the record from the bytes of a ".cur" file; false with the reason otherwise.
bool ParseCursorFile(const std::vector<std::uint8_t>& bytes, CursorRecord& record, std::string& error)
{
    // The 6-byte file header plus the first 16-byte directory entry; only the first image is used.
    if (bytes.size() < 6 + 16)
    {
        error = "shorter than its header";
        return false;
    }
    if (Read16(&bytes[0]) != 0 || Read16(&bytes[2]) != 2 || Read16(&bytes[4]) == 0)
    {
        error = "not a cursor file (reserved 0, type 2, at least one image)";
        return false;
    }
    const std::uint8_t* entry = &bytes[6];
    // In a cursor entry the hot spot sits at bytes 4 and 6.
    record.hotSpot =
        Point{static_cast<std::int32_t>(Read16(entry + 4)), static_cast<std::int32_t>(Read16(entry + 6))};
    // Held in 64 bits so offset + size cannot wrap: two values of 0xFFFFFFFF still compare
    // correctly against the file size.
    const std::uint64_t size = Read32(entry + 8);
    const std::uint64_t offset = Read32(entry + 12);
    if (offset + size > bytes.size() || size == 0)
    {
        error = "image data lies outside the file";
        return false;
    }
    const std::uint8_t* data = &bytes[offset];
    if (LooksLikePng(data, size))
    {
        if (!DecodePng(data, size, record.width, record.height, record.rgba, error))
        {
            error = "unreadable PNG image: " + error;
            return false;
        }
    }
    else
    {
        // 40 bytes is the smallest bitmap header read here; the header's own size then says where
        // the pixels start.
        if (size < 40 || Read32(data) < 40)
        {
            error = "bitmap header missing";
            return false;
        }
        const std::uint32_t headerSize = Read32(data);
        const auto width = static_cast<std::int32_t>(Read32(data + 4));
        // The stored height covers the colour rows followed by an AND mask of equal height, so 64
        // gives a 32-row image.
        const auto doubledHeight = static_cast<std::int32_t>(Read32(data + 8));
        const std::uint32_t bits = Read16(data + 14);
        const std::uint32_t compression = Read32(data + 16);
        if (bits != 32 || compression != 0)
        {
            error = "only uncompressed 32-bit bitmaps are read";
            return false;
        }
        // The caps bound the colour data at 1024*1024*4 bytes and require an even stored height.
        if (width <= 0 || width > 1024 || doubledHeight <= 0 || doubledHeight > 2048 ||
            doubledHeight % 2 != 0)
        {
            error = "bitmap size out of range";
            return false;
        }
        const std::int32_t height = doubledHeight / 2;
        const std::uint64_t colourBytes = static_cast<std::uint64_t>(width) * height * 4;
        // Mask rows hold 1 bit per pixel, padded to 32 bits: a width of 33 gives (33+31)/32*4 = 8
        // bytes per row.
        const std::uint64_t maskStride = ((static_cast<std::uint64_t>(width) + 31) / 32) * 4;
        if (headerSize + colourBytes + maskStride * height > size)
        {
            error = "bitmap data truncated";
            return false;
        }
        const std::uint8_t* colour = data + headerSize;
        const std::uint8_t* mask = colour + colourBytes;
        bool anyAlpha = false;
        // When every alpha byte is 0 the image is treated as having no alpha, and the AND mask
        // decides transparency instead.
        for (std::uint64_t i = 3; i < colourBytes; i += 4)
        {
            anyAlpha = anyAlpha || colour[i] != 0;
        }
        record.width = width;
        record.height = height;
        record.rgba.assign(colourBytes, 0);
        for (std::int32_t y = 0; y < height; ++y)
        {
            // Bitmap rows run bottom to top.
            const std::uint8_t* source = colour + static_cast<std::uint64_t>(height - 1 - y) * width * 4;
            const std::uint8_t* maskRow = mask + static_cast<std::uint64_t>(height - 1 - y) * maskStride;
            std::uint8_t* target = &record.rgba[static_cast<std::uint64_t>(y) * width * 4];
            for (std::int32_t x = 0; x < width; ++x)
            {
                // Bit 7 of each mask byte is the leftmost pixel, and a set bit means transparent.
                const bool transparent = (maskRow[x / 8] & (0x80 >> (x % 8))) != 0;
                // The file's BGRA order becomes RGBA.
                target[x * 4 + 0] = source[x * 4 + 2];
                target[x * 4 + 1] = source[x * 4 + 1];
                target[x * 4 + 2] = source[x * 4 + 0];
                target[x * 4 + 3] = anyAlpha ? source[x * 4 + 3] : (transparent ? 0 : 255);
            }
        }
    }
    // Checked for both PNG and BMP images; the hot spot is read as unsigned 16-bit values, so it
    // cannot be negative.
    if (record.hotSpot.x >= record.width || record.hotSpot.y >= record.height)
    {
        error = "hot spot outside the image";
        return false;
    }
    return true;
}

// Reads the whole file into bytes; traces and answers false when it cannot be opened or read. `kind`
// names the file in the trace ("icon", "cursor").
bool ReadFileTracing(const std::string& path, const char* kind, std::vector<std::uint8_t>& bytes)
{
    const FileRead read = ReadWholeFile(path, bytes);
    if (read != FileRead::Read)
    {
        TraceWindowing(std::string(read == FileRead::CannotOpen ? "cannot open " : "cannot read ") + kind +
                       " file " + path);
        return false;
    }
    return true;
}

SDL_Surface* LoadIconSurface(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFileTracing(path, "icon", bytes))
    {
        return nullptr;
    }
    // PNG pixels are already RGBA and are copied row by row, because the surface pitch may be
    // larger than width*4. A failed surface creation returns null without a trace.
    if (LooksLikePng(bytes.data(), bytes.size()))
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
        std::string error;
        if (!DecodePng(bytes.data(), bytes.size(), width, height, pixels, error))
        {
            TraceWindowing("icon file " + path + ": " + error);
            return nullptr;
        }
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface != nullptr)
        {
            for (int y = 0; y < height; ++y)
            {
                std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                            &pixels[static_cast<std::size_t>(y) * width * 4],
                            static_cast<std::size_t>(width) * 4);
            }
        }
        return surface;
    }
    // A BMP goes through the program's one checked image decode: its header and pixel bytes are
    // checked before any decoder trusts its sizes.
    GfxKit::CheckedImageFile file;
    std::string error;
    if (!GfxKit::ReadImageFileForLibrary(path, file, error) ||
        file.libraryType != GfxKit::ImageLibraryType::Bmp)
    {
        TraceWindowing("icon file " + path + " is neither PNG nor BMP" + (error.empty() ? "" : ": " + error));
        return nullptr;
    }
    std::vector<std::uint32_t> pixels;
    if (!GfxKit::DecodeWithImageLibrary(file.libraryType, file.bytes.data(), file.bytes.size(), file.width,
                                        file.height, pixels, error))
    {
        TraceWindowing("icon file " + path + ": " + error);
        return nullptr;
    }
    const int width = static_cast<int>(file.width);
    const int height = static_cast<int>(file.height);
    // The decoded 32-bit values are laid into an ARGB8888 surface; when the file has no alpha, the
    // top byte is forced to 255 so the icon is opaque.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr)
    {
        for (int y = 0; y < height; ++y)
        {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                         y * surface->pitch);
            for (int x = 0; x < width; ++x)
            {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
                row[x] = file.alpha ? pixel : pixel | 0xFF000000u;
            }
        }
    }
    return surface;
}

} // namespace

int ShowCursor(bool show)
{
    // Shown while the count is 0 or more: from 0, one hide gives -1 and hides, and a following
    // show brings it back to 0 and shows. Without SDL video only the count changes.
    const int count = show ? ++displayCount : --displayCount;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return count;
}

int CursorDisplayCount()
{
    return displayCount.load();
}

CursorHandle LoadCursorA(InstanceHandle instance, std::uint32_t id)
{
    const int shape = SystemShapeOf(id);
    // Only system ids with no instance are served. One record is made per SDL shape and shared, so
    // two ids with the same shape give the same handle.
    if (instance != nullptr || shape < 0)
    {
        return nullptr;
    }
    auto& slot = Store().system[static_cast<std::uint32_t>(shape)];
    if (!slot)
    {
        slot = std::make_unique<CursorRecord>();
        slot->systemShape = shape;
    }
    return slot.get();
}

CursorHandle LoadCursorFromFileA(const char* path)
{
    // A null path becomes an empty name, which then fails to open. Each call makes a new record,
    // even for the same file.
    const std::string name = path != nullptr ? path : "";
    std::vector<std::uint8_t> bytes;
    if (!ReadFileTracing(name, "cursor", bytes))
    {
        return nullptr;
    }
    auto record = std::make_unique<CursorRecord>();
    std::string error;
    if (!ParseCursorFile(bytes, *record, error))
    {
        TraceWindowing("cursor file " + name + ": " + error);
        return nullptr;
    }
    Store().files.push_back(std::move(record));
    return Store().files.back().get();
}

CursorHandle SetCursor(CursorHandle cursor)
{
    // The previous cursor is returned even when the new one cannot be shown. A null cursor, or one
    // with no SDL cursor, leaves SDL's cursor as it was.
    CursorHandle previous = Store().current;
    Store().current = cursor;
    if (SDL_Cursor* sdl = SdlCursorOf(cursor))
    {
        SDL_SetCursor(sdl);
    }
    return previous;
}

bool DestroyCursor(CursorHandle cursor)
{
    CursorStore& store = Store();
    // Null and the cursor in use are refused, and so are shared system cursors, since only file
    // records are searched.
    if (cursor == nullptr || cursor == store.current)
    {
        return false;
    }
    const auto found = std::find_if(
        store.files.begin(), store.files.end(),
        [cursor](const std::unique_ptr<CursorRecord>& record) { return record.get() == cursor; });
    if (found == store.files.end())
    {
        return false;
    }
    if ((*found)->sdl != nullptr)
    {
        SDL_FreeCursor((*found)->sdl);
    }
    store.files.erase(found);
    return true;
}

CursorHandle GetCursor()
{
    return Store().current;
}

Point CursorHotSpot(CursorHandle cursor)
{
    return cursor != nullptr ? cursor->hotSpot : Point{};
}

Point CursorSize(CursorHandle cursor)
{
    return cursor != nullptr ? Point{cursor->width, cursor->height} : Point{};
}

void ApplyWindowCursor(WindowHandle window)
{
    if (window != nullptr && window->cursor != nullptr)
    {
        SetCursor(window->cursor);
    }
}

void FreeSdlCursors()
{
    // The records are kept, so the same handles rebuild their SDL cursors on next use once video
    // is held again.
    CursorStore& store = Store();
    for (auto& [id, record] : store.system)
    {
        if (record->sdl != nullptr)
        {
            SDL_FreeCursor(record->sdl);
            record->sdl = nullptr;
        }
    }
    for (auto& record : store.files)
    {
        if (record->sdl != nullptr)
        {
            SDL_FreeCursor(record->sdl);
            record->sdl = nullptr;
        }
    }
}

IconHandle LoadIconA(InstanceHandle instance, std::uint32_t id)
{
    CursorStore& store = Store();
    // Without an instance only the default application icon is served, under key 0; with an
    // instance the id is the key, so each distinct id gets one record.
    if (instance == nullptr && id != IDI_APPLICATION)
    {
        return nullptr;
    }
    const std::uint32_t key = instance == nullptr ? 0 : id;
    auto& slot = store.icons[key];
    if (!slot)
    {
        slot = std::make_unique<IconRecord>();
        slot->id = key;
    }
    return slot.get();
}

void RegisterIconFile(std::uint32_t id, const std::string& path)
{
    // A later call for the same id replaces the path.
    Store().iconFiles[id] = path;
}

bool ReadIconFile(const std::string& path, Point& size)
{
    // Loads the whole image only to learn its size, then frees it.
    SDL_Surface* surface = LoadIconSurface(path);
    if (surface == nullptr)
    {
        return false;
    }
    size = Point{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return true;
}

// The file is reloaded on every call, and the surface is freed right after it is set. A missing
// class, icon or registered file leaves the window's icon unchanged.
void ApplyClassIcon(WindowHandle window)
{
    if (window == nullptr || window->windowClass == nullptr || window->windowClass->icon == nullptr)
    {
        return;
    }
    const auto found = Store().iconFiles.find(window->windowClass->icon->id);
    if (found == Store().iconFiles.end())
    {
        return;
    }
    if (SDL_Surface* surface = LoadIconSurface(found->second))
    {
        SDL_SetWindowIcon(window->sdl, surface);
        SDL_FreeSurface(surface);
    }
}

} // namespace Platform
