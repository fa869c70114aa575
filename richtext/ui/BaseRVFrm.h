// The base form of the editor's dialogs: the creation step (charset, dialog font, visual
// styles, right-to-left mirror, captions, Help button), the accessors through which actions
// and dialogs read and set standard controls, and modal showing that tests can answer.
#pragma once

#include "platform/Dialogs.h"
#include "platform/Graphics.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QHBoxLayout;
class QPushButton;

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// One item of a list control with the object stored beside it (not owned).
struct TRVListItem {
    QString Text;
    void* Object = nullptr;
};

// The base of every dialog. A derived dialog builds its controls, stores the references its
// callers need, then runs FormCreate, which calls its Localize. Texts come from the active
// message table.
class TfrmRVBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRVBase(QWidget* parent = nullptr);

    // The form's font as the dialog resource gives it ("MS Sans Serif", height -11) with the
    // charset of the active language once FormCreate ran.
    qv::TFont Font;
    int HelpContext = 0;
    QString HelpFile;

    // The creation step: charset, the control panel's dialog font when installed, visual
    // styles, the mirror for Hebrew and Arabic tables, Localize, and the Help button when the
    // active language has a help file. A dialog without a default button gets none from Qt, so
    // that Enter in a field presses no button.
    void FormCreate();
    // Gives the setting to the owned viewers, colour combos and office radio controls; colour grids
    // become flat only while visual styles are active.
    virtual void ApplyXPThemes(bool value);
    // Takes the captions from the active message table. The base sets the captions of colour
    // combos ("Auto" 246, "Transparent" 245).
    virtual void Localize();
    // The button with modal result 1; nullptr when there is none.
    virtual QPushButton* GetOKButton();
    // The button with modal result 2; nullptr when there is none.
    QPushButton* GetCancelButton();
    // The first owned push button with that modal result; nullptr when none has it.
    QPushButton* FindButtonByModalResult(int modalResult);
    // Adds "Help" (215) in Cancel's place, moves Cancel to OK's and OK one spacing further;
    // nothing when OK or Cancel is missing.
    void AddHelpButton();
    void HelpButtonClick();

    // Shows the dialog modally and returns its modal result; the window active before it is
    // active again afterwards. While a test answerer is installed, the dialog is shown and the
    // answerer acts for the user instead.
    int ShowModal();
    // Makes clicking the button close the dialog with `modalResult`.
    static void SetModalResult(QPushButton* button, int modalResult);
    static int ButtonModalResult(const QPushButton* button);

    // ---- Accessors. Each checks the control's class and raises EInvalidCast "Invalid class
    // typecast" for another. A list control is a combo box, a list box, else a radio group.
    bool GetRadioButtonChecked(QWidget* control) const;
    void SetRadioButtonChecked(QWidget* control, bool checked);
    bool GetCheckBoxChecked(QWidget* control) const;
    void SetCheckBoxChecked(QWidget* control, bool checked);
    TCheckBoxState GetCheckBoxState(QWidget* control) const;
    void SetCheckBoxState(QWidget* control, TCheckBoxState state);
    // -1 for none.
    int GetListItemIndex(QWidget* control) const;
    void SetListItemIndex(QWidget* control, int index);
    std::vector<TRVListItem> CopyListItems(QWidget* control) const;
    // Raises EStringListError "List index out of bounds (%d)" outside the items.
    void* GetListItemObject(QWidget* control, int index) const;
    int GetListItemCount(QWidget* control) const;
    void ClearListItems(QWidget* control);
    // Appends an item and returns its index.
    int AddListItem(QWidget* control, const QString& text, void* object);
    int GetActivePageIndex(QWidget* pageControl) const;
    QWidget* GetActivePage(QWidget* pageControl) const;
    void SetActivePage(QWidget* pageControl, QWidget* sheet);
    void HideTabSheet(QWidget* sheet);
    bool GetTabSheetVisible(QWidget* sheet) const;
    void SetFormCaption(const QString& text);
    // Edit boxes, memos and labels.
    void SetEditText(QWidget* control, const QString& text);
    QString GetEditText(QWidget* control) const;
    QFont GetEditFont(QWidget* control) const;
    int GetEditSelStart(QWidget* control) const;
    void SetEditSelStart(QWidget* control, int start);
    void SetEditSelLength(QWidget* control, int length);
    void SetEditSelText(QWidget* control, const QString& text);

    // A message of the active table as widget text; the padded form for group captions.
    static QString RVText(std::uint16_t id);
    static QString RVTextPadded(std::uint16_t id);
    // A message box of the kind's icon showing message `textId` under the caption `captionId`;
    // carriage returns of the table's text break its lines.
    static void ShowMessageBox(std::uint16_t textId, std::uint16_t captionId, qv::MsgDlgType type);

    // Closes the dialog with `result`; before it closes with OK the focused spin edit runs its
    // exit handling. Escape and the close box give Cancel (2).
    void done(int result) override;
    void reject() override;

protected:
    // Runs a handler of the dialog's controls: a failure is reported in the application's error
    // box and goes no further, so no exception leaves a Qt event handler.
    static void RunGuarded(const std::function<void()>& handler);
    // Gives a control its form name, by which callers and tests find it, and returns it.
    template <class T>
    static T* Named(T* control, const char* name)
    {
        control->setObjectName(name);
        return control;
    }
    // Whether OK is the dialog's default button, which Enter in a field presses.
    enum class OkIsDefault { No, Yes };
    // Makes "btnOk" (modal result OK; the default button unless told otherwise) and "btnCancel"
    // (modal result Cancel) and a row that holds them at its right end; widgets inserted at its
    // start stand at the left.
    QHBoxLayout* MakeOkCancelRow(QPushButton*& ok, QPushButton*& cancel, OkIsDefault okIsDefault = OkIsDefault::Yes);

private:
    void MirrorAlignments();
};

// Stands in for the user of modal dialogs in tests. ShowModal shows the dialog without its
// own message loop and calls Answer, which reads and sets the dialog's controls and either
// clicks a button that closes it or returns the modal result to close it with.
class TRVDialogAnswerer {
public:
    virtual ~TRVDialogAnswerer() = default;
    virtual int Answer(TfrmRVBase& dialog) = 0;
};

// Installs an answerer (not owned) for the lifetime of the guard and restores the previous.
class ScopedDialogAnswerer {
public:
    explicit ScopedDialogAnswerer(TRVDialogAnswerer& answerer);
    ~ScopedDialogAnswerer();
    ScopedDialogAnswerer(const ScopedDialogAnswerer&) = delete;
    ScopedDialogAnswerer& operator=(const ScopedDialogAnswerer&) = delete;

private:
    TRVDialogAnswerer* m_previous;
};
