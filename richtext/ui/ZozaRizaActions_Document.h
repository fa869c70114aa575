// The actions on the whole document or the object at the caret: non-printing characters, the
// fill colour of text, paragraphs, cells or a table, page breaks, the object's properties and
// the document background.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include "richtext/core/RVStyle.h"

// "&Non-printing Characters": checked while the editor shows them; switches the editor and the
// cell editors open in it.
class TrvActionShowSpecialCharacters : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionShowSpecialCharacters(QObject* owner);
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};

// What the fill colour may be applied to.
enum TRVAFillColorApplyToElement : std::uint8_t { rvafcaText = 1, rvafcaParagraph = 2, rvafcaCell = 4, rvafcaTable = 8 };
using TRVAFillColorApplyToSet = std::uint8_t;

// "&Fill Color...": one dialog for the background of the selected text, the selected paragraphs
// (with padding), the selected cells or the table at the caret; the dialog starts on the colour
// common to the element it preselects.
class TrvActionFillColor : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionFillColor(QObject* owner);
    TRVAFillColorApplyToSet AllowApplyingTo = rvafcaText | rvafcaParagraph | rvafcaCell | rvafcaTable;
    void ExecuteTarget(QWidget* target) override;

protected:
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data) override;

private:
    // The state gathered over the selection for one execution.
    struct Gathered {
        qv::TColor TextColor = qv::clNone;
        bool TextSeen = false, TextDiffers = false;
        qv::TColor ParaColor = qv::clNone;
        bool ParaSeen = false, ParaDiffers = false;
        TRVRect Padding;
        TRVBooleanRect PaddingSides{false};
    };
};

// "&Insert Page Break": not while the caret is in a table cell.
class TrvActionInsertPageBreak : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionInsertPageBreak(QObject* owner);
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};

// "&Remove Page Break": enabled on an item that starts with a page break.
class TrvActionRemovePageBreak : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionRemovePageBreak(QObject* owner);
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};

// "Object &Properties...": the properties dialog of the picture, line or table at the caret.
class TrvActionItemProperties : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionItemProperties(QObject* owner);
    std::string GraphicFilter;
    std::string BackgroundGraphicFilter;
    bool StoreImageFileName = false;
    // May replace the dialog: leaving doDefault true shows it afterwards.
    std::function<void(TrvActionItemProperties& sender, TCustomZozaRizaEdit& editor, bool& doDefault)>
        OnCustomItemPropertiesDialog;
    // Enabled for a picture, a line or a table at the caret, unless the selection is one item
    // that is not the caret's.
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};

// "&Background...": the background dialog; on OK the editor's colour, picture and margins.
class TrvActionBackground : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionBackground(QObject* owner);
    // The picture file chosen last; empty when none.
    const std::string& ImageFileName() const { return m_fileName; }
    std::function<void(TrvActionBackground&, TCustomZozaRizaEdit&)> OnChange;
    void ExecuteTarget(QWidget* target) override;

private:
    std::string m_fileName;
};
