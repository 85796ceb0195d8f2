// Data files in the encodings programs write them in, turned into the UTF-8
// text every reader takes: UTF-8 with or without a byte order mark, UTF-16
// in either byte order with a byte order mark or without one (ASCII text
// then shows every other byte zero, as one address book writes it), and,
// when the user names it, any encoding iconv knows.
#ifndef RECORDFILES_FORMATS_TEXTDECODING_H
#define RECORDFILES_FORMATS_TEXTDECODING_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Text that arrives in pieces of any size, passed on as UTF-8. What it
// passes on to the sink is, in all, the same whatever the pieces: a
// character, a surrogate pair or a byte pair cut by a piece boundary is
// held back until the piece that completes it. Line ends are kept as they
// are, so that lines counted in the text passed on are the file's lines.
//
// The encoding is chosen once the first four bytes are in (or the input
// ends before): a byte order mark decides (UTF-8, UTF-16 LE or BE; it is
// dropped), else the encoding named (strEncoding, the --encoding option),
// else UTF-16 when the first two byte pairs each hold one zero byte on the
// same side, else UTF-8. UTF-8 passes on as it is, unchecked: the readers
// check it where they can say which value is wrong.
class CTextDecoder {
public:
    using Sink = std::function<void(const char* pch, size_t nLength)>;

    // strPath names the file in messages; strEncoding is empty unless the
    // user named one. Throws CKtranError when iconv does not know it.
    CTextDecoder(const std::string& strPath, const std::string& strEncoding, Sink sink);
    ~CTextDecoder();
    CTextDecoder(const CTextDecoder&) = delete;
    CTextDecoder& operator=(const CTextDecoder&) = delete;

    // Throws CKtranError "path:line:column: expected ENCODING text, got ..."
    // for bytes that are not text of the encoding; the line and column are
    // those of the text passed on so far.
    void Add(const char* pch, size_t nLength);
    // The end of the input; throws CKtranError when it ends inside a
    // character.
    void Finish();

    // The encoding chosen: "UTF-8", "UTF-16LE", "UTF-16BE" or the one named;
    // empty until it is chosen.
    const std::string& Encoding() const { return m_strChosen; }

private:
    class CImpl;
    std::string m_strChosen;   // before the implementation, which names it
    std::unique_ptr<CImpl> m_pImpl;
};

// The whole text of a file, as CTextDecoder passes it on; text that needs
// no conversion is handed back as it is.
// *pbConverted, when given, tells whether the text was converted from
// another encoding than UTF-8.
std::string DecodeText(const std::string& strPath, std::string strData, const std::string& strEncoding,
                       bool* pbConverted = nullptr);

#endif
