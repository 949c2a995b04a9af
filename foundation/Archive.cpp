/*
 * Implements the binary archives. CArchiveBinary turns each typed Serialize call into bytes,
 * integers most significant byte first and float and double least significant first, over the
 * PutBytes and GetBytes primitives that the file and stream subclasses supply. The file archive
 * reads through an fstream but keeps every written byte in memory until SerializeObjects hands
 * them to the platform's whole-file replace. The stream archive passes bytes to a caller-owned
 * stream in pieces that fit its signed 32-bit counts. Both destructors call SerializeObjects
 * again; the second call does nothing more, because m_Writing is cleared and closed handles are
 * skipped.
 */
#include "foundation/Archive.h"

#include "foundation/Stream.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace BaseLib
{

// ---- CArchive ----

bool CArchive::SerializeObjects()
{
    // From here IsSaving is false, so any later Serialize takes the read path.
    m_Mode = ModeFinished;
    return true;
}

CArchive& CArchive::SetEntryName(const char* name)
{
    m_EntryName = name;
    return *this;
}

// ---- CArchiveBinary ----

bool CArchiveBinary::ReadExactly(unsigned char* bytes, std::uint32_t count)
{
    // Once the flag is set no further bytes are consumed, so values after a short read are never
    // taken from the wrong position.
    if (HasFailed())
    {
        return false;
    }
    if (GetBytes(bytes, count) != count)
    {
        SetFailed();
        return false;
    }
    return true;
}

// The unsigned twin keeps the shifts defined for negative values. Example: int32 0x01020304 is
// written as 01 02 03 04 and rebuilt by shifting each byte in. A failed read leaves value
// untouched.
template <typename T> void CArchiveBinary::SerializeBigEndian(T& value)
{
    using Unsigned = std::make_unsigned_t<T>;
    unsigned char bytes[sizeof(T)];
    if (IsSaving())
    {
        const auto bits = static_cast<Unsigned>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            bytes[i] = static_cast<unsigned char>(bits >> (8 * (sizeof(T) - 1 - i)));
        }
        PutBytes(bytes, sizeof(T));
        return;
    }
    if (ReadExactly(bytes, sizeof(T)))
    {
        Unsigned bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            // The cast is needed because 8- and 16-bit operands promote to int in the shift.
            bits = static_cast<Unsigned>(bits << 8 | bytes[i]);
        }
        value = static_cast<T>(bits);
    }
}

// Bits matches the size of float (32) or double (64), which bit_cast requires. Example: 1.0f has
// bits 0x3F800000 and is written 00 00 80 3F.
template <typename T> void CArchiveBinary::SerializeLittleEndian(T& value)
{
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    unsigned char bytes[sizeof(T)];
    if (IsSaving())
    {
        const Bits bits = std::bit_cast<Bits>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        }
        PutBytes(bytes, sizeof(T));
        return;
    }
    if (ReadExactly(bytes, sizeof(T)))
    {
        Bits bits = 0;
        // Walking from the last byte down leaves byte 0 as the least significant.
        for (std::size_t i = sizeof(T); i-- > 0;)
        {
            bits = bits << 8 | bytes[i];
        }
        value = std::bit_cast<T>(bits);
    }
}

void CArchiveBinary::Serialize(std::uint8_t& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::Serialize(double& value)
{
    SerializeLittleEndian(value);
}

void CArchiveBinary::Serialize(float& value)
{
    SerializeLittleEndian(value);
}

void CArchiveBinary::Serialize(std::int8_t& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::Serialize(char& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::Serialize(bool& value)
{
    // Going through a temporary byte means a failed load leaves value as it was.
    std::uint8_t byte = value ? 1 : 0;
    SerializeBigEndian(byte);
    if (!IsSaving() && !HasFailed())
    {
        value = byte != 0;
    }
}

void CArchiveBinary::Serialize(std::int32_t& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::Serialize(std::uint32_t& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::Serialize(std::int16_t& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::Serialize(std::uint16_t& value)
{
    SerializeBigEndian(value);
}

void CArchiveBinary::WriteBytes(const void* buffer, std::uint32_t count)
{
    // An empty block does not reach the primitive at all.
    if (count > 0)
    {
        PutBytes(buffer, count);
    }
}

void CArchiveBinary::ReadBytes(void* buffer, std::uint32_t count)
{
    if (count > 0)
    {
        // ReadExactly sets the failure flag itself when the bytes run short.
        ReadExactly(static_cast<unsigned char*>(buffer), count);
    }
}

// ---- CArchiveBinaryFile ----

CArchiveBinaryFile::CArchiveBinaryFile(const std::string& path, std::int32_t mode) : CArchiveBinary(mode)
{
    if (mode != ModeLoad)
    {
        // Nothing is opened yet; the path is kept for the replace at the end.
        m_Writing = true;
        m_Path = path;
        return;
    }
    if (!Platform::OpenFileStream(m_File, path, std::ios_base::in | std::ios_base::binary))
    {
        // With failbit set, later reads yield zero bytes and set the flag, while SerializeObjects
        // makes GetMode report ModeFinished.
        m_File.setstate(std::ios_base::failbit);
        CArchiveBinaryFile::SerializeObjects();
    }
}

CArchiveBinaryFile::~CArchiveBinaryFile()
{
    CArchiveBinaryFile::SerializeObjects();
}

bool CArchiveBinaryFile::SerializeObjects()
{
    if (!CArchive::SerializeObjects())
    {
        return false;
    }
    if (m_Writing)
    {
        m_Writing = false;
        // A failed archive never replaces the file, so an existing file keeps its old content.
        if (HasFailed() || !Platform::ReplaceFileContents(m_Path, m_Written))
        {
            SetFailed();
        }
        // Swapping with an empty string releases the buffer's memory, which clear would keep.
        std::string().swap(m_Written);
    }
    if (m_File.is_open())
    {
        m_File.close();
        // A close that fails is reported through the failure flag.
        if (m_File.fail())
        {
            SetFailed();
        }
    }
    return true;
}

void CArchiveBinaryFile::PutBytes(const void* buffer, std::uint32_t count)
{
    // WriteBytes on a reading archive ends up here and only marks failure.
    if (!m_Writing)
    {
        SetFailed();
        return;
    }
    m_Written.append(static_cast<const char*>(buffer), count);
}

std::uint32_t CArchiveBinaryFile::GetBytes(void* buffer, std::uint32_t count)
{
    m_File.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    // gcount gives the bytes actually read, fewer at end of file, which ReadExactly compares with
    // count.
    return static_cast<std::uint32_t>(m_File.gcount());
}

// ---- CArchiveBinaryStream ----

CArchiveBinaryStream::CArchiveBinaryStream(CStream* stream, std::int32_t mode)
    : CArchiveBinary(mode), m_Stream(stream)
{
    // For a mode other than load or save, only IsOpen decides.
    bool usable = m_Stream != nullptr && m_Stream->IsOpen();
    if (usable && mode == ModeLoad)
    {
        usable = m_Stream->CanRead();
    }
    else if (usable && mode == ModeSave)
    {
        usable = m_Stream->CanWrite();
    }
    if (!usable)
    {
        CArchiveBinaryStream::SerializeObjects();
    }
}

CArchiveBinaryStream::~CArchiveBinaryStream()
{
    CArchiveBinaryStream::SerializeObjects();
}

bool CArchiveBinaryStream::SerializeObjects()
{
    if (!CArchive::SerializeObjects())
    {
        return false;
    }
    if (m_Stream != nullptr && m_Stream->IsOpen())
    {
        m_Stream->Close();
    }
    return true;
}

void CArchiveBinaryStream::PutBytes(const void* buffer, std::uint32_t count)
{
    if (m_Stream == nullptr || !m_Stream->IsOpen())
    {
        SetFailed();
        return;
    }
    // The stream takes 32-bit signed counts.
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0)
    {
        // 0x40000000 fits a signed 32-bit count. Example: 0x90000000 bytes go as 0x40000000,
        // 0x40000000 and 0x10000000.
        const std::uint32_t piece = std::min<std::uint32_t>(count, 0x40000000u);
        m_Stream->Write(bytes, static_cast<std::int32_t>(piece));
        bytes += piece;
        count -= piece;
    }
}

std::uint32_t CArchiveBinaryStream::GetBytes(void* buffer, std::uint32_t count)
{
    if (m_Stream == nullptr || !m_Stream->IsOpen())
    {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t total = 0;
    while (total < count)
    {
        const std::uint32_t piece = std::min<std::uint32_t>(count - total, 0x40000000u);
        const std::int32_t read = m_Stream->Read(bytes + total, static_cast<std::int32_t>(piece));
        // A stream that returns nothing ends the loop, so the caller sees a short total.
        if (read <= 0)
        {
            break;
        }
        total += static_cast<std::uint32_t>(read);
    }
    return total;
}

// ---- strings ----

namespace
{

// Reads length bytes in pieces, so a damaged length never asks for more memory than the data holds.
bool ReadStringBytes(CArchive& archive, std::uint32_t length, std::string& bytes)
{
    // Example: a damaged length of 0xFFFFFFFF on a ten-byte stream allocates one 64 KiB piece and
    // then fails.
    constexpr std::uint32_t Piece = 64 * 1024;
    bytes.clear();
    for (std::uint32_t done = 0; done < length;)
    {
        const std::uint32_t piece = std::min(Piece, length - done);
        bytes.resize(done + piece);
        archive.ReadBytes(bytes.data() + done, piece);
        if (archive.HasFailed())
        {
            return false;
        }
        done += piece;
    }
    return true;
}

// Loads or saves the bytes of a string; text holds the bytes to save and receives those loaded, cut at
// the first zero byte. False when nothing was loaded.
bool SerializeStringBytes(CArchive& archive, std::string& text)
{
    if (archive.IsSaving())
    {
        auto length = static_cast<std::uint32_t>(text.size());
        archive.Serialize(length);
        archive.WriteBytes(text.data(), length);
        return true;
    }
    // A failed archive is left before even the length is read.
    if (archive.HasFailed())
    {
        return false;
    }
    std::uint32_t length = 0;
    archive.Serialize(length);
    std::string bytes;
    if (archive.HasFailed() || !ReadStringBytes(archive, length, bytes))
    {
        return false;
    }
    // Example: the bytes "ab\0cd" give "ab", yet all five were consumed.
    text.assign(bytes.c_str());
    return true;
}

} // namespace

void SerializeString(CArchive& archive, std::string& text)
{
    SerializeStringBytes(archive, text);
}

void SerializeString(CArchive& archive, CString& text)
{
    // The CString is copied so both overloads share one path; on load it is assigned only after a
    // successful read, so failure keeps the old text.
    std::string bytes(static_cast<const char*>(text), static_cast<std::size_t>(text.GetLength()));
    if (SerializeStringBytes(archive, bytes) && !archive.IsSaving())
    {
        text.AssignStdString(bytes);
    }
}

} // namespace BaseLib
