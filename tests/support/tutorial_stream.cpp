/*
 * Builds the byte strings a caller should receive, one function for each piece, for tests to join
 * in the order the tutorial sends them. Body text is written with plain newlines and passed
 * through on_line; the banner and the prompt spell out their own line ends. The flag only adds
 * colour sequences in most pieces, but it changes how the banner clears the screen and how the
 * first help text begins.
 */
#include "tests/support/tutorial_stream.h"

// Each LF gains a CR after it, so "a\n\nb" becomes a, LF, CR, LF, CR, b; other bytes pass
// unchanged.
std::string on_line(const std::string& text)
{
    std::string s;
    for (char c : text)
        s += c == '\n' ? std::string("\n\r") : std::string(1, c);
    return s;
}

std::string stream_banner(bool ansi)
{
    const std::string title = "              Kelvane v2.01  -  the LHA archiver tutorial door              \n\r";
    const std::string notice = "   Where to get LHA, how to install it, and how to pack and unpack files    \n\r";
    // Without ANSI a form feed clears the screen. With it the colours are set before the clear,
    // and the query ends both forms.
    if (!ansi)
        return "\x0c" + title + notice + "\x1b[!";
    return "\x1b[0;1;32;41m\x1b[2J" + title + "\x1b[0;1;34;41m" + notice + "\x1b[0;1;34;40m\x1b[!";
}

std::string stream_help1(const std::string& sysop, bool coloured)
{
    const std::string first = "Many people ask why " + sysop + " uses LHA.EXE for compressing\n";
    const std::string rest =
        "their files. Well, basically its because it shows to have the best\n"
        "compression around. Unfortunately, many people do not know about it.\n"
        "This program is designed to help you out\n\n"
        "First of all, download LHA213.EXE. This is the latest version around\n" +
        sysop +
        " has it laying around somewhere.\n\n"
        "Once you get LHA213, make a directory for it and copy it in there.\n"
        "Lets say you created LHA on your C Drive.\n\nMD C:\\LZH\nCOPY C:\\QM\\DOWNLOAD\\LHA213.EXE C:\\LZH\n\n"
        "Then type LHA213.EXE. LHA213.EXE is a self extracting archive. It will\nuncompress a few files.\n\n";
    // The coloured form has a blank line between the colour sequence and the text; the plain form
    // starts with the text itself.
    return coloured ? "\x1b[0;1;36;40m" + on_line("\n" + first + rest) : on_line(first + rest);
}

std::string stream_help2(bool ansi)
{
    return (ansi ? "\x1b[0;1;36;40m" : "") +
           on_line("Of these, you need LHA.EXE. Read the documentation for the authors \n"
                   "suggestions on running the software.\n\n"
                   "Usually you will use this: \n\nLHA A [filename] \n\nto add files to/create an archive, "
                   "and use this: \n\nLHA E [filename]\n\nto decompress a file.\n"
                   "\nI hope you enjoyed this little tutorial!\n\n");
}

std::string stream_continue(bool ansi)
{
    // The prompt is 28 characters long: the first CR returns to its start, 28 spaces blank it out,
    // and the last CR leaves the cursor in column 0 of the same line.
    return (ansi ? "\x1b[0;1;37;40m" : "") + std::string("Press any key to Continue...\r") + std::string(28, ' ') + "\r";
}

std::string stream_closing(bool ansi)
{
    return on_line(" Thanks for learning LHA with Kelvane - happy archiving!\n") + (ansi ? "\x1b[0;37;40m" : "");
}
