// List styles: marker fonts, levels with their HTML tags and CSS indents, list identifiers.
#include "richtext/core/RVStyle.h"

#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVUni.h"

#include <cstdio>

// Keeps list styles as styles that own level collections, with each level pointing back at its
// collection. Through those links a level climbs from its collection to the style and on to the
// document data, which resolves image list tags. Copying a level leaves its link out, so the
// collection that takes the copy sets it again. Equality tests let an existing style be reused in
// place of a new one, while similarity scores measure how close two differing styles are. A level
// owns its font and picture and copies them, but shares image lists by pointer.
TRVMarkerFont::TRVMarkerFont()
{
    Name = "Arial";
    SetSize(8);
}

// Font names are compared without regard to case, so "arial" matches "Arial"; the other attributes
// must match exactly.
bool MarkerFontsEqual(const qv::TFont& a, const qv::TFont& b)
{
    return a.Height == b.Height && a.Style == b.Style && a.Color == b.Color && a.Charset == b.Charset
        && AnsiSameText(a.Name, b.Name);
}

// The values tested here must stay in step with the TRVMarkerFont constructor. Equality and
// similarity treat a level without a font object like one whose font passes this test.
bool IsDefaultMarkerFont(const qv::TFont& font)
{
    return font.GetSize() == 8 && font.Color == qv::clWindowText && font.Charset == qv::DEFAULT_CHARSET
        && font.Style == 0 && AnsiSameText(font.Name, "Arial");
}

// ---------------------------------------------------------------------------------------------

TRVListLevel::TRVListLevel() = default;

TRVListLevel::TRVListLevel(const TRVListLevel& other) { Assign(other); }

TRVListLevel::~TRVListLevel() = default;

// Stores a private clone, so the caller keeps ownership of its graphic. A null or empty graphic
// removes the picture, which means a stored picture was not empty when it was set.
void TRVListLevel::SetPicture(const TRVGraphic* picture)
{
    // Setting the level's own picture again changes nothing and avoids a needless clone.
    if (picture && picture == m_picture.get())
        return;
    if (!picture || picture->Empty()) {
        m_picture.reset();
        return;
    }
    m_picture = picture->Clone();
    if (auto* bitmap = dynamic_cast<TRVBitmapGraphic*>(m_picture.get()))
        bitmap->Picture.Transparent = true;
}

// Climbs from the level's collection to the owning list style and then to the style collection
// that knows the document data. Returns null as soon as a link is absent, as for a level that
// belongs to no collection.
TCustomRVData* TRVListLevel::GetRVData() const
{
    if (!m_collection || !m_collection->Owner())
        return nullptr;
    const auto* infos = dynamic_cast<const TRVListInfos*>(m_collection->Owner()->Collection());
    return infos ? infos->RVData : nullptr;
}

// The tag stands in for the image list pointer. It is given only when document data can be
// reached, because ReadILTag needs that data to turn a tag back into an image list.
std::optional<int> TRVListLevel::ILTag() const
{
    if (!ImageList || !GetRVData())
        return std::nullopt;
    return ImageList->Tag;
}

void TRVListLevel::ReadILTag(int tag)
{
    TCustomRVData* rvData = GetRVData();
    ImageList = rvData ? rvData->RVFImageListNeeded(tag) : nullptr;
}

// Copies the content but not m_collection, so the target stays in the collection it belongs to.
// The copy constructor relies on this too.
void TRVListLevel::Assign(const TRVListLevel& source)
{
    if (&source == this)
        return;
    ListType = source.ListType;
    ImageList = source.ImageList;
    ImageIndex = source.ImageIndex;
    FormatString = source.FormatString;
    FormatStringW = source.FormatStringW;
    LeftIndent = source.LeftIndent;
    FirstIndent = source.FirstIndent;
    MarkerIndent = source.MarkerIndent;
    MarkerAlignment = source.MarkerAlignment;
    Options = source.Options;
    StartFrom = source.StartFrom;
    // Passing the raw pointers lets a missing font or picture in the source clear the one held
    // here.
    SetFont(source.m_font.get());
    SetPicture(source.m_picture.get());
}

// Creates the font on first use, so merely calling this gives the level a font object. Comparisons
// are unaffected, since a new font has the default marker attributes.
TRVMarkerFont& TRVListLevel::Font()
{
    if (!m_font)
        m_font = std::make_unique<TRVMarkerFont>();
    return *m_font;
}

// Null drops the font object. Otherwise the attributes are copied into the level's own font, which
// Font() creates if needed.
void TRVListLevel::SetFont(const qv::TFont* font)
{
    if (!font) {
        m_font.reset();
        return;
    }
    if (font == m_font.get())
        return;
    static_cast<qv::TFont&>(Font()) = *font;
}

// The range test relies on the text numbering types lying next to each other in the enumeration,
// from rvlstDecimal to rvlstUpperRoman.
bool TRVListLevel::UsesFont() const
{
    return ListType == rvlstBullet || (ListType >= rvlstDecimal && ListType <= rvlstUpperRoman)
        || ListType == rvlstUnicodeBullet;
}

// Reaches one type further than HasTextNumbering: the image list counter counts items but shows
// images, not text.
bool TRVListLevel::HasNumbering() const { return ListType >= rvlstDecimal && ListType <= rvlstImageListCounter; }

bool TRVListLevel::HasTextNumbering() const { return ListType >= rvlstDecimal && ListType <= rvlstUpperRoman; }

std::string TRVListLevel::GetDisplayName() const
{
    // Indexed directly by ListType, so the order must follow the enumeration. A decimal level with
    // left indent 24, marker indent 0 and first indent 5 gives "1,2,3 24/0/5".
    static const char* const names[] = {"bullet", "pic", "image-list", "1,2,3", "a,b,c", "A,B,C", "i,ii,iii",
        "I,II,III", "image-list counter", "unicode bullet"};
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %d/%d/%d", names[ListType], LeftIndent, MarkerIndent, FirstIndent);
    return buffer;
}

// Packs the picture as one byte of class name length, the name, four bytes of data size with the
// lowest byte first, then the data. Yields nothing when there is no picture, when saving throws or
// when a length does not fit its field.
std::optional<std::string> TRVListLevel::PictureData() const
{
    if (!m_picture)
        return std::nullopt;
    const std::string className = m_picture->ClassName();
    std::string bytes;
    try {
        bytes = m_picture->SaveToBytes();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (className.size() > 255 || bytes.size() > 0x7FFFFFFFu)
        return std::nullopt;
    std::string data(1, static_cast<char>(className.size()));
    data += className;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // A size of 300 is 0x12C and is written as the bytes 2C 01 00 00, whatever the byte order of
    // the machine.
    for (int shift = 0; shift < 32; shift += 8)
        data += static_cast<char>((size >> shift) & 0xFF);
    return data + bytes;
}

// Reverses PictureData. The old picture is dropped first, so every failure leaves the level
// without one.
bool TRVListLevel::ReadPictureData(std::string_view data)
{
    m_picture.reset();
    if (data.empty())
        return false;
    // The cast keeps lengths above 127 from turning negative where char is signed.
    const size_t nameLength = static_cast<unsigned char>(data[0]);
    // The name and the size field must both fit before either is read.
    if (data.size() < 1 + nameLength + 4)
        return false;
    std::unique_ptr<TRVGraphic> graphic = RVCreateGraphic(data.substr(1, nameLength));
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(static_cast<unsigned char>(data[1 + nameLength + i])) << (8 * i);
    const std::string_view bytes = data.substr(1 + nameLength + 4);
    // The data must fill the rest exactly; both truncated input and trailing bytes are refused.
    if (!graphic || bytes.size() != size)
        return false;
    try {
        graphic->LoadFromBytes(bytes);
    } catch (const std::exception&) {
        return false;
    }
    // Going through SetPicture applies the bitmap transparency and rejects an empty graphic, so
    // the result has to be checked afterwards.
    SetPicture(graphic.get());
    return HasPicture();
}

namespace {

// Equal when both have none, or both have pictures of one class and size writing the same bytes.
bool PicturesEqual(const TRVGraphic* a, const TRVGraphic* b)
{
    if (!a || !b)
        return !a && !b;
    if (std::string_view(a->ClassName()) != b->ClassName() || a->Width() != b->Width()
        || a->Height() != b->Height())
        return false;
    // Saving is the costly step, so it comes after the class and size checks. A picture that fails
    // to save counts as different.
    try {
        return a->SaveToBytes() == b->SaveToBytes();
    } catch (const std::exception&) {
        return false;
    }
}

// A missing font counts as the default one, so null and an untouched TRVMarkerFont are alike.
bool FontsAlike(const TRVMarkerFont* a, const TRVMarkerFont* b)
{
    const bool aDefault = !a || IsDefaultMarkerFont(*a);
    const bool bDefault = !b || IsDefaultMarkerFont(*b);
    if (aDefault && bDefault)
        return true;
    return a && b && MarkerFontsEqual(*a, *b);
}

}

bool TRVListLevel::IsEqualTo(const TRVListLevel& v) const
{
    // The start value matters only for numbered levels; two bullets with different StartFrom
    // values are still equal.
    if (ListType != v.ListType || (HasNumbering() && StartFrom != v.StartFrom) || ImageList != v.ImageList
        || ImageIndex != v.ImageIndex || FormatString != v.FormatString || FormatStringW != v.FormatStringW
        || LeftIndent != v.LeftIndent || FirstIndent != v.FirstIndent || MarkerIndent != v.MarkerIndent
        || MarkerAlignment != v.MarkerAlignment)
        return false;
    // Fonts are compared only if at least one side differs from the default. A special font never
    // equals a missing one.
    const bool ownSpecial = m_font && !IsDefaultMarkerFont(*m_font);
    const bool otherSpecial = v.m_font && !IsDefaultMarkerFont(*v.m_font);
    if ((ownSpecial || otherSpecial) && !(m_font && v.m_font && MarkerFontsEqual(*m_font, *v.m_font)))
        return false;
    return Options == v.Options && PicturesEqual(m_picture.get(), v.m_picture.get());
}

// Scores closeness, with the list type outweighing everything else together: 5000 against at most
// 1300 for the rest, so a full match gives 6300. Unlike IsEqualTo, StartFrom counts here even for
// levels without numbering.
int TRVListLevel::SimilarityValue(const TRVListLevel& v) const
{
    int result = ListType == v.ListType ? 5000 : 0;
    result += (StartFrom == v.StartFrom) * 100 + (ImageList == v.ImageList) * 100 + (ImageIndex == v.ImageIndex) * 100
        + (FormatString == v.FormatString) * 100 + (FormatStringW == v.FormatStringW) * 100
        + (LeftIndent == v.LeftIndent) * 100 + (MarkerIndent == v.MarkerIndent) * 100
        + (MarkerAlignment == v.MarkerAlignment) * 100 + (Options == v.Options) * 100;
    if (FirstIndent == v.FirstIndent)
        result += 200;
    if (FontsAlike(m_font.get(), v.m_font.get()))
        result += 100;
    if (PicturesEqual(m_picture.get(), v.m_picture.get()))
        result += 100;
    return result;
}

// Negative text-indent pulls the marker left of the text. With left indent 24 and marker indent 0
// it is -24px, with 24px of padding and no margin. With left indent 10 and marker indent 30 it is
// 20px after a 10px margin.
std::string TRVListLevel::GetIndentCSS() const
{
    char buffer[128];
    if (MarkerIndent >= LeftIndent)
        std::snprintf(buffer, sizeof buffer, "text-indent: %dpx; margin-left: %dpx;", MarkerIndent - LeftIndent,
            LeftIndent);
    else
        std::snprintf(buffer, sizeof buffer, "text-indent: %dpx; padding-left: %dpx; margin-left: %dpx;",
            MarkerIndent - LeftIndent, LeftIndent - MarkerIndent, MarkerIndent);
    return buffer;
}

// Nested HTML lists add up their margins, so only the step from the previous level is written: a
// left indent of 48 inside a level at 24 gives margin-left 24px.
void TRVListLevel::HTMLOpenTag(TStream& stream, bool useCSS, int previousLeftIndent) const
{
    std::string attribute;
    if (useCSS) {
        char buffer[160];
        if (LeftIndent > MarkerIndent)
            std::snprintf(buffer, sizeof buffer,
                "text-indent: %dpx; margin-left: %dpx; list-style-position: outside;", FirstIndent,
                LeftIndent - previousLeftIndent);
        else
            std::snprintf(buffer, sizeof buffer,
                "text-indent: %dpx; margin-left: %dpx; list-style-position: inside;", MarkerIndent - LeftIndent,
                LeftIndent - previousLeftIndent);
        attribute = std::string(" style=\"") + buffer + "\"";
    }
    if (HasNumbering()) {
        std::string type;
        switch (ListType) {
        case rvlstLowerAlpha: type = " type=\"a\""; break;
        case rvlstUpperAlpha: type = " type=\"A\""; break;
        case rvlstLowerRoman: type = " type=\"i\""; break;
        case rvlstUpperRoman: type = " type=\"I\""; break;
        // Decimal and image list counter levels get no type attribute, which leaves the browser's
        // default decimal numbers.
        default: break;
        }
        stream.WriteString("<ol" + type + attribute + ">");
    } else {
        stream.WriteString("<ul" + attribute + ">");
    }
}

// Uses the same test as HTMLOpenTag, so the closing tag matches as long as ListType has not
// changed in between.
void TRVListLevel::HTMLCloseTag(TStream& stream) const { stream.WriteString(HasNumbering() ? "</ol>" : "</ul>"); }

TRVListLevel& TRVListLevelCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return *m_items[index];
}

// Levels are held by pointer, so references to them survive later additions.
TRVListLevel& TRVListLevelCollection::Add()
{
    m_items.push_back(std::make_unique<TRVListLevel>());
    m_items.back()->m_collection = this;
    return *m_items.back();
}

void TRVListLevelCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    m_items.erase(m_items.begin() + index);
}

// Replaces all levels, which makes references to the old ones invalid.
void TRVListLevelCollection::Assign(const TRVListLevelCollection& source)
{
    if (&source == this)
        return;
    m_items.clear();
    for (const auto& level : source.m_items) {
        m_items.push_back(std::make_unique<TRVListLevel>(*level));
        // The copy constructor leaves the back pointer out; without this line GetRVData would find
        // nothing for the copy.
        m_items.back()->m_collection = this;
    }
}

bool TRVListLevelCollection::IsEqualTo(const TRVListLevelCollection& v) const
{
    if (Count() != v.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!m_items[i]->IsEqualTo(*v.m_items[i]))
            return false;
    return true;
}

void TRVListLevelCollection::HTMLOpenTag(int index, TStream& stream, bool useCSS) const
{
    // The first level has no predecessor and measures its margin from 0.
    Items(index).HTMLOpenTag(stream, useCSS, index > 0 ? Items(index - 1).LeftIndent : 0);
}

// ---------------------------------------------------------------------------------------------

TRVListInfo::TRVListInfo()
{
    m_styleName = "List Style";
    // Completes the chain that TRVListLevel::GetRVData climbs.
    Levels.SetOwner(this);
}

void TRVListInfo::Assign(const TCustomRVInfo& source)
{
    const auto* list = dynamic_cast<const TRVListInfo*>(&source);
    // AssignError must not return here, as the next statement dereferences the null pointer.
    if (!list)
        AssignError(source);
    Levels.Assign(list->Levels);
    OneLevelPreview = list->OneLevelPreview;
    // Normally the target keeps its own identifier, so two styles do not end up sharing one. The
    // collection must allow the copy explicitly.
    if (const auto* infos = dynamic_cast<const TRVListInfos*>(Collection()); infos && infos->AllowAssignListID)
        m_lstID = list->m_lstID;
    AssignBase(source);
}

// Zero means that no identifier has been chosen yet. One is drawn on first request and then kept,
// even though the method is const; the loop repeats if the draw itself gives zero.
std::int32_t TRVListInfo::EnsuredLstID() const
{
    while (m_lstID == 0)
        m_lstID = RVRandom(0x7FFFFFFF);
    return m_lstID;
}

std::int32_t TRVListInfo::GetLstID() { return EnsuredLstID(); }

bool TRVListInfo::IsEqualTo(const TCustomRVInfo& value, bool, bool ignoreID) const
{
    const auto* v = dynamic_cast<const TRVListInfo*>(&value);
    if (!v || OneLevelPreview != v->OneLevelPreview || Levels.Count() != v->Levels.Count())
        return false;
    // This comparison gives both styles an identifier if they lack one, so it can change state.
    // With ignoreID set neither is touched.
    if (!ignoreID && EnsuredLstID() != v->EnsuredLstID())
        return false;
    return Levels.IsEqualTo(v->Levels) && (!RVCompareStyleNames || StyleName() == v->StyleName());
}

bool TRVListInfo::IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList&) const
{
    return IsEqualTo(value, true, false);
}

int TRVListInfo::SimilarityValue(const TCustomRVInfo& value) const
{
    const auto* v = dynamic_cast<const TRVListInfo*>(&value);
    if (!v)
        return 0;
    int result = 0;
    if (EnsuredLstID() == v->EnsuredLstID())
        result += 50;
    if (OneLevelPreview == v->OneLevelPreview)
        result += 100;
    const int common = std::min(Levels.Count(), v->Levels.Count());
    for (int i = 0; i < common; ++i)
        result += Levels[i].SimilarityValue(v->Levels[i]);
    // Each level without a counterpart costs 100: three levels against five share three and lose
    // 200.
    result -= 100 * (Levels.Count() - common + v->Levels.Count() - common);
    return result;
}

bool TRVListInfo::HasNumbering() const
{
    for (int i = 0; i < Levels.Count(); ++i)
        if (Levels[i].HasNumbering())
            return true;
    return false;
}

// Gives true for a list without levels.
bool TRVListInfo::AllNumbered() const
{
    for (int i = 0; i < Levels.Count(); ++i)
        if (!Levels[i].HasNumbering())
            return false;
    return true;
}

bool TRVListInfo::HasTextNumbering() const
{
    for (int i = 0; i < Levels.Count(); ++i)
        if (Levels[i].HasTextNumbering())
            return true;
    return false;
}

TRVListInfos::TRVListInfos(ItemFactory factory, TRVStyle* owner)
    : TCustomRVInfos(std::move(factory), owner)
{
}

// The cast relies on the factory creating TRVListInfo objects.
TRVListInfo& TRVListInfos::Items(int index) const { return static_cast<TRVListInfo&>(Entry(index)); }

TRVListInfo& TRVListInfos::Add() { return static_cast<TRVListInfo&>(AddEntry()); }

// Identifiers are ignored in the search, so a style with the same content is reused whatever its
// identifier. Returns the first match, the index of the added copy, or -1.
int TRVListInfos::FindSuchStyle(const TRVListInfo& style, bool addIfNotFound)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i).IsEqualTo(style, false, true))
            return i;
    if (!addIfNotFound)
        return -1;
    TRVListInfo& added = Add();
    added.Assign(style);
    if (RVResetStandardFlag)
        added.SetStandard(false);
    return Count() - 1;
}

// Only the levels decide the match; an existing style is returned even if its name or preview
// setting differs from what a new one would get.
int TRVListInfos::FindStyleWithLevels(const TRVListLevelCollection& levels, const std::string& styleName,
    bool addIfNotFound)
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Levels.IsEqualTo(levels))
            return i;
    if (!addIfNotFound)
        return -1;
    TRVListInfo& added = Add();
    added.SetStandard(false);
    added.SetStyleName(styleName);
    added.OneLevelPreview = true;
    added.Levels.Assign(levels);
    return Count() - 1;
}

// Clears each reference to the image list, so that no level keeps pointing at it.
void TRVListInfos::RemoveImageList(const TCustomImageList* imageList)
{
    for (int i = 0; i < Count(); ++i)
        for (int j = 0; j < Items(i).Levels.Count(); ++j)
            if (Items(i).Levels[j].ImageList == imageList)
                Items(i).Levels[j].ImageList = nullptr;
}

// The single character 183 yields no code; other strings are returned in hexadecimal form.
std::optional<std::string> TRVListLevel::FormatStringCode() const
{
    if (FormatString == std::string(1, char(183)))
        return std::nullopt;
    return RVFStringToHex(FormatString);
}

void TRVListLevel::ReadFormatStringCode(std::string_view hex) { FormatString = RVFHexToString(hex); }

std::optional<std::string> TRVListLevel::FormatStringWCode() const
{
    if (FormatStringW.empty())
        return std::nullopt;
    return RVFWideToHex(FormatStringW);
}

void TRVListLevel::ReadFormatStringWCode(std::string_view hex) { FormatStringW = RVFHexToWide(hex); }
