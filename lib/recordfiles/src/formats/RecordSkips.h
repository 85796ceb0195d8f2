// The records of an address book or calendar that a reader leaves out
// because they cannot be read, so that one bad card or event does not cost
// the user the rest of the file.
#ifndef RECORDFILES_FORMATS_RECORDSKIPS_H
#define RECORDFILES_FORMATS_RECORDSKIPS_H

#include <string>
#include <vector>

class CRecordSkips {
public:
    // With bStrict the first record that cannot be read refuses the file.
    explicit CRecordSkips(bool bStrict) : m_bStrict(bStrict) {}

    // A record that cannot be read. strMessage names the file, the line
    // (and column, where known) and why, as a refusal would. With bStrict
    // it is thrown as a CKtranError; otherwise the record is left out and
    // the message kept for Finish.
    void Skip(const std::string& strMessage);

    // Once the whole file is read: when nRead records were read and some
    // were left out, one warning per record left out on stderr; when none
    // was read, the file is refused with the first message (a file of which
    // nothing is readable gives no partial answer).
    void Finish(long nRead) const;

    long Count() const { return static_cast<long>(m_messages.size()); }

private:
    bool m_bStrict;
    std::vector<std::string> m_messages;
};

#endif
