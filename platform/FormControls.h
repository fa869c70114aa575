// Controls and forms of the class library over Qt widgets: position, size, caption or text,
// colour, visibility, enabled state, items, check state, focus, modal showing and the events
// each control raises, behind an interface without Qt types.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/InputState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qv {

// Which widget a control stands on.
enum class ControlKind {
    Control,        // a plain widget (TControl, TWinControl, TCustomControl, TGraphicControl)
    Panel,          // a framed container
    GroupBox,
    Label,
    Edit,
    Memo,
    ComboBox,
    Button,
    CheckBox,
    RadioButton,
    ListBox,
    ScrollBox,
    Form,
};

// Modal results a form's ShowModal returns are the message boxes' ModalResult values (Dialogs.h).

// Close actions of a form's close handler.
constexpr int caNone = 0;
constexpr int caHide = 1;
constexpr int caFree = 2;
constexpr int caMinimize = 3;


// What a control tells its user. Each callback may be empty. They run inside Qt's event
// handling, so they must not throw.
struct ControlEvents {
    std::function<void()> Click, DblClick, Change, DropDown, CloseUp, Enter, Exit, Resize;
    std::function<void()> Show, Hide, Activate, Deactivate, Paint;
    std::function<void(int button, int shift, int x, int y)> MouseDown, MouseUp;
    std::function<void(int shift, int x, int y)> MouseMove;
    std::function<void(std::uint16_t& key, int shift)> KeyDown, KeyUp;
    std::function<void(char& key)> KeyPress;
    std::function<void(int& action)> Close;
    std::function<void(bool& canClose)> CloseQuery;
    std::function<void(int& newWidth, int& newHeight, bool& resize)> CanResize;
};

// One control and its widget. Owns the widget (and with it the widgets of its children, which
// their own FormControl objects give up when the parent goes first). Texts are ANSI.
class FormControl {
public:
    explicit FormControl(ControlKind kind);
    ~FormControl();
    FormControl(const FormControl&) = delete;
    FormControl& operator=(const FormControl&) = delete;

    ControlKind Kind() const { return m_kind; }
    bool IsWinControl() const { return m_kind != ControlKind::Label && m_kind != ControlKind::Control; }
    ControlEvents Events;
    std::string Name;
    // The object that wraps this control for its user; not owned.
    void* Data = nullptr;

    // nullptr takes the control off its parent. A control whose Visible is set shows once it
    // has a parent.
    void SetParent(FormControl* parent);
    FormControl* Parent() const { return m_parent; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
    void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
    void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
    void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
    // Asks CanResize first when the size changes; negative sizes are taken as 0.
    void SetBounds(int left, int top, int width, int height);

    // The control's own visibility flag (a control without parent is not on screen whatever
    // it says). Forms start hidden, other controls visible.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // True when the widget is really on screen.
    bool Showing() const;
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // The caption of a form, button, label, check box, radio button, group box or panel; the
    // text of an edit, memo or combo box.
    std::string Caption() const;
    void SetCaption(const std::string& text);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);
    std::string Hint() const;
    void SetHint(const std::string& text);

    // Check boxes and radio buttons.
    bool Checked() const;
    void SetChecked(bool checked);

    // List and combo boxes. Index operations need the control's window: without a parent they
    // raise "Control '%s' has no parent window".
    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    // -1 for none; writing an index outside the items selects none.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool DroppedDown() const;
    void SetDroppedDown(bool dropped);
    bool MultiSelect() const;
    void SetMultiSelect(bool multi);
    int SelCount() const;
    // Raises "List index out of bounds (%d)" for an index outside the items.
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);

    // Raises "Cannot focus a disabled or invisible window" when the control cannot take it.
    void SetFocus();
    bool Focused() const;
    // What a user's click does: toggles a check box, selects a radio button, and for a button
    // with a modal result sets it on its form; then the Click event.
    void Click();
    // A button's modal result, given to its form when clicked.
    int ButtonModalResult = mrNone;

    // ---- Forms ----
    // Raises "Cannot make a visible window modal" for a form that is showing. Runs the form's
    // own message loop until its modal result is not 0 or it is closed (mrCancel); returns at
    // once when the Show handler already set the result or closed the form.
    int ShowModal();
    bool Modal() const { return m_modal; }
    int ModalResult() const { return m_modalResult; }
    // Stores the value; a modal form closes once it is not 0.
    void SetModalResult(int result);
    // Asks CloseQuery and Close; hides the form unless the action is caNone (a modal form
    // gets mrCancel when its result is still 0).
    void Close();
    // The form's drawing surface, shown in its client area and kept at its size.
    Canvas& FormCanvas();

    // Schedules a repaint of the widget.
    void Repaint();
    // Runs `call` from the event loop once the current event is handled; dropped when the
    // control is destroyed first (a form's close action caFree frees it this way).
    void PostRelease(std::function<void()> call);
    QWidget* Widget() const { return m_widget; }

private:
    void CheckHasWindow() const;
    void SizeBacking();

    ControlKind m_kind;
    QWidget* m_widget = nullptr;
    FormControl* m_parent = nullptr;
    std::vector<FormControl*> m_children;
    bool m_visible;
    bool m_modal = false;
    int m_modalResult = mrNone;
    TColor m_color;
    TFont m_font;
    std::unique_ptr<Bitmap> m_backing;
    struct Filter;
    Filter* m_filter; // a QObject, deleted later than the control
    // Cleared when the control is destroyed: a handler may free the control whose event it
    // serves, and the code that called the handler must not touch it afterwards.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The application object: its windows, message processing and program file.
void ApplicationMinimize();
void ApplicationRestore();
// The full path of the program file (ANSI).
std::string ApplicationExeName();

}
