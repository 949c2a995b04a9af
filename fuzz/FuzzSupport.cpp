#include "fuzz/FuzzSupport.h"

#include "platform/os/DebugOutput.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace Fuzz
{

namespace
{

// The scratch folder of this process: made on first use and removed, with what is left in it, when
// the process ends normally. The folder object owns its path, so the path is still there when the
// removal runs.
class ScratchFolderOwner
{
public:
    ScratchFolderOwner()
        : m_path(std::filesystem::temp_directory_path() / ("quarrow-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolderOwner()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolderOwner(const ScratchFolderOwner&) = delete;
    ScratchFolderOwner& operator=(const ScratchFolderOwner&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& ScratchFolder()
{
    static const ScratchFolderOwner folder;
    return folder.Path();
}

} // namespace

InputFile::InputFile(const std::uint8_t* data, std::size_t size, const std::string& extension)
    : m_path(ScratchPath("input" + extension))
{
    std::ofstream file(m_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

InputFile::~InputFile()
{
    std::error_code error;
    std::filesystem::remove(m_path, error);
}

std::string ScratchPath(const std::string& name)
{
    return (ScratchFolder() / name).string();
}

void MuteTraces()
{
    static const bool muted = [] {
        Platform::SetDebugOutputSink([](const char*) {});
        return true;
    }();
    (void)muted;
}

} // namespace Fuzz
