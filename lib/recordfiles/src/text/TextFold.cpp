#include "text/TextFold.h"

#include <cstdlib>
#include <new>

#include <utf8proc.h>

namespace {

// Owns the buffer utf8proc allocates for its answer.
class CFoldBuffer {
public:
    ~CFoldBuffer() { std::free(m_pbText); }
    utf8proc_uint8_t** Out() { return &m_pbText; }
    const char* Text() const { return reinterpret_cast<const char*>(m_pbText); }

private:
    utf8proc_uint8_t* m_pbText = nullptr;
};

int OptionsOf(EFold eFold)
{
    int nOptions = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD;
    if (eFold == EFold::eAccents)
        // Decomposing first lets the marks be dropped; what is left is then
        // composed again.
        nOptions |= UTF8PROC_STRIPMARK;
    return nOptions;
}

} // namespace

std::string FoldText(const std::string& strText, EFold eFold)
{
    if (eFold == EFold::eNone || strText.empty())
        return strText;
    CFoldBuffer buffer;
    const utf8proc_ssize_t nLength =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(strText.data()),
                     static_cast<utf8proc_ssize_t>(strText.size()), buffer.Out(),
                     static_cast<utf8proc_option_t>(OptionsOf(eFold)));
    if (nLength == UTF8PROC_ERROR_NOMEM)
        throw std::bad_alloc();
    // The loader lets only valid UTF-8 through; anything utf8proc still
    // refuses is kept as written rather than lost.
    if (nLength < 0)
        return strText;
    return std::string(buffer.Text(), static_cast<size_t>(nLength));
}
