/*
 * Makes a uniquely named directory under the system's temporary path, writes files into it and
 * deletes the whole tree on destruction.
 */
#include "ScratchDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

CScratchDir::CScratchDir()
{
    std::string strTemplate = (std::filesystem::temp_directory_path() / "ktran-cli-XXXXXX").string();
    if (mkdtemp(strTemplate.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_strPath = strTemplate;
}

CScratchDir::~CScratchDir()
{
    // The error_code overload reports a failed removal instead of throwing, which would end the
    // program from a destructor.
    std::error_code error;
    std::filesystem::remove_all(m_strPath, error);
}

std::string CScratchDir::Write(const std::string& strName, const std::string& strContents) const
{
    const std::string strPath = m_strPath + "/" + strName;
    std::ofstream file(strPath, std::ios::binary);
    file << strContents;
    return strPath;
}
