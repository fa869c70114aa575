// Decorations of parts of a text item, such as the wavy underline of a misspelt word.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/Forward.h"
#include "richtext/core/RVClasses.h"

namespace qv {
class Canvas;
}

// A decoration of part of a text item: a start offset (from 1, in characters) and a length.
class TRVWordPainter {
public:
    TRVWordPainter(int startOffset, int length)
        : StartOffset(startOffset)
        , Length(length)
    {
    }
    virtual ~TRVWordPainter() = default;
    virtual void Draw(qv::Canvas& canvas, std::uint8_t drawState, const qv::TRect& rect, const TRVStyle& rvStyle) = 0;

    int StartOffset;
    int Length;
};

// The mark of a misspelt word: a wavy line along the bottom of rect in LiveSpellingColor.
class TRVWordMisspellPainter : public TRVWordPainter {
public:
    using TRVWordPainter::TRVWordPainter;
    void Draw(qv::Canvas& canvas, std::uint8_t drawState, const qv::TRect& rect, const TRVStyle& rvStyle) override;
};

// The painters of one item; owns them.
class TRVWordPainterList : public TRVList<TRVWordPainter> {
public:
    TRVWordPainter* GetItem(int index) const { return Get(index); }
};
