// The dialog base form: creation step, Help button, accessors and modal showing.
#include "richtext/ui/BaseRVFrm.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FontList.h"
#include "platform/Locale.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "platform/Shell.h"
#include "richtext/core/RVXPTheme.h"
#include "richtext/layout/RVScroll.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVColorGrid.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// When null, ShowModal runs a normal modal loop; otherwise it asks this object for the result. The
// pointer is borrowed and is set and restored by ScopedDialogAnswerer.
TRVDialogAnswerer* g_answerer = nullptr;

// Names of dynamic Qt properties. The first marks a button with the result it closes the dialog
// with; the second holds the object pointer of an office radio group item on that item's button.
const char* const kModalResult = "ModalResult";
const char* const kListItemObject = "ListItemObject";

// Never returns null: a control of another type, or a null control, throws. The accessors below
// try the other types first with qobject_cast and finish with this, so an unsupported control ends
// in an exception.
template <class T>
T* Cast(QWidget* control)
{
    T* result = qobject_cast<T*>(control);
    if (!result)
        throw qv::EInvalidCast("Invalid class typecast");
    return result;
}

// Accepts 0 to count - 1, so an empty list rejects every index.
void CheckListIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw qv::EStringListError(qv::Format("List index out of bounds (%d)", {qv::Variant(index)}));
}

// The box layout that places a widget, and the widget's index in it; nullptr when none does.
QBoxLayout* BoxLayoutOf(QLayout* layout, QWidget* widget, int& index)
{
    if (!layout)
        return nullptr;
    // A box layout that does not hold the widget directly is still searched below, as are grids
    // and other layouts. `index` is meaningful only when the result is not null, since a failed
    // indexOf stores -1.
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        index = box->indexOf(widget);
        if (index >= 0)
            return box;
    }
    // Items that are widgets or spacers return a null layout, which the test at the top turns into
    // "not found", so the recursion needs no check here.
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = BoxLayoutOf(layout->itemAt(i)->layout(), widget, index))
            return found;
    }
    return nullptr;
}

// The tab widget a tab sheet belongs to.
QTabWidget* TabWidgetOf(QWidget* sheet)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the sheet's
    // grandparent. A null sheet, or a widget that is not one of the pages, ends in the exception.
    QWidget* stack = sheet ? sheet->parentWidget() : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs || !qobject_cast<QStackedWidget*>(stack) || tabs->indexOf(sheet) < 0)
        throw qv::EInvalidCast("Invalid class typecast");
    return tabs;
}

}

// Children and captions have to wait for FormCreate: at this point the derived form has no
// controls, and a virtual call would not reach its Localize.
TfrmRVBase::TfrmRVBase(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(qv::ToQFont(Font));
}

QString TfrmRVBase::RVText(std::uint16_t id)
{
    return qv::ToQString(MessageTextToUnicode(MessageText(id)));
}

QString TfrmRVBase::RVTextPadded(std::uint16_t id)
{
    return qv::ToQString(MessageTextToUnicode(MessageTextPadded(id)));
}

void TfrmRVBase::RunGuarded(const std::function<void()>& handler)
{
    qv::Guarded(handler);
}

void TfrmRVBase::ShowMessageBox(std::uint16_t textId, std::uint16_t captionId, qv::MsgDlgType type)
{
    QString text = RVText(textId);
    // Pairs must be replaced before single returns. In the other order "\r\n" would become "\n\n"
    // and show an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qv::MessageBox(qv::QStringToUtf8(text), qv::QStringToUtf8(RVText(captionId)), type, qv::mbOK);
}

// Second stage of construction, called by a derived constructor once its controls and layouts
// exist. Controls added later miss the theme setting, the mirroring and the default-button
// handling done here.
void TfrmRVBase::FormCreate()
{
    Font.Charset = ActiveLanguageCharset();
    // If the dialog face is not installed, the font keeps its present name and only the charset
    // changes.
    if (qv::IsFaceInstalled(RVA_DialogFontName))
        Font.Name = RVA_DialogFontName;
    setFont(qv::ToQFont(Font));
    ApplyXPThemes(RVA_UseXPThemes);
    if (Font.Charset == qv::HEBREW_CHARSET || Font.Charset == qv::ARABIC_CHARSET) {
        // Layouts place every child mirrored; the office radio group places its own buttons.
        setLayoutDirection(Qt::RightToLeft);
        // The layout direction is set for both languages in any case; only the swap of label
        // alignments depends on the locale.
        if (!qv::IsMiddleEastLocale())
            MirrorAlignments();
    }
    // Virtual, so the derived form's captions are set here. The Help button does not exist yet and
    // gets its caption when it is created.
    Localize();
    const std::string helpFile = ActiveLanguageHelpFile();
    // A language without a help file gets no Help button. Otherwise the name is resolved against
    // the program's directory, not the current one.
    if (!helpFile.empty()) {
        HelpFile = QCoreApplication::applicationDirPath() + "/" + qv::AnsiToQString(helpFile);
        AddHelpButton();
    }
    // Comes last so that the Help button is already among the form's children.
    qv::KeepDefaultButtonOnly(*this);
}

void TfrmRVBase::MirrorAlignments()
{
    // Check boxes and radio buttons follow the layout direction by themselves; labels keep a
    // fixed side, so theirs is swapped and made absolute. Centred labels stay centred.
    for (QLabel* label : findChildren<QLabel*>()) {
        // The swap is not repeatable: a second run would turn the labels back to their first side.
        const Qt::Alignment alignment = label->alignment();
        const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
        if (alignment & Qt::AlignHCenter)
            continue;
        // For example, Qt's default of left and vertically centred becomes right, absolute and
        // vertically centred. Without AlignAbsolute, Qt would mirror the flag again under the
        // right-to-left direction and undo the swap. Justified labels match neither branch and
        // stay as they are.
        if (alignment & Qt::AlignRight)
            label->setAlignment(vertical | Qt::AlignLeft | Qt::AlignAbsolute);
        else if (!(alignment & Qt::AlignJustify))
            label->setAlignment(vertical | Qt::AlignRight | Qt::AlignAbsolute);
    }
}

// findChildren searches all levels, so controls inside group boxes and tab pages are reached too.
void TfrmRVBase::ApplyXPThemes(bool value)
{
    for (TRVOfficeRadioButton* button : findChildren<TRVOfficeRadioButton*>())
        button->SetUseXPThemes(value);
    for (TRVOfficeRadioGroup* group : findChildren<TRVOfficeRadioGroup*>())
        group->SetUseXPThemes(value);
    for (TRVColorCombo* combo : findChildren<TRVColorCombo*>())
        combo->SetUseXPThemes(value);
    // The grid is an object inside the control, not a child widget, so it is reached through the
    // control. Grids other than colour grids are passed over, and a colour grid turns flat only
    // when the theme library is present as well.
    for (TRVGridControl* control : findChildren<TRVGridControl*>()) {
        if (auto* grid = dynamic_cast<TRVColorGrid*>(&control->Grid()))
            grid->SetFlat(value && RVThemeLibraryPresent());
    }
    for (TRVScroller* viewer : findChildren<TRVScroller*>())
        viewer->SetUseXPThemes(value);
}

void TfrmRVBase::Localize()
{
    // The colour names of ColorPaletteNames always point at the active table, so colour
    // controls show the active language's names without being told.
    for (TRVColorCombo* combo : findChildren<TRVColorCombo*>()) {
        combo->SetAutoCaption(RVText(246));
        combo->SetTransparentCaption(RVText(245));
    }
}

// Gives a button its closing role. The property lets the OK and Cancel lookups find it later, and
// the click closes the nearest dialog around it, however deeply the button is nested.
void TfrmRVBase::SetModalResult(QPushButton* button, int modalResult)
{
    button->setProperty(kModalResult, modalResult);
    QObject::connect(button, &QPushButton::clicked, button, [button, modalResult] {
        for (QWidget* w = button->parentWidget(); w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                // done is virtual, so a click passes through the override below and its handling
                // of the focused field.
                dialog->done(modalResult);
                return;
            }
        }
    });
}

// Creates both buttons and returns them through the references. The returned row has no parent
// until the caller adds it to a layout, and this must happen before FormCreate for Help to be
// placed in the row.
QHBoxLayout* TfrmRVBase::MakeOkCancelRow(QPushButton*& ok, QPushButton*& cancel, OkIsDefault okIsDefault)
{
    ok = Named(new QPushButton(this), "btnOk");
    cancel = Named(new QPushButton(this), "btnCancel");
    SetModalResult(ok, qv::mrOk);
    SetModalResult(cancel, qv::mrCancel);
    ok->setDefault(okIsDefault == OkIsDefault::Yes);
    auto* row = new QHBoxLayout;
    // The leading stretch pushes the buttons to the end of the row. What a caller inserts at index
    // 0 stands before it, at the opposite end.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

int TfrmRVBase::ButtonModalResult(const QPushButton* button)
{
    // A button without the property yields an invalid QVariant, which converts to 0.
    return button->property(kModalResult).toInt();
}

// Returns the first match among all nested buttons, or null. Searching for 0 would match any
// button without a modal result, so the argument should be a real result code.
QPushButton* TfrmRVBase::FindButtonByModalResult(int modalResult)
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (ButtonModalResult(button) == modalResult)
            return button;
    }
    return nullptr;
}

QPushButton* TfrmRVBase::GetOKButton()
{
    return FindButtonByModalResult(qv::mrOk);
}

QPushButton* TfrmRVBase::GetCancelButton()
{
    return FindButtonByModalResult(qv::mrCancel);
}

void TfrmRVBase::AddHelpButton()
{
    QPushButton* ok = GetOKButton();
    QPushButton* cancel = GetCancelButton();
    // Help is placed relative to both buttons, so a dialog lacking either gets none, even when a
    // help file exists.
    if (!ok || !cancel)
        return;
    auto* help = new QPushButton(RVText(215), this);
    help->setObjectName("btnHelp");
    int index = -1;
    // With a stretch at 0, OK at 1 and Cancel at 2, index is 2 and Help goes in at 3. The search
    // covers nested layouts, since the button row usually sits inside the form's main layout.
    if (QBoxLayout* box = BoxLayoutOf(cancel->parentWidget()->layout(), cancel, index)) {
        // In a row or column the order becomes OK, Cancel, Help at the same spacing.
        help->setParent(cancel->parentWidget());
        box->insertWidget(index + 1, help);
    } else {
        // Without a box layout the three buttons shift by one step. With OK at 100 and Cancel at
        // 190, Help takes 190, Cancel takes 100 and OK moves to 2 * 100 - 190 = 10. The same sum
        // for the top edge serves buttons stacked in a column. Both places are read first because
        // the moves overwrite them.
        const QRect okPlace = ok->geometry();
        const QRect cancelPlace = cancel->geometry();
        help->setGeometry(cancelPlace);
        cancel->setGeometry(okPlace);
        ok->setGeometry(2 * okPlace.left() - cancelPlace.left(), 2 * okPlace.top() - cancelPlace.top(), okPlace.width(),
            okPlace.height());
    }
    QWidget::setTabOrder(cancel, help);
    connect(help, &QPushButton::clicked, this, &TfrmRVBase::HelpButtonClick);
}

void TfrmRVBase::HelpButtonClick()
{
    // The platform has no help viewer that takes a context: the help file opens as a whole.
    if (!HelpFile.isEmpty())
        qv::ShellOpen(qv::QStringToUtf8(HelpFile));
}

// Has two routes to the same result: a real modal loop, or, with an answerer installed, a plain
// show whose outcome the answerer decides. Callers compare the value with codes such as mrOk.
int TfrmRVBase::ShowModal()
{
    if (isVisible())
        throw qv::Exception("Cannot make a visible window modal");
    if (!g_answerer) {
        // The window that was active gets the activation back when the dialog closes, as the
        // keyboard's owner: without a window manager that does it, no window would be active
        // and what the dialog's command focused would not have the keyboard.
        QPointer<QWidget> owner = QApplication::activeWindow();
        const int result = exec();
        if (owner && owner != this && owner->isVisible() && !owner->isActiveWindow())
            owner->activateWindow();
        return result;
    }
    // Clears the result of an earlier showing, which would otherwise be returned if the dialog
    // were hidden without a new one.
    setResult(qv::mrNone);
    show();
    int answer = qv::mrNone;
    try {
        // The answerer may close the dialog itself, for example by clicking a button, or leave it
        // open and return a result. An exception from it hides the dialog before travelling on, so
        // that no window stays behind.
        answer = g_answerer->Answer(*this);
    } catch (...) {
        hide();
        throw;
    }
    // Still visible means no button closed it, so the returned answer is applied through done, as
    // a click would. If the dialog is already closed, its own result counts and `answer` is
    // ignored.
    if (isVisible()) {
        if (answer == qv::mrNone) {
            hide();
            throw qv::Exception(std::string("Dialog ") + metaObject()->className() + " left open without an answer");
        }
        done(answer);
    }
    return result();
}

void TfrmRVBase::done(int result)
{
    // Enter on the default button does not leave the focused field: its exit handling runs
    // here, so what the dialog hands back is what the field then shows.
    if (result == qv::mrOk) {
        if (auto* spin = qobject_cast<TRVSpinEdit*>(focusWidget()))
            spin->DoExit();
    }
    QDialog::done(result);
}

// Escape and the window's close button arrive here. QDialog's own version would finish with its
// Rejected code instead of the mrCancel that callers and the Cancel button use.
void TfrmRVBase::reject()
{
    done(qv::mrCancel);
}

// ---- Accessors -------------------------------------------------------------------------------

bool TfrmRVBase::GetRadioButtonChecked(QWidget* control) const
{
    return Cast<QRadioButton>(control)->isChecked();
}

void TfrmRVBase::SetRadioButtonChecked(QWidget* control, bool checked)
{
    auto* button = Cast<QRadioButton>(control);
    if (button->isChecked() == checked)
        return;
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is lifted
    // for the moment and restored afterwards. The group may then have no checked button at all.
    if (!checked && button->autoExclusive()) {
        // An exclusive radio button cannot be unchecked by itself.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    } else {
        button->setChecked(checked);
    }
}

// The grayed state counts as not checked; GetCheckBoxState tells the three apart.
bool TfrmRVBase::GetCheckBoxChecked(QWidget* control) const
{
    return Cast<QCheckBox>(control)->checkState() == Qt::Checked;
}

void TfrmRVBase::SetCheckBoxChecked(QWidget* control, bool checked)
{
    Cast<QCheckBox>(control)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TCheckBoxState TfrmRVBase::GetCheckBoxState(QWidget* control) const
{
    switch (Cast<QCheckBox>(control)->checkState()) {
    case Qt::Checked:
        return cbChecked;
    case Qt::PartiallyChecked:
        return cbGrayed;
    default:
        return cbUnchecked;
    }
}

void TfrmRVBase::SetCheckBoxState(QWidget* control, TCheckBoxState state)
{
    auto* box = Cast<QCheckBox>(control);
    // Tristate is switched on for the grayed state and is not switched off by a later checked or
    // unchecked state.
    if (state == cbGrayed)
        box->setTristate(true);
    box->setCheckState(state == cbChecked ? Qt::Checked : state == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

int TfrmRVBase::GetListItemIndex(QWidget* control) const
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(control))
        return list->currentRow();
    if (auto* group = qobject_cast<TRVRadioGroup*>(control))
        return group->ItemIndex();
    return Cast<TRVOfficeRadioGroup>(control)->ItemIndex();
}

// For combos and lists an index out of range clears the selection: 5 in a list of 3 becomes -1.
// Radio groups receive the index unchanged.
void TfrmRVBase::SetListItemIndex(QWidget* control, int index)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    else if (auto* list = qobject_cast<QListWidget*>(control))
        list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
    else if (auto* group = qobject_cast<TRVRadioGroup*>(control))
        group->SetItemIndex(index);
    else
        Cast<TRVOfficeRadioGroup>(control)->SetItemIndex(index);
}

// Returns a snapshot of texts and object pointers; the objects themselves are not copied. An
// unsupported control already throws while the items are counted.
std::vector<TRVListItem> TfrmRVBase::CopyListItems(QWidget* control) const
{
    std::vector<TRVListItem> items;
    const int count = GetListItemCount(control);
    for (int i = 0; i < count; ++i) {
        TRVListItem item;
        if (auto* combo = qobject_cast<QComboBox*>(control))
            item.Text = combo->itemText(i);
        else if (auto* list = qobject_cast<QListWidget*>(control))
            item.Text = list->item(i)->text();
        else if (auto* group = qobject_cast<TRVRadioGroup*>(control))
            item.Text = group->ItemText(i);
        else
            item.Text = qv::ToQString(Cast<TRVOfficeRadioGroup>(control)->Items().GetItem(i).Caption());
        item.Object = GetListItemObject(control, i);
        items.push_back(item);
    }
    return items;
}

void* TfrmRVBase::GetListItemObject(QWidget* control, int index) const
{
    // Must come before the lookups: QListWidget::item returns null for a bad row, and the button
    // vector has no check of its own.
    CheckListIndex(index, GetListItemCount(control));
    QVariant data;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        data = combo->itemData(index);
    else if (auto* list = qobject_cast<QListWidget*>(control))
        data = list->item(index)->data(Qt::UserRole);
    else if (auto* group = qobject_cast<TRVRadioGroup*>(control))
        return group->ItemObject(index);
    else
        data = Cast<TRVOfficeRadioGroup>(control)->Buttons()[size_t(index)]->property(kListItemObject);
    // Pointers are stored as integers in the QVariant. An item without data converts to 0 and so
    // gives a null pointer. Plain radio groups keep the pointer themselves and have returned
    // above.
    return reinterpret_cast<void*>(data.value<quintptr>());
}

int TfrmRVBase::GetListItemCount(QWidget* control) const
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(control))
        return list->count();
    if (auto* group = qobject_cast<TRVRadioGroup*>(control))
        return group->Count();
    return Cast<TRVOfficeRadioGroup>(control)->Items().Count();
}

void TfrmRVBase::ClearListItems(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->clear();
    else if (auto* list = qobject_cast<QListWidget*>(control))
        list->clear();
    else if (auto* group = qobject_cast<TRVRadioGroup*>(control))
        group->Clear();
    else
        Cast<TRVOfficeRadioGroup>(control)->Items().Clear();
}

// Appends an item and returns its index. The pointer is only stored, so the caller keeps the
// object alive as long as it is going to be read back.
int TfrmRVBase::AddListItem(QWidget* control, const QString& text, void* object)
{
    const QVariant data = QVariant::fromValue(reinterpret_cast<quintptr>(object));
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->addItem(text, data);
        return combo->count() - 1;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        // Passing the list to the constructor already appends the item and gives the list
        // ownership, so no addItem follows.
        auto* item = new QListWidgetItem(text, list);
        item->setData(Qt::UserRole, data);
        return list->count() - 1;
    }
    if (auto* plain = qobject_cast<TRVRadioGroup*>(control))
        return plain->AddItem(text, object);
    auto* group = Cast<TRVOfficeRadioGroup>(control);
    group->Items().Add().SetCaption(qv::FromQString(text));
    const int index = group->Items().Count() - 1;
    // Relies on the group having a button for the new item at the same index. GetListItemObject
    // reads the property back from that button.
    group->Buttons()[size_t(index)]->setProperty(kListItemObject, data);
    return index;
}

int TfrmRVBase::GetActivePageIndex(QWidget* pageControl) const
{
    return Cast<QTabWidget>(pageControl)->currentIndex();
}

QWidget* TfrmRVBase::GetActivePage(QWidget* pageControl) const
{
    return Cast<QTabWidget>(pageControl)->currentWidget();
}

void TfrmRVBase::SetActivePage(QWidget* pageControl, QWidget* sheet)
{
    Cast<QTabWidget>(pageControl)->setCurrentWidget(sheet);
}

// The page is hidden, not removed: the indexes of the other pages stay the same, and
// GetTabSheetVisible can still find this one.
void TfrmRVBase::HideTabSheet(QWidget* sheet)
{
    QTabWidget* tabs = TabWidgetOf(sheet);
    tabs->setTabVisible(tabs->indexOf(sheet), false);
}

bool TfrmRVBase::GetTabSheetVisible(QWidget* sheet) const
{
    QTabWidget* tabs = TabWidgetOf(sheet);
    return tabs->isTabVisible(tabs->indexOf(sheet));
}

void TfrmRVBase::SetFormCaption(const QString& text)
{
    setWindowTitle(text);
}

void TfrmRVBase::SetEditText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setPlainText(text);
    else
        Cast<QLabel>(control)->setText(text);
}

QString TfrmRVBase::GetEditText(QWidget* control) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->toPlainText();
    return Cast<QLabel>(control)->text();
}

// Unlike the text accessors, this one does not accept labels, which throw here.
QFont TfrmRVBase::GetEditFont(QWidget* control) const
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->font();
    return Cast<QLineEdit>(control)->font();
}

int TfrmRVBase::GetEditSelStart(QWidget* control) const
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        return memo->textCursor().selectionStart();
    auto* edit = Cast<QLineEdit>(control);
    // QLineEdit reports -1 as selection start when nothing is selected, so the cursor position
    // stands in. A text cursor without a selection already gives its position.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TfrmRVBase::SetEditSelStart(QWidget* control, int start)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QTextCursor cursor = memo->textCursor();
        // QTextCursor ignores a position outside the document, so the value is clamped: 50 in a
        // text of 20 characters puts the cursor at 20. A negative start goes to 0.
        cursor.setPosition(std::clamp(start, 0, int(memo->toPlainText().size())));
        memo->setTextCursor(cursor);
        return;
    }
    Cast<QLineEdit>(control)->setCursorPosition(start);
}

void TfrmRVBase::SetEditSelLength(QWidget* control, int length)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        QTextCursor cursor = memo->textCursor();
        const int start = cursor.selectionStart();
        // Moving without KeepAnchor drops the old selection and sets the anchor at its start; the
        // next move then stretches from there. With start 4, length 3 and a text of 6, the end is
        // clamped from 7 to 6 and two characters are selected.
        cursor.setPosition(start);
        cursor.setPosition(std::clamp(start + length, 0, int(memo->toPlainText().size())), QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        return;
    }
    auto* edit = Cast<QLineEdit>(control);
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    edit->setSelection(start, length);
}

// Replaces the selected text, or inserts at the cursor when nothing is selected, in both kinds of
// field.
void TfrmRVBase::SetEditSelText(QWidget* control, const QString& text)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->textCursor().insertText(text);
        return;
    }
    Cast<QLineEdit>(control)->insert(text);
}

// ---- Test answers ----------------------------------------------------------------------------

ScopedDialogAnswerer::ScopedDialogAnswerer(TRVDialogAnswerer& answerer)
    : m_previous(g_answerer)
{
    g_answerer = &answerer;
}

// Puts the earlier answerer back, so scopes can be nested as long as they end in reverse order.
// The outermost one restores null and with it the normal modal loop.
ScopedDialogAnswerer::~ScopedDialogAnswerer()
{
    g_answerer = m_previous;
}
