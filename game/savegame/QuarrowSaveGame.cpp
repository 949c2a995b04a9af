/*
 * Reads and writes one player profile in a fixed order: the name, the music and camera options,
 * then the progress record, which ProgressRecord serializes. On read, at most MaxNameLength name
 * bytes are kept, bytes past that are skipped in chunks, and zero bytes are dropped. The record's
 * read fault comes back to the caller unchanged.
 */
#include "game/savegame/QuarrowSaveGame.h"

#include "foundation/Archive.h"
#include "foundation/Debug.h"
#include "platform/os/ComputerName.h"

#include <algorithm>
#include <cmath>
#include <string>

CQuarrowSaveGame::CQuarrowSaveGame()
{
    // The qualified call runs this class's Reset, not an override.
    CQuarrowSaveGame::Reset();
}

void CQuarrowSaveGame::Reset()
{
    m_Name.clear();
    m_Options = SaveGameOptions();
    m_Progress.ResetProgress();
    // The name is set last, after the options and progress are reset.
    m_Name = Platform::GetComputerName();
}

void CQuarrowSaveGame::Assign(const CQuarrowSaveGame& other)
{
    m_Name = other.m_Name;
    m_Options = other.m_Options;
    m_Progress.CopyProgress(other.m_Progress);
}

ProgressRecord::ReadFault CQuarrowSaveGame::Serialize(BaseLib::CArchive& archive,
                                                      std::uint32_t* faultBytesBack)
{
    if (archive.IsSaving() && m_Name.size() > static_cast<std::size_t>(MaxNameLength))
    {
        // Only the written copy is cut; m_Name keeps its full length.
        std::string cut = m_Name.substr(0, MaxNameLength);
        BaseLib::SerializeString(archive, cut);
    }
    else if (archive.IsSaving())
    {
        BaseLib::SerializeString(archive, m_Name);
    }
    else
    {
        // The string reader would end the name at its first zero byte and drop the rest unseen; the
        // bytes are taken whole and only the zero bytes left out.
        std::uint32_t length = 0;
        archive.Serialize(length);
        // The buffer is capped, so a huge stored length never allocates more than MaxNameLength
        // bytes.
        std::string name(std::min(length, static_cast<std::uint32_t>(MaxNameLength)), '\0');
        if (!archive.HasFailed())
        {
            archive.ReadBytes(name.data(), static_cast<std::uint32_t>(name.size()));
        }
        // Bytes beyond the longest name are passed over (a list's parse refuses such a length first).
        for (std::uint32_t left = length - static_cast<std::uint32_t>(name.size());
             left > 0 && !archive.HasFailed();)
        {
            char skipped[4096];
            const std::uint32_t step = std::min<std::uint32_t>(left, sizeof skipped);
            archive.ReadBytes(skipped, step);
            left -= step;
        }
        // On failure, m_Name keeps its earlier value.
        if (!archive.HasFailed())
        {
            // For example, the bytes "A\0B" become "AB" with one zero removed and traced.
            const auto zeros = std::erase(name, '\0');
            if (zeros != 0)
            {
                BaseLib::DebugOutput(
                    "Saved games: the profile name \"%s\" held %zu zero bytes; they are left out\n",
                    name.c_str(), static_cast<std::size_t>(zeros));
            }
            m_Name = std::move(name);
        }
    }
    archive.Serialize(m_Options.music);
    archive.Serialize(m_Options.cameraFlag);
    archive.Serialize(m_Options.cameraValue);
    // A camera value that is not finite falls back to the default of 1.1.
    if (!archive.IsSaving() && !std::isfinite(m_Options.cameraValue))
    {
        m_Options.cameraValue = SaveGameOptions().cameraValue;
    }
    // The archive's failure flag is not folded into the return value; callers check it separately.
    return m_Progress.SerializeProgress(archive, faultBytesBack);
}
