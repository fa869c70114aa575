// The tool bars of the publication page as an editing session clicks them: the page's own actions
// (CreatePublicationActions), each working on the session's editor, in the groups whose entries
// the session's bytes pick.
#pragma once

#include "app/unitPublic.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QObject>

#include <vector>

class TCustomZozaRizaEdit;

namespace session {

// A tool bar command as the session names it.
struct Command {
    const char* Name;
    TrvCustomAction* Action;
};

// The tool bars' and the menu's actions of the publication page, made by the page's own code,
// working on the editor, linked to their partners as the page links them, with the page's
// captions.
struct ToolBars : TPublicationActions {
    explicit ToolBars(TCustomZozaRizaEdit& editor);

    // Owns the actions.
    QObject Owner;

    // The commands of each group, in the order the session's bytes pick them.
    std::vector<Command> ClipboardCommands();
    std::vector<Command> TextCommands();
    std::vector<Command> ParagraphCommands();
    std::vector<Command> ListCommands();
    std::vector<Command> InsertCommands();
    std::vector<Command> TableCommands();
    std::vector<Command> DocumentCommands();
    std::vector<Command> FileCommands();
};

} // namespace session
