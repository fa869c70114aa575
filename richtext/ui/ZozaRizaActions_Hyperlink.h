// The hyperlink action: makes the selection a link, changes or removes the target of a link,
// inserts new link text; and the operations the host calls while the user types and clicks:
// turning a typed address into a link, ending the link style after a link, following a link.
#pragma once

#include "richtext/ui/HyperlinkText.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QPointer>

enum TRVHyperlinkProperty : std::uint16_t {
    rvhlBold = 1 << 0,
    rvhlItalic = 1 << 1,
    rvhlUnderline = 1 << 2,
    rvhlStrikeout = 1 << 3,
    rvhlColor = 1 << 4,
    rvhlBackColor = 1 << 5,
    rvhlHoverColor = 1 << 6,
    rvhlHoverBackColor = 1 << 7,
    rvhlCursor = 1 << 8,
    rvhlJump = 1 << 9,
};
using TRVHyperlinkProperties = std::uint16_t;

// "Hyper&link...". Needs an editor with string tags (rvoTagsArePChars).
class TrvActionInsertHyperlink : public TrvActionTextStyles {
    Q_OBJECT
public:
    explicit TrvActionInsertHyperlink(QObject* owner);

    qv::TColor Color = qv::clBlue;
    qv::TColor HoverColor = qv::clBlue;
    qv::TColor BackColor = qv::clNone;
    qv::TColor HoverBackColor = qv::clNone;
    qv::TFontStyles Style = qv::fsUnderline;
    TCursor Cursor = TCursor(101);
    TRVHyperlinkProperties ValidProperties = rvhlUnderline | rvhlColor | rvhlBackColor | rvhlHoverColor
        | rvhlHoverBackColor | rvhlCursor | rvhlJump;
    bool SetToPictures = true;
    // Replaces the spaces of targets when it holds no space itself.
    std::string SpaceFiller = " ";
    // Replaces the dialog: text and target in and out, as the user reads them; proceed false
    // cancels.
    std::function<void(TrvActionInsertHyperlink&, bool insertNew, std::u16string& text, std::u16string& target,
        bool& proceed)>
        OnHyperlinkForm;
    std::function<void(TrvActionInsertHyperlink&, TCustomZozaRizaEdit&, TCustomRVData&, int itemNo,
        const std::string& target)>
        OnApplyHyperlinkToItem;
    std::function<void(TrvActionInsertHyperlink&, TCustomZozaRizaEdit&, TCustomRVData&, int itemNo,
        std::string& target)>
        OnGetHyperlinkTargetFromItem;

    // Enabled with string tags, no selected cells and no table in the selection.
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // User value 1 makes a link style of the copy, 0 a plain style; others change nothing.
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

    // The link style derived from text style styleNo (-1: the current one), found or added.
    int GetHyperlinkStyleIndex(TCustomZozaRizaEdit& editor, int styleNo);
    // The plain style that follows link style styleNo (-1: the current one), found or added.
    int GetPlainStyleIndex(TCustomZozaRizaEdit& editor, int styleNo);
    // Sets the target of the selection's text (and pictures): a link style and the target as tag,
    // or back to plain text and pictures for an empty target; one undo step.
    void ApplyHyperlink(TCustomZozaRizaEdit& editor, const std::string& target);
    // After the last character of a link, typing continues in the plain style.
    void EndHyperlinkStyle(TCustomZozaRizaEdit& editor);
    // Makes the e-mail address or URL just before the caret a link (without enclosing quotes,
    // brackets and trailing punctuation); true when it did. The scan uses the item's own text,
    // so that positions match the caret's in UTF-16 items.
    bool AutoLinkWordBeforeCaret(TCustomZozaRizaEdit& editor);
    // Follows the link of jump number jumpNo: "#name" moves the caret before the checkpoint of
    // that name (also inside cells of nested tables); web and mail addresses go to the system;
    // anything else, or a name not found, shows message 354.
    void OpenHyperlinkTarget(TCustomZozaRizaEdit& editor, int jumpNo);
    // The same for a target read from an item's tag (nothing for an empty one).
    void OpenTarget(TCustomZozaRizaEdit& editor, const std::string& tag);
    // The target without line breaks, spaces replaced by SpaceFiller when it holds no space.
    std::string CleanHyperlinkTarget(const std::string& text) const;

private:
    bool FindTarget(TCustomZozaRizaEdit& editor, std::string& target);
    bool AskUser(bool insertNew, std::u16string& text, std::u16string& target);
    int StyleFor(TCustomZozaRizaEdit& editor, int styleNo, int userData);
    // Text style 0, the plain reference while a plain style is derived.
    TFontInfo* m_plainReference = nullptr;
};
