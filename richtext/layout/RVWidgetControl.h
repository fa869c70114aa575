// Controls embedded in a document as live Qt widgets: a control item's control over one of the
// form controls (edit, memo, combo box, button, check box, radio button, list box, panel, group
// box, label). The widget lives in the viewer's viewport; its body is a component stream.
#pragma once

#include "platform/FormControls.h"
#include "richtext/core/RVItem.h"

#include <memory>
#include <string>

class TRVWidgetControl : public TRVControl {
public:
    explicit TRVWidgetControl(qv::ControlKind kind);
    ~TRVWidgetControl() override;

    qv::FormControl& Control() { return *m_control; }
    QWidget* Widget() const { return m_control->Widget(); }

    std::string ClassName() const override;
    int Left() const override { return m_control->Left(); }
    int Top() const override { return m_control->Top(); }
    int Width() const override { return m_control->Width(); }
    int Height() const override { return m_control->Height(); }
    void SetLeft(int value) override { m_control->SetLeft(value); }
    // A top outside the window system's range is kept in the tag; the widget goes to the clamp.
    void SetTop(int value) override;
    void SetWidth(int value) override { m_control->SetWidth(value); }
    void SetHeight(int value) override { m_control->SetHeight(value); }
    bool Visible() const override { return m_control->Visible(); }
    void SetVisible(bool value) override;
    // The parent is the control that shows the document (a QWidget); a scrolling control takes
    // the widget into its viewport. nullptr takes it off.
    void* Parent() const override { return m_parent; }
    void SetParent(void* parent) override;
    bool TabStop() const override;
    bool CanFocus() const override;
    bool Focused() const override { return m_control->Focused(); }
    void SetFocus() override;
    // "TPF0", class and name, then Left, Top, Width, Height, Visible, Enabled, Caption (and
    // Checked, Items, ItemIndex where the kind has them); nested components are refused.
    std::string SaveToBytes() const override;
    // Bad, truncated or foreign data raises qv::Exception and changes nothing.
    void LoadFromBytes(std::string_view bytes) override;
    // The widget's look grabbed into a bitmap drawn at (x, y).
    void PaintTo(qv::Canvas& canvas, int x, int y) const override;

private:
    struct TabFilter;
    qv::ControlKind m_kind;
    std::unique_ptr<qv::FormControl> m_control;
    void* m_parent = nullptr;
    TabFilter* m_tabFilter = nullptr; // a QObject child of the widget
};

// Registers the form control classes ("TEdit", "TButton", ...) so that control records of RVF
// files make live widgets. Idempotent.
void RegisterRVWidgetControls();
