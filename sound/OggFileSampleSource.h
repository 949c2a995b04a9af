/*
 * Exposes an Ogg Vorbis file as a sample source by forwarding each call to a COggFile opened in
 * the constructor and owned for the source's whole life. A file that fails to open leaves the
 * object in place: IsValid reports it, and the other queries give the file's values after a failed
 * open.
 */
#pragma once

#include "sound/OggFile.h"
#include "sound/SampleSource.h"

#include <memory>

namespace SoundLib
{

// An Ogg Vorbis file as a sample source: every operation is the file's own (IsValid is IsOpen).
class COggFileSampleSource final : public CSampleSource
{
public:
    explicit COggFileSampleSource(const std::string& fileName)
        : CSampleSource(fileName), m_file(std::make_unique<COggFile>(fileName))
    {}

    bool IsValid() override { return m_file->IsOpen(); }
    double GetLength() override { return m_file->GetLength(); }
    std::uint32_t GetLengthFrames() override { return m_file->GetLengthFrames(); }
    std::uint32_t GetLengthBytes() override { return m_file->GetLengthBytes(); }
    void Seek(double seconds) override { m_file->Seek(seconds); }
    const Platform::WaveFormat* GetFormat() override { return m_file->GetFormat(); }
    // With loop set, a read that reaches the end rewinds to the start; any part left unfilled is
    // zeroed, and the result counts only the decoded bytes.
    std::uint32_t Read(void* dest, std::uint32_t bytes, bool loop) override
    {
        return m_file->Read(dest, bytes, loop);
    }
    double Tell() override { return m_file->Tell(); }

private:
    std::unique_ptr<COggFile> m_file;
};

} // namespace SoundLib
