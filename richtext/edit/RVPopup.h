// The editor's smart pop-up button and its settings: images, colours, menu, hint, shortcut, kind
// and place, stored with the form through the property registry.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/RVClasses.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

class TCustomImageList;
class TCustomRVFormattedData;
class TCustomRVItemInfo;
class TCustomZozaRiza;
namespace qv {
class ClassInfo;
}

enum TRVSmartPopupType : std::uint8_t { rvsptDropDown, rvsptShowDialog, rvsptSimple };
enum TRVSmartPopupPosition : std::uint8_t { rvsppTopLeft, rvsppTopRight, rvsppBottomRight, rvsppBottomLeft };

// What the settings tell the button that shows them.
class TRVSmartPopupButtonView {
public:
    virtual ~TRVSmartPopupButtonView() = default;
    virtual void Invalidate() = 0;
    virtual void SetHint(const std::string& hint) = 0;
};

// The smart pop-up button's settings. Refers to the image list, the menu and the shown button;
// owns none of them.
class TRVSmartPopupProperties {
public:
    TRVSmartPopupProperties();
    // Assign copies the settings; a copy would repaint the button of the original.
    TRVSmartPopupProperties(const TRVSmartPopupProperties&) = delete;
    TRVSmartPopupProperties& operator=(const TRVSmartPopupProperties&) = delete;

    // The registered class ("TRVSmartPopupProperties") of the published properties.
    static const qv::ClassInfo& Class();

    // The appearance: a change makes a shown button repaint; the hint goes to it. The image
    // list is forgotten (and the button repaints without it) when the list is destroyed.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    TCustomImageList* ImageList() const { return m_imageList.Get(); }
    void SetImageList(TCustomImageList* value);
    qv::TColor Color() const { return m_color; }
    void SetColor(qv::TColor value);
    qv::TColor HoverColor() const { return m_hoverColor; }
    void SetHoverColor(qv::TColor value);
    qv::TColor LineColor() const { return m_lineColor; }
    void SetLineColor(qv::TColor value);
    qv::TColor HoverLineColor() const { return m_hoverLineColor; }
    void SetHoverLineColor(qv::TColor value);
    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& value);

    // Plain settings. The menu is forgotten when it is destroyed.
    QPointer<QMenu> Menu;
    // Ctrl+Shift+Down.
    std::uint16_t ShortCut = 0x6028;
    TRVSmartPopupType ButtonType = rvsptDropDown;
    TRVSmartPopupPosition Position = rvsppBottomRight;

    // The button shown now; nullptr when none (the editor sets it).
    TRVSmartPopupButtonView* Button = nullptr;

    // Every setting of another object (not its button).
    void Assign(const TRVSmartPopupProperties& source);

private:
    void Repaint();

    int m_imageIndex = 0;
    TRVImageListRef m_imageList{[this] { Repaint(); }};
    qv::TColor m_color = qv::clWindow;
    qv::TColor m_hoverColor = qv::clInfoBk;
    qv::TColor m_lineColor = qv::clHighlight;
    qv::TColor m_hoverLineColor = qv::clInfoText;
    std::string m_hint;
};

// The shortcut of a key with a shift state: the key code with 0x2000 for Shift, 0x4000 for Ctrl
// and 0x8000 for Alt.
std::uint16_t RVShortCutOf(std::uint16_t key, int shift);

// The smart pop-up button: a small button beside an item of the editor's document that opens its
// menu (drop-down kind) or raises the root control's OnSmartPopupClick (dialog and simple kinds).
// A child of the root control's viewport, which it scrolls with; the root document deletes it.
// Refers to the control, its settings and the item; owns none of them.
class TRVSmartPopupButton : public QWidget, public TRVSmartPopupButtonView {
    Q_OBJECT
public:
    TRVSmartPopupButton(TCustomZozaRiza& control, TRVSmartPopupProperties& properties);
    ~TRVSmartPopupButton() override;

    // The item the button stands beside: its document, index and object.
    TCustomRVFormattedData* RVData = nullptr;
    int ItemNo = -1;
    TCustomRVItemInfo* Item = nullptr;

    // The mouse is over the button: it shows the hover colours.
    bool Hovered() const { return m_hovered; }
    // The menu under the button (drop-down kind), or OnSmartPopupClick.
    void Click();
    void Invalidate() override { update(); }
    void SetHint(const std::string& hint) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TCustomZozaRiza* m_control;
    TRVSmartPopupProperties* m_properties;
    bool m_hovered = false;
};
