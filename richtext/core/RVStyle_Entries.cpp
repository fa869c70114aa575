// Style entries and their collections: copying, comparison hooks and the merge of collections.
#include "richtext/core/RVStyle.h"

#include <algorithm>
#include <random>

bool RVCompareStyleNames = false;
// While this is true, MergeWith clears m_standard on the entries it appends; entries it only
// matched keep theirs.
bool RVResetStandardFlag = true;

namespace {

std::mt19937& RandomEngine()
{
    // Seeded once from the system on first use; RVSeedRandom can reseed it afterwards for a
    // repeatable sequence.
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

std::function<std::int32_t(std::int32_t)>& RandomSource()
{
    static std::function<std::int32_t(std::int32_t)> source;
    return source;
}

}

void RVSeedRandom(std::uint32_t seed) { RandomEngine().seed(seed); }

// Passing an empty function brings RVRandom back to the built-in engine.
void RVSetRandomSource(std::function<std::int32_t(std::int32_t)> source) { RandomSource() = std::move(source); }

std::int32_t RVRandom(std::int32_t range)
{
    // A custom source receives the range unchanged, even zero or negative, and its result is
    // returned unchecked.
    if (RandomSource())
        return RandomSource()(range);
    if (range <= 1)
        return 0;
    // Both bounds are inclusive, hence range - 1: a range of 6 yields 0 to 5. The check above
    // keeps the upper bound from falling below the lower one.
    std::uniform_int_distribution<std::int32_t> distribution(0, range - 1);
    return distribution(RandomEngine());
}

void CSSWrite(TStream& stream, std::string_view s) { stream.WriteString(s); }

void CSSWriteLine(TStream& stream, std::string_view s)
{
    stream.WriteString(s);
    stream.WriteString("\r\n");
}

void CSSWriteMaybeLine(TStream& stream, std::string_view s, bool lineBreak)
{
    stream.WriteString(s);
    if (lineBreak)
        stream.WriteString("\r\n");
}

TRVParaInfoProperties RVParaPropertiesOf(TRVParaInfoProperties1 props1, TRVParaInfoProperties2 props2)
{
    // The second set is widened before it is shifted, so its bit 0 lands on bit 24. Masking out
    // the first set's bits keeps the two from overlapping.
    return (TRVParaInfoProperties(props1) & RVAllParaInfoProperties1)
        | ((TRVParaInfoProperties(props2) << 24) & RVAllParaInfoProperties & ~TRVParaInfoProperties(RVAllParaInfoProperties1));
}

TRVParaInfoProperties1 RVParaProperties1(TRVParaInfoProperties props)
{
    return TRVParaInfoProperties1(props & RVAllParaInfoProperties1);
}

TRVParaInfoProperties2 RVParaProperties2(TRVParaInfoProperties props)
{
    return TRVParaInfoProperties2((props >> 24) & RVAllParaInfoProperties2);
}

// ---------------------------------------------------------------------------------------------

void TCustomRVInfo::AssignBase(const TCustomRVInfo& source)
{
    // The owning collection is not copied, so the target stays where it is. m_baseStyleNo is
    // copied as a raw number, which MergeWith must later translate.
    m_styleName = source.m_styleName;
    m_baseStyleNo = source.m_baseStyleNo;
    m_standard = source.m_standard;
    m_styleTemplateId = source.m_styleTemplateId;
}

void TCustomRVInfo::AssignError(const TCustomRVInfo& source) const
{
    throw qv::Exception(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
}

void TCustomRVInfo::Assign(const TCustomRVInfo& source) { AssignBase(source); }

bool TCustomRVInfo::IsEqualTo(const TCustomRVInfo&, bool, bool) const { return false; }

// A style class that keeps this default never matches in a smart merge, so each of its styles is
// appended.
bool TCustomRVInfo::IsEqualMapped(const TCustomRVInfo&, const TRVIntegerList&) const { return false; }

int TCustomRVInfo::SimilarityValue(const TCustomRVInfo&) const { return 0; }

bool TCustomRVInfo::MappedReferenceEqual(int incoming, int existing, const TRVIntegerList& mapping)
{
    // With mapping {4, 2}, incoming 1 equals existing 2 but not existing 3. An existing reference
    // below zero accepts anything, while a negative incoming one matches only that.
    if (existing < 0)
        return true;
    if (incoming < 0)
        return false;
    // During a smart merge the mapping grows in source order, so a reference to the same or a
    // later style has no entry yet. It is accepted, since it cannot be compared at this point.
    if (incoming >= mapping.Count())
        return true;
    return mapping[incoming] == existing;
}

int TCustomRVInfo::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

// ---------------------------------------------------------------------------------------------

TCustomRVInfos::TCustomRVInfos(ItemFactory factory, TRVStyle* owner)
    : m_factory(std::move(factory))
    , m_owner(owner)
{
}

TCustomRVInfos::~TCustomRVInfos() = default;

TCustomRVInfo& TCustomRVInfos::Entry(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return *m_items[index];
}

TCustomRVInfo& TCustomRVInfos::AddEntry()
{
    // Entries are held by pointer, so references to them stay valid when the vector grows.
    // MergeWith relies on this when source and target are the same collection.
    std::unique_ptr<TCustomRVInfo> item = m_factory();
    item->m_collection = this;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

void TCustomRVInfos::Delete(int index)
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    // Later entries move down by one, and style numbers stored elsewhere are not adjusted here.
    m_items.erase(m_items.begin() + index);
}

void TCustomRVInfos::Clear() { m_items.clear(); }

int TCustomRVInfos::IndexOf(const TCustomRVInfo* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == item)
            return i;
    return -1;
}

void TCustomRVInfos::Assign(const TCustomRVInfos& source)
{
    // Without this check Clear would destroy the very entries about to be copied.
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.m_items)
        AddEntry().Assign(*item);
}

void TCustomRVInfos::AssignTo(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& item : m_items)
        names.push_back(item->StyleName());
}

void TCustomRVInfos::MergeWith(const TCustomRVInfos& source, TRVStyleMergeMode mode, TRVIntegerList& mapping,
    const TRVIntegerList* textStyleMapping, const std::function<void(TCustomRVInfo&)>& onAddStyle)
{
    // Counted once: merging a collection into itself must not chase the styles it adds.
    const int sourceCount = source.Count();
    mapping.Clear();
    mapping.SetCapacity(sourceCount);
    // Entries from this index on are the appended ones, and only their references are rewritten at
    // the end.
    const int firstAdded = Count();
    const bool listStyles = dynamic_cast<const TRVListInfos*>(this) != nullptr;

    auto addCopy = [&](const TCustomRVInfo& style) -> int {
        TCustomRVInfo& copy = AddEntry();
        copy.Assign(style);
        if (listStyles) {
            auto& list = static_cast<TRVListInfo&>(copy);
            list.SetLstID(const_cast<TRVListInfo&>(static_cast<const TRVListInfo&>(style)).GetLstID());
        }
        // The callback runs before references are translated, so the copy still carries the
        // source's numbers and its standard flag.
        if (onAddStyle)
            onAddStyle(copy);
        return Count() - 1;
    };

    switch (mode) {
    case rvs_merge_SmartMerge: {
        // Numbered list styles already taken, so that two numbered lists never share one.
        std::vector<int> taken;
        auto isTaken = [&](int j) { return listStyles && std::find(taken.begin(), taken.end(), j) != taken.end(); };
        for (int i = 0; i < sourceCount; ++i) {
            const TCustomRVInfo& style = source.Entry(i);
            int index = -1;
            // The same position is tried first, so identical collections map one to one even with
            // duplicates: for two equal styles, source 1 maps to 1, not 0.
            if (i < Count() && style.IsEqualMapped(Entry(i), mapping) && !isTaken(i))
                index = i;
            for (int j = 0; index < 0 && j < Count(); ++j)
                if (style.IsEqualMapped(Entry(j), mapping) && !isTaken(j))
                    index = j;
            if (index < 0)
                index = addCopy(style);
            mapping.Add(index);
            // Only numbered lists are reserved, whether matched or appended; other list styles may
            // still share a target.
            if (listStyles && static_cast<const TRVListInfo&>(style).HasNumbering())
                taken.push_back(index);
        }
        break;
    }
    case rvs_merge_Map: {
        for (int i = 0; i < sourceCount; ++i) {
            const TCustomRVInfo& style = source.Entry(i);
            int best = -1, bestScore = 0;
            auto consider = [&](int j) {
                const int score = style.SimilarityValue(Entry(j));
                // The first candidate is taken whatever its score, and ties keep the earlier one:
                // scores 0, 7, 7 select the second.
                if (best < 0 || score > bestScore) {
                    best = j;
                    bestScore = score;
                }
            };
            bool found = false;
            if (const auto* font = dynamic_cast<const TFontInfo*>(&style)) {
                // Hyperlinks map to hyperlinks and UTF-16 text to UTF-16 styles where possible.
                for (int pass = 0; pass < 3 && !found; ++pass)
                    for (int j = 0; j < Count(); ++j) {
                        const auto& candidate = static_cast<const TFontInfo&>(Entry(j));
                        const bool sameJump = candidate.Jump == font->Jump;
                        const bool sameUnicode = candidate.Unicode == font->Unicode;
                        if ((pass == 0 && sameJump && sameUnicode) || (pass == 1 && sameJump)
                            || (pass == 2 && sameUnicode)) {
                            consider(j);
                            // The flag is tested only between passes, so every candidate of the
                            // successful pass still competes on similarity.
                            found = true;
                        }
                    }
            }
            // Reached for styles other than fonts and for fonts no pass could place. An empty
            // target leaves best at -1, which goes into the mapping.
            if (!found)
                for (int j = 0; j < Count(); ++j)
                    consider(j);
            mapping.Add(best);
        }
        break;
    }
    case rvs_merge_Append:
        for (int i = 0; i < sourceCount; ++i) {
            // The number is recorded before the copy exists: with three entries present, the first
            // source style maps to 3, the next to 4.
            mapping.Add(Count());
            addCopy(source.Entry(i));
        }
        break;
    }

    // References of the added styles are translated from source's numbering into this one's.
    auto translate = [](int& reference, const TRVIntegerList& map) {
        // Negative references and those beyond the map are left as they are.
        if (reference >= 0 && reference < map.Count())
            reference = map[reference];
    };
    // This waits until the mapping is complete because a style may refer to a later one: a base of
    // 4 becomes 9 when mapping[4] is 9. Map mode appends nothing, so the loop does no work there.
    for (int i = firstAdded; i < Count(); ++i) {
        TCustomRVInfo& style = Entry(i);
        if (RVResetStandardFlag)
            style.m_standard = false;
        int base = style.m_baseStyleNo;
        translate(base, mapping);
        style.m_baseStyleNo = base;
        if (auto* font = dynamic_cast<TFontInfo*>(&style))
            translate(font->NextStyleNo, mapping);
        if (auto* para = dynamic_cast<TParaInfo*>(&style)) {
            translate(para->NextParaNo, mapping);
            // DefStyleNo refers to a text style, so it needs the mapping from the text style
            // merge; without one it keeps the source's number.
            if (textStyleMapping)
                translate(para->DefStyleNo, *textStyleMapping);
        }
    }
}
