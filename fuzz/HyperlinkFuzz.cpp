// Fuzz target for what a hyperlink's target goes through: the cleaning of a typed or imported
// target, the open policy (only web and mail addresses may reach the system's handlers), the
// scan that finds an address before the caret, the tag's 8-bit form read as the user reads it
// and written back, and the escapes of an address decoded; and for the picture locations
// documents name, which may only lead to local files. The first byte chooses the caret and the
// space filler; the rest is the text, read both as 8-bit and as UTF-16 characters, and as a
// picture location.
#include "platform/CodePage.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "richtext/ui/HyperlinkText.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned switches = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    static const char* const fillers[] = {" ", "%20", "", "_"};
    const std::string cleaned = CleanHyperlinkTarget(bytes, fillers[switches & 3]);
    if (cleaned.find_first_of("\r\n") != std::string::npos)
        __builtin_trap();

    // Nothing but http, https and mailto reaches the shell; every other target is refused.
    {
        qv::ScriptedDialogs dialogs;
        qv::ScopedDialogProvider useDialogs(dialogs);
        qv::RecordingShell shell;
        qv::OpenLinkTarget(qv::Utf16ToUtf8(LinkTargetToText(cleaned)), "refused");
        for (const std::string& opened : shell.Opened)
            if (!qv::IsWebOrMailTarget(opened))
                __builtin_trap();
    }

    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
    // A target written from text and read back as the user reads it is written to the same tag.
    const std::string tag = LinkTargetFromText(text);
    if (LinkTargetFromText(LinkTargetToText(tag)) != tag)
        __builtin_trap();
    // An address read from a document, escapes decoded: UTF-8 still, and no longer than it was.
    const std::string address = qv::Utf16ToUtf8(text);
    const std::string decoded = DecodeLinkEscapes(address);
    if (decoded.size() > address.size() || qv::Utf16ToUtf8(qv::Utf8ToUtf16(decoded)) != decoded)
        __builtin_trap();
    const int caret = text.empty() ? 1 : int((switches >> 2) % (text.size() + 2));
    int start = 0, end = 0;
    bool dropped = false;
    std::string target;
    if (FindAutoLinkWord(text, caret, start, end, dropped, target)) {
        if (start < 1 || start >= end || end > caret || target.empty() || (dropped && end != caret - 1))
            __builtin_trap();
    }
    // A picture location names a local file, with slashes, of no other host, or nothing.
    const std::string file = qv::LocalFileOfLocation(bytes);
    if (!file.empty() && (file.find('\\') != std::string::npos || file.rfind("//", 0) == 0))
        __builtin_trap();
    if (!file.empty() && bytes.find(':') == std::string::npos && file.size() != bytes.size())
        __builtin_trap();

    // The 8-bit reading of the same bytes.
    std::u16string narrow(bytes.begin(), bytes.end());
    FindAutoLinkWord(narrow, int((switches >> 2) % (narrow.size() + 2)), start, end, dropped, target);
    return 0;
}
