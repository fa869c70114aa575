// The settings of the editor's smart pop-up button: its images, colours, menu, hint, shortcut,
// kind and place, stored with the form through the property registry.
#pragma once

#include "platform/Graphics.h"

#include <cstdint>
#include <string>

class QMenu;
class TCustomImageList;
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

    // The registered class ("TRVSmartPopupProperties") of the published properties.
    static const qv::ClassInfo& Class();

    // The appearance: a change makes a shown button repaint; the hint goes to it.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    TCustomImageList* ImageList() const { return m_imageList; }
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

    // Plain settings.
    QMenu* Menu = nullptr;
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
    TCustomImageList* m_imageList = nullptr;
    qv::TColor m_color = qv::clWindow;
    qv::TColor m_hoverColor = qv::clInfoBk;
    qv::TColor m_lineColor = qv::clHighlight;
    qv::TColor m_hoverLineColor = qv::clInfoText;
    std::string m_hint;
};
