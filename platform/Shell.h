// Opening documents and addresses with the system's handlers, and the type names of files.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

enum class ShowCommand { Normal, NoActivate };

// Opens `target` (an address such as "https://…" or a file path, UTF-8) with the handler the
// system has for it, like the shell verb "open". Returns false when no handler took it. The
// desktop decides about activation, so NoActivate is a wish, not a promise.
bool ShellOpen(const std::string& target, ShowCommand show = ShowCommand::Normal);

enum class LinkOpenResult { Opened, Refused, Failed };

// The address a link's target stands for: a target typed without its scheme that starts with
// "www." (a web server) or "ftp." (a file server), in any case and followed by a name, gets
// "http://" or "ftp://" before it, as a browser takes it; any other target comes back as it is.
// Exported links and followed links both use it, so that a link goes where it went when typed.
std::string LinkAddress(const std::string& target);

// The one way a hyperlink's target leaves the program. Its address (LinkAddress) goes to
// ShellOpen when it is a web, file-server or mail address (the schemes http, https, ftp and
// mailto, in any case); anything else (file: addresses, paths, other schemes) is refused and
// never handed to the shell, so that a document cannot launch local programs or files.
// A refused target, or one that no handler took, shows `message` in a warning
// box through Dialogs under `caption` (the warning's own when empty); an empty message names the
// target as in: Cannot navigate to "target".
LinkOpenResult OpenLinkTarget(const std::string& target, const std::string& message = {},
    const std::string& caption = {});

// Whether OpenLinkTarget hands the address to the shell: its scheme is http, https, ftp (each
// with a host) or mailto.
bool IsWebOrMailTarget(const std::string& target);

// A test seam: while a handler is installed, ShellOpen hands its targets to it in place of the
// system. Returns the handler it replaces; an empty function restores the system.
using ShellOpenHandler = std::function<bool(const std::string& target)>;
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);

// Records every target ShellOpen is given while it lives, answering `Result`.
class RecordingShell {
public:
    RecordingShell();
    ~RecordingShell();
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;
    std::vector<std::string> Opened;
    bool Result = true;

private:
    ShellOpenHandler m_previous;
};

// The system's name of the type of the file at `path` (for instance "plain text document"),
// judged by its name and, when it exists, its content; empty when the type is unknown.
std::string FileTypeName(const std::string& path);

}
