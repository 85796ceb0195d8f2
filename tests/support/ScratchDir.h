// Scratch folders for tests that write files.
#ifndef KTRAN_TEST_SUPPORT_SCRATCHDIR_H
#define KTRAN_TEST_SUPPORT_SCRATCHDIR_H

#include <string>

// A fresh scratch folder for one test, removed with the object.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Writes a file into the folder; gives its path.
    std::string Write(const std::string& strName, const std::string& strContents) const;

private:
    std::string m_strPath;
};

#endif
