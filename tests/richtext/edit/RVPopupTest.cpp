// The smart pop-up button's settings: defaults, a shown button repainted and given the hint,
// copying, what is stored with a form, and the editor's property made on first use.
#include "RVEditTestSupport.h"

#include "platform/ComponentStream.h"
#include "platform/Reflection.h"
#include "richtext/edit/RVPopup.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the shown button: it counts repaint requests and keeps the last hint, so a test
// can see what the property setters pass on to it.
class FakeButton : public TRVSmartPopupButtonView {
public:
    int Repaints = 0;
    std::string Hint;
    void Invalidate() override { ++Repaints; }
    void SetHint(const std::string& hint) override { Hint = hint; }
};

// The published properties a form stores, by name.
std::string Stored(TRVSmartPopupProperties& properties)
{
    std::string out;
    const qv::ClassInfo& c = TRVSmartPopupProperties::Class();
    // Names come out in the order of the class's published list, separated by single spaces; an
    // empty result means that no property would be stored.
    for (const qv::PropertyInfo* p : c.PublishedProperties())
        if (p->IsStored(&properties))
            out += (out.empty() ? "" : " ") + p->Name;
    return out;
}

} // namespace

TEST(RVPopup, DefaultsAndTheShownButton)
{
    TRVSmartPopupProperties p;
    EXPECT_EQ(p.ImageIndex(), 0);
    EXPECT_EQ(p.Color(), qv::clWindow);
    EXPECT_EQ(p.HoverColor(), qv::clInfoBk);
    EXPECT_EQ(p.LineColor(), qv::clHighlight);
    EXPECT_EQ(p.HoverLineColor(), qv::clInfoText);
    EXPECT_EQ(p.ShortCut, 0x6028);
    EXPECT_EQ(p.ButtonType, rvsptDropDown);
    EXPECT_EQ(p.Position, rvsppBottomRight);
    // Without a button nothing else happens.
    p.SetColor(qv::clRed);
    EXPECT_EQ(p.Color(), qv::clRed);

    FakeButton button;
    p.Button = &button;
    // Color is red by now and the other four values are still the defaults checked above, so each
    // of the five setters makes a real change and adds one repaint.
    p.SetColor(qv::clBlue);
    p.SetHoverColor(qv::clBlue);
    p.SetLineColor(qv::clBlue);
    p.SetHoverLineColor(qv::clBlue);
    p.SetImageIndex(3);
    EXPECT_EQ(button.Repaints, 5);
    p.SetHint("Možnosti");
    EXPECT_EQ(button.Hint, "Možnosti");
}

TEST(RVPopup, CopiesAndStoresOnlyAHintThatIsNotEmpty)
{
    TRVSmartPopupProperties source;
    source.SetColor(qv::clRed);
    source.ShortCut = 0x4041;
    source.ButtonType = rvsptSimple;
    source.Position = rvsppTopLeft;
    source.SetHint("tip");
    FakeButton button;
    // The source has a button so that the null check on the copy shows Assign takes the settings
    // but not the link to the button.
    source.Button = &button;
    TRVSmartPopupProperties copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Color(), qv::clRed);
    EXPECT_EQ(copy.ShortCut, 0x4041);
    EXPECT_EQ(copy.ButtonType, rvsptSimple);
    EXPECT_EQ(copy.Position, rvsppTopLeft);
    EXPECT_EQ(copy.Hint(), "tip");
    EXPECT_EQ(copy.Button, nullptr);

    TRVSmartPopupProperties plain;
    EXPECT_EQ(Stored(plain), "");
    plain.SetHint("x");
    // The default is rvsppBottomRight, so this value differs from it and Position joins Hint in
    // the stored names.
    plain.Position = rvsppTopRight;
    EXPECT_EQ(Stored(plain), "Hint Position");
    // Written and read back through a component stream.
    std::string bytes;
    qv::ComponentWriter writer(bytes);
    writer.WriteProperties(qv::ObjectRef{&copy, &TRVSmartPopupProperties::Class()});
    writer.WriteListEnd();
    // Starts from the defaults (clWindow, no hint, rvsptDropDown, 0x6028), so the values expected
    // below can only have come from the stream.
    TRVSmartPopupProperties read;
    qv::ComponentReader reader(bytes);
    reader.ReadProperties(qv::ObjectRef{&read, &TRVSmartPopupProperties::Class()});
    EXPECT_EQ(read.Color(), qv::clRed);
    EXPECT_EQ(read.Hint(), "tip");
    EXPECT_EQ(read.ButtonType, rvsptSimple);
    EXPECT_EQ(read.ShortCut, 0x4041);
}

TEST(RVPopup, TheEditorMakesItsSettingsOnFirstUse)
{
    EditorFixture f;
    // Asked before SmartPopupProperties(), because that call itself creates the settings.
    EXPECT_FALSE(f.editor.HasSmartPopupProperties());
    f.editor.SmartPopupProperties().SetHint("a");
    EXPECT_TRUE(f.editor.HasSmartPopupProperties());
    TRVSmartPopupProperties other;
    other.SetHint("b");
    f.editor.SetSmartPopupProperties(&other);
    EXPECT_EQ(f.editor.SmartPopupProperties().Hint(), "b");
    // The editor holds its own object with the values copied in, so the local one stays the
    // caller's.
    EXPECT_NE(&f.editor.SmartPopupProperties(), &other);
    // Null drops the editor's settings; reading them through SmartPopupProperties() before the
    // next check would create them again.
    f.editor.SetSmartPopupProperties(nullptr);
    EXPECT_FALSE(f.editor.HasSmartPopupProperties());
}
