/*
 * Builds the contents of drop files as test input. The text formats are lists of lines whose
 * position gives them their meaning, so an entry added or removed shifts all that follow;
 * join_lines turns a list into file text with the chosen line ending. The PCBoard records are
 * instead filled with 'x' and overwritten at fixed offsets, counted from 0.
 */
#include "tests/support/drop_samples.h"

std::vector<std::string> callinfo_bbs_lines()
{
    return {"Wanda Caller", "3", "Springfield, IL", "77", "33", "COLOR", "SECRET", "1042", "12", "14:05",
            "12-22-26", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0", "9999", "0", "0", "217-555-0100", "12-01-26 13:40",
            "EXPERT", "Zmodem", "40", "5", "80", "25", "3840", "0", "01-01-27", "12-22-26", "COM2", "N", "Y", "Y",
            "MNP/ARQ Connection", "12-22-26 14:05", "3"};
}

std::vector<std::string> sfdoors_dat_lines()
{
    return {"1042", "Wanda Caller", "SECRET", "Wanda", "9600", "2", "33", "50700", "C:\\SF\\DL\\", "TRUE", "77",
            "12", "34", "90", "10", "0", "0", "1024", "FALSE", "FALSE", "TRUE", "38400", "FALSE", "3"};
}

std::vector<std::string> chain_txt_lines()
{
    return {"1042", "WandaC", "Wanda Caller", "", "41", "F", "1500.00", "12/22/26", "80", "25", "77", "0", "0",
            "1", "1", "1980.00", "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "NET.LOG", "9600", "2",
            "The Kelvane Demo Board", "Sysop Sam", "0", "0", "0", "0", "0", "0", "38400", "1"};
}

std::vector<std::string> tribbs_sys_lines()
{
    return {"1042", "Wanda Caller", "SECRET", "77", "N", "Y", "33", "217-555-0100", "Springfield, IL", "04/01/85",
            "3", "2", "9600", "38400", "Y", "Y", "Sysop Sam", "The Kelvane Demo Board", "WandaC"};
}

std::vector<std::string> door32_sys_lines()
{
    return {"2", "5", "9600", "The Kelvane Demo Board 1.0", "1042", "Wanda Caller", "WandaC", "77", "33", "1", "3"};
}

std::string join_lines(const std::vector<std::string>& lines, const std::string& eol)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + eol;
    return s;
}

namespace {
// At `offset`, text padded with blanks to `size` bytes (or cut to them).
void put_text(std::string& record, size_t offset, const std::string& text, size_t size)
{
    // Exactly size bytes are replaced, so the record keeps its length and later offsets hold:
    // "9600" in 5 bytes becomes "9600" and one blank.
    record.replace(offset, size, (text + std::string(size, ' ')).substr(0, size));
}
}  // namespace

std::string PcbSys::bytes() const
{
    // Built at no less than 128 bytes so that every offset below exists, then cut to size at the
    // end. A smaller size thus gives a truncated record.
    std::string r(size < 128 ? 128 : size, 'x');
    r[11] = graphics;
    put_text(r, 18, speed, 5);
    put_text(r, 84, name, 25);
    // Low byte first: 33 is stored as 0x21 0x00, 300 as 0x2C 0x01.
    r[109] = char(minutes & 0xFF);
    r[110] = char(minutes >> 8 & 0xFF);
    r[111] = char(node);
    r[125] = char(port);
    r.resize(size);
    return r;
}

std::string PcbUsers::bytes() const
{
    // As above, the full 400 bytes exist before the fields are placed, and resize cuts afterwards.
    std::string r(size < 400 ? 400 : size, 'x');
    put_text(r, 0, "WANDA CALLER", 25);
    put_text(r, 25, city, 24);
    put_text(r, 61, phone, 13);
    r[107] = char(security);
    r.resize(size);
    return r;
}
