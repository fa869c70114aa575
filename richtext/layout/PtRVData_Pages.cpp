// Pagination of a printable document: one page per call, with the page-end rule that keeps lines
// and paragraphs together, pieces split over pages, the footnotes of each page; the first block
// test of endnotes; the pieces and page starts of a page; saving one page.
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/PtblRV.h"

#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"

#include <algorithm>
#include <climits>

TCustomMultiPagePtblRVData::TCustomMultiPagePtblRVData(TCustomPrintableRV& control, bool shareItems)
    : TCustomPrintableRVData(control, shareItems)
{
}

TCustomMultiPagePtblRVData::~TCustomMultiPagePtblRVData() = default;

// Pages refer to pieces by index, so they cannot outlast the pieces. An empty page list is also
// what makes FormatNextPage start from the first piece.
void TCustomMultiPagePtblRVData::ResetFormatting()
{
    Pages.Clear();
    TCustomPrintableRVData::ResetFormatting();
}

// --- piece geometry --------------------------------------------------------------------------------------

// The space before counts where a paragraph starts, the space after where it ends: lines inside a
// paragraph have neither between them.
int TCustomMultiPagePtblRVData::SpaceBefore(int pieceNo)
{
    TRVStyle* style = GetRVStyle();
    if (!style || !IsDrawItemParaStart(pieceNo))
        return 0;
    // Styles give the space in screen pixels, while pieces are placed in device pixels: 12 at 96
    // dpi become 75 at 600 dpi.
    return ScreenToDeviceY(style->ParaStyles()[GetItemPara(DrawItems.ItemNoOf(pieceNo))].SpaceBefore, &PrintResolution());
}

int TCustomMultiPagePtblRVData::SpaceAfter(int pieceNo)
{
    TRVStyle* style = GetRVStyle();
    if (!style || !IsDrawItemParaEnd(pieceNo))
        return 0;
    return ScreenToDeviceY(style->ParaStyles()[GetItemPara(DrawItems.ItemNoOf(pieceNo))].SpaceAfter, &PrintResolution());
}

// Piece 0 counts as a line start even if it is not marked as one, so the walk back ends there.
int TCustomMultiPagePtblRVData::LineStartOf(int pieceNo)
{
    while (pieceNo > 0 && !DrawItems.GetItem(pieceNo)->StartsLine())
        --pieceNo;
    return pieceNo;
}

bool TCustomMultiPagePtblRVData::StartsParagraph(int pieceNo) { return IsDrawItemParaStart(pieceNo); }

// The lowest edge of the line from its start up to pieceNo; later pieces of the line are not
// looked at. Pieces at 100 with height 20 and at 95 with height 30 give 125, plus the space after
// if pieceNo ends a paragraph.
int TCustomMultiPagePtblRVData::BottomOf(int pieceNo)
{
    // Callers pass the piece before a page start, or count - 1, so -1 occurs at the document start
    // and in an empty document.
    if (pieceNo < 0)
        return 0;
    std::int64_t bottom = INT64_MIN;
    for (int i = LineStartOf(pieceNo); i <= pieceNo; ++i) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        // Summed in 64 bits, so a very tall document cannot overflow before the result is clamped.
        bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(piece->Top) + piece->Height);
    }
    return RVClampCoord(bottom + SpaceAfter(pieceNo));
}

// The highest edge of the line from pieceNo on, since a tall piece later in the line can begin
// above the first one. The index must be that of an existing piece.
int TCustomMultiPagePtblRVData::TopOf(int pieceNo)
{
    const int count = DrawItems.Count();
    std::int64_t top = INT64_MAX;
    for (int i = pieceNo; i < count && (i == pieceNo || !DrawItems.GetItem(i)->StartsLine()); ++i)
        top = std::min<std::int64_t>(top, DrawItems.GetItem(i)->Top);
    return RVClampCoord(top - SpaceBefore(pieceNo));
}

// --- footnotes of a page ------------------------------------------------------------------------------------

TRVFootnotePtblRVData* TCustomMultiPagePtblRVData::GetFootnoteRVData(const TRVFootnoteItemInfo* item)
{
    // Null means that there is no list or that the item has no printed note; callers then treat
    // the piece as one without a footnote.
    const TRVFootnoteList* list = PrintControl().FootnoteList.get();
    return list ? list->FindByItem(item) : nullptr;
}

int TCustomMultiPagePtblRVData::GetNoteSeparatorHeight() { return PrintControl().NoteSeparatorHeight; }

// Adds the note of a piece to the page and takes its height from the room left; true only when a
// note was really added. With 1000 available, a separator of 20 and notes of 80 and 50, the room
// falls to 900 and then to 850.
bool TCustomMultiPagePtblRVData::CollectFootnote(int pieceNo, std::unique_ptr<TRVFootnoteRefList>& footnoteList,
    int& availableHeight, bool footnotesShrinkPage)
{
    TRVDrawLineInfo* piece = DrawItems.GetItem(pieceNo);
    auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(piece->ItemNo));
    if (!footnote)
        return false;
    TRVFootnotePtblRVData* note = GetFootnoteRVData(footnote);
    // A note already in the list is skipped, or its height would be taken from the page twice.
    if (!note || (footnoteList && footnoteList->Contains(note)))
        return false;
    if (auto* drawItem = dynamic_cast<TRVFootnoteDrawItem*>(piece))
        drawItem->DocumentRVData = note;
    note->ReferenceRVData = this;
    note->ReferencePieceNo = pieceNo;
    // A null list means that the page has no notes yet, so the first note also pays for the
    // separator.
    if (!footnoteList) {
        footnoteList = std::make_unique<TRVFootnoteRefList>();
        if (footnotesShrinkPage)
            availableHeight -= GetNoteSeparatorHeight();
    }
    footnoteList->Add(note);
    if (footnotesShrinkPage)
        availableHeight -= note->DocumentHeight;
    return true;
}

// Undoes CollectFootnote for a piece that leaves the page. It must get the same
// footnotesShrinkPage as the collecting call, or the height given back would not match the height
// taken. A piece whose note was never collected changes nothing.
void TCustomMultiPagePtblRVData::TakeBackFootnote(int pieceNo, std::unique_ptr<TRVFootnoteRefList>& footnoteList,
    int& availableHeight, bool footnotesShrinkPage)
{
    if (!footnoteList)
        return;
    auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(DrawItems.ItemNoOf(pieceNo)));
    TRVFootnotePtblRVData* note = footnote ? GetFootnoteRVData(footnote) : nullptr;
    if (!note || !footnoteList->Remove(note))
        return;
    if (footnotesShrinkPage)
        availableHeight += note->DocumentHeight;
    // With the last note gone the separator goes too. The list must become null and not just
    // empty, because CollectFootnote charges for the separator only when it creates the list.
    if (footnoteList->Count() == 0) {
        footnoteList.reset();
        if (footnotesShrinkPage)
            availableHeight += GetNoteSeparatorHeight();
    }
}

// Moving the list into the page leaves footnoteList null, so the next page begins without notes.
// Call it once the notes are final: pageIndex counts from 0, while PlaceFootnotes gets a number
// from 1.
void TCustomMultiPagePtblRVData::CompletePage(int pageIndex, std::unique_ptr<TRVFootnoteRefList>& footnoteList)
{
    TRVPageInfo& page = Pages.Items(pageIndex);
    page.PageFootnotes = std::move(footnoteList);
    if (page.PageFootnotes && !NoFootnotes())
        PlaceFootnotes(page.PageFootnotes.get(), pageIndex + 1);
}

// --- the page-end rule ----------------------------------------------------------------------------------------

bool TCustomMultiPagePtblRVData::PageEnd(int b, bool splitCase, bool overflowingPiece, int& pieceNo, int& pageTop,
    bool footnotesShrinkPage, std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
    bool& splitPending, int& pageStartY)
{
    (void)overflowingPiece;
    // Finds the piece n that begins the next page, given that piece b cannot stay whole on this
    // one. It looks for a break allowed by the paragraph options, keeps at least one line where an
    // empty page would gain nothing, settles the footnotes, and then opens the next page.
    const int count = DrawItems.Count();
    TRVStyle& style = *GetRVStyle();
    auto paraOf = [&](int piece) -> const TParaInfo& { return style.ParaStyles()[GetItemPara(DrawItems.ItemNoOf(piece))]; };
    const int pageFirst = Pages.Items(Pages.Count() - 1).FirstPiece;

    int n = b;
    // The first paragraph start at which keeping with the next paragraph came into play. It is the
    // break to fall back on when the chain of kept paragraphs reaches back to the start of the
    // page.
    int remembered = -1;
    int last = b;
    const TParaInfo* para = &paraOf(b);
    bool fallback = false;
    for (;;) {
        // The start of the line, or of the paragraph kept together or with the next one.
        const int d = LineStartOf(last);
        // Take one piece a line, A in 0-3, B in 4-5 kept with the next and C in 6-9, with b at 6.
        // The first pass gives 6, then B pulls n back to 4, so B moves on with C. If A is kept
        // with B too, n reaches 0, the page start, and the remembered 6 is used.
        n = d;
        if (para->Options & (rvpaoKeepLinesTogether | rvpaoKeepWithNext))
            while (n > 0 && !StartsParagraph(n))
                n = LineStartOf(n - 1);
        // A pageTop below 1 means the page has its full height, so moving all of it on would only
        // repeat the problem. On a page that starts lower the move can help, and the search goes
        // on.
        if (pageTop < 1 && n <= pageFirst) {
            if (remembered >= 0) {
                n = remembered;
                fallback = true;
                break;
            }
            // The paragraph kept together fills the page from its start, so it is divided at the
            // line that does not fit.
            n = d;
        }
        // A paragraph kept with this one stays with it, unless a page break parts them.
        if ((n > pageFirst || pageTop >= 1) && n != 0 && StartsParagraph(n)) {
            const TParaInfo& before = paraOf(n - 1);
            if (before.Options & rvpaoKeepWithNext) {
                if (remembered < 0)
                    remembered = n;
                // A page break before n parts the two paragraphs anyway, so keeping them together
                // is given up there.
                if (!GetItem(DrawItems.ItemNoOf(n))->GetPageBreakBefore()) {
                    last = n - 1;
                    para = &before;
                    continue;
                }
            }
        }
        break;
    }
    (void)fallback;

    // A page never stays empty when that gains nothing: at least its first line goes on it.
    if (n <= pageFirst && (pageTop < 1 || !AllowEmptyAfterOffset())) {
        n = std::max(n, pageFirst);
        // Looks for the start of the second line. If pieces 10 and 11 form the first line and b is
        // 11, d becomes 12: the line stays though it is too tall, and the pagination goes on at 12
        // instead of trying it forever.
        int d = n + 1;
        while (d < count && !DrawItems.GetItem(d)->StartsLine())
            ++d;
        if (d >= b || d >= count || StartsParagraph(d)) {
            n = d;
        } else {
            int x = -1;
            for (int k = d + 1; k <= b; ++k)
                if (StartsParagraph(k)) {
                    x = k;
                    break;
                }
            // The piece before X moves on with X's paragraph; when it does not begin a line, its
            // whole line does, so that no line is shown on two pages. Without such a paragraph the
            // page holds one paragraph taller than itself: it is cut where it stops fitting, not
            // after its first line (which would print it a line a page).
            n = x >= 0 ? LineStartOf(x - 1) : LineStartOf(b);
        }
    }
    // The search for a line start can run past the last piece; n equal to count means that nothing
    // is left for another page.
    n = std::min(n, count);

    // The pieces that move to the next page take their notes and parts along.
    for (int i = std::min(b, count - 1); i >= n; --i) {
        // Runs for b as well, because its note may have been collected before the piece turned out
        // not to fit.
        if (!NoFootnotes())
            TakeBackFootnote(i, footnoteList, availableHeight, footnotesShrinkPage);
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(i))) {
            if (n != b)
                multi->ResetParts(footnoteList, availableHeight, footnotesShrinkPage);
            else if (!NoFootnotes())
                // A piece printed whole that collected its notes and then did not fit takes them
                // along.
                multi->RemoveFootnotes(footnoteList, availableHeight, footnotesShrinkPage);
        }
    }
    // A page that keeps more than fits (its first line, past b) keeps the notes of those pieces
    // too: the pagination goes on after them and would never collect them.
    if (!NoFootnotes())
        for (int i = b; i < n && i < count; ++i)
            CollectFootnote(i, footnoteList, availableHeight, footnotesShrinkPage);

    // No page is opened when nothing follows. Nor is one opened when a dividable piece itself
    // begins the next page: FormatNextPage then adds it, since such a page starts with a part and
    // needs other values.
    if (!(n >= count || (splitCase && n == b))) {
        pageStartY = TopOf(n);
        // Taken before Add, while the page being closed is still the last one.
        const int previous = Pages.Count() - 1;
        TRVPageInfo& page = Pages.Add();
        page.FirstPiece = n;
        page.TopY = pageStartY;
        CompletePage(previous, footnoteList);
        pageTop = GetNextPageTop();
        TRVPageInfo& done = Pages.Items(previous);
        // Measured from the top of the page in document coordinates: a TopY of 5000 and a bottom
        // of 7900 give 2900. A page that began with a part of a piece uses ContinuedTop, because
        // its TopY is not a document position.
        done.UsedHeight = std::max(0, BottomOf(n - 1) - (done.FirstPartNo ? done.ContinuedTop : done.TopY));
        splitPending = false;
        if (splitCase)
            if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(b)))
                multi->ResetParts(footnoteList, availableHeight, footnotesShrinkPage);
        Formatting(previous + 1, rvpsProceeding);
    }
    pieceNo = n;
    // True when the break fell elsewhere than before b. The caller then leaves the page as settled
    // here and does not begin it with b.
    return n != b;
}

// --- one page --------------------------------------------------------------------------------------------------

void TCustomMultiPagePtblRVData::FormatNextPage(int& pieceNo, int& pageTop, bool footnotesShrinkPage,
    std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight, bool& splitPending, int& y,
    int& pageStartY)
{
    // Fills one page for each call and leaves its state in the reference parameters, which must
    // come back unchanged in the next call, apart from the height available on the new page. The
    // pagination is complete when pieceNo reaches the number of pieces.
    const TRVScreenAndDevice& sad = PrintResolution();
    const int count = DrawItems.Count();
    if (Pages.Count() == 0) {
        TRVPageInfo& first = Pages.Add();
        first.TopY = 0;
        first.FirstPiece = 0;
        pageStartY = 0;
        pieceNo = 0;
        pageTop = GetFirstPageTop();
        splitPending = false;
    }

    // Continues the piece split over pages: true when it needs one more page.
    auto continueSplit = [&]() -> bool {
        TRVDrawLineInfo* piece = DrawItems.GetItem(pieceNo);
        auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(piece);
        const int current = Pages.Count() - 1;
        const bool beganWithPiece = Pages.Items(current).FirstPiece == pieceNo;
        // On entry y holds the room for the part without the page height. That height is added
        // here because, for a piece carried over, it is known only when the next page is being
        // filled.
        y += availableHeight;
        const int sb = SpaceBefore(pieceNo);
        const int sa = SpaceAfter(pieceNo);
        if (piece->SplitAt(y, sad, footnotesShrinkPage, availableHeight, footnoteList, beganWithPiece)) {
            // After a successful split the last part belongs to the next page, and the one before
            // it is the part just closed on this page. Its height, not that of the whole piece,
            // counts as used here.
            const int parts = multi ? multi->PartsList.Count() : 1;
            const int closed = multi && parts >= 2 ? multi->PartsList.Get(parts - 2)->Height : piece->Height;
            TRVPageInfo& next = Pages.Add();
            next.FirstPiece = pieceNo;
            next.TopY = -sb;
            // Parts are numbered from 1 here, so the count is the number of the part that begins
            // the next page; 2 or more marks a continuation.
            next.FirstPartNo = parts;
            // Done before pageTop and y are set for the next page, so the notes collected up to
            // this split stay with the page that shows their part.
            CompletePage(current, footnoteList);
            TRVPageInfo& page = Pages.Items(current);
            if (beganWithPiece) {
                page.ContinuedTop = piece->Top + piece->Height - closed - sb;
                page.UsedHeight = closed + sb + sa;
            } else {
                // A page that began with a part of a piece is measured from that part's top, as a
                // page that ends between pieces is (PageEnd).
                const int top = page.FirstPartNo ? page.ContinuedTop : page.TopY;
                page.UsedHeight = std::max(0, piece->Top + closed + sa - top);
            }
            Formatting(current + 1, rvpsProceeding);
            pageTop = GetNextPageTop();
            pageStartY = 0;
            // The room on the next page before its height is added: the spaces before and after
            // and the page offset are taken off already.
            y = next.TopY - pageTop - sa;
            return true;
        }
        if (beganWithPiece) {
            const int lastHeight = multi && multi->PartsList.Count() > 0
                ? multi->PartsList.Get(multi->PartsList.Count() - 1)->Height : piece->Height;
            // Places the page top so that the last part ends at the bottom of the whole piece.
            // With Top 1000, Height 900, a last part of 300 and a space before of 10 it is 1590:
            // the part covers 1600 to 1900, and pieces laid out below 1900 follow it directly,
            // with the ordinary fit test.
            pageStartY = piece->Top + piece->Height - lastHeight - sb;
            Pages.Items(current).ContinuedTop = pageStartY;
        }
        ++pieceNo;
        splitPending = false;
        return false;
    };

    // Resumes a piece left over from the previous call. True means that it fills this page as
    // well; otherwise the loop goes on with the piece after it.
    if (splitPending && pieceNo < count && continueSplit())
        return;

    while (pieceNo < count) {
        TRVDrawLineInfo* piece = DrawItems.GetItem(pieceNo);
        const int current = Pages.Count() - 1;
        const bool firstOnPage = Pages.Items(current).FirstPiece == pieceNo;
        // A page break counts only at the first piece of its item, so an item of several lines is
        // not broken before each. A piece that already begins the page is excluded, or the same
        // break would be made again on every page.
        const bool forced = pieceNo > 0 && !firstOnPage && IsDrawItemItemStart(pieceNo)
            && GetItem(piece->ItemNo)->GetPageBreakBefore();
        const int sa = SpaceAfter(pieceNo);
        if (piece->InitSplit(sad)) {
            const int sb = SpaceBefore(pieceNo);
            // A dividable piece at the page start is treated as part 1, even if it later proves to
            // fit whole. TopY is then relative to the part and leaves just the space before it.
            if (firstOnPage) {
                Pages.Items(current).FirstPartNo = 1;
                Pages.Items(current).TopY = -sb;
            }
            y = pageStartY + availableHeight - pageTop - piece->Top - sa;
            // The first piece of a page is split without asking CanSplitFirst, since moving it on
            // would gain no room and the pagination would not advance.
            if (!forced
                && (firstOnPage || piece->CanSplitFirst(y, sad, footnotesShrinkPage, footnoteList != nullptr, false))) {
                splitPending = true;
                // Taken off because continueSplit adds it again; the two steps must stay paired.
                y -= availableHeight;
                if (continueSplit())
                    return;
                // The whole piece fits: the page goes on filling after it, with the notes it
                // collected.
                continue;
            }
            // Looks for a better break before the piece, such as one that takes a kept paragraph
            // along. False means that the piece itself begins the next page, which is then built
            // below.
            if (!forced
                && PageEnd(pieceNo, true, false, pieceNo, pageTop, footnotesShrinkPage, footnoteList, availableHeight,
                    splitPending, pageStartY))
                return;
            // The piece begins the next page as its first part.
            TRVPageInfo& next = Pages.Add();
            next.FirstPiece = pieceNo;
            next.TopY = -sb;
            next.FirstPartNo = 1;
            TRVPageInfo& done = Pages.Items(current);
            // The page ends with the piece before this one, so its height is measured to there, as
            // PageEnd does for a page that ends between pieces.
            done.UsedHeight = std::max(0, BottomOf(pieceNo - 1) - (done.FirstPartNo ? done.ContinuedTop : done.TopY));
            Formatting(current + 1, rvpsProceeding);
            pageStartY = 0;
            pageTop = GetNextPageTop();
            y = next.TopY - pageTop - sa;
            splitPending = true;
            CompletePage(current, footnoteList);
            return;
        }
        y = piece->Top + piece->Height + sa;
        // The left side is the document y where the page ends. With pageStartY 5000, 3000
        // available and pageTop 0 it is 8000: a piece ending at 7990 stays, but with a space after
        // of 20 it ends at 8010 and moves on. Ending exactly at 8000 still fits.
        if (pageStartY + availableHeight - pageTop < y || forced) {
            PageEnd(pieceNo, false, true, pieceNo, pageTop, footnotesShrinkPage, footnoteList, availableHeight,
                splitPending, pageStartY);
            // Leaves the loop without returning, because PageEnd may have kept the last line here
            // and set pieceNo to count. This page must then be closed as the last one below.
            break;
        }
        if (!NoFootnotes()) {
            bool collected = CollectFootnote(pieceNo, footnoteList, availableHeight, footnotesShrinkPage);
            if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(piece)) {
                multi->AddFootnotes(footnoteList, availableHeight, footnotesShrinkPage);
                // AddFootnotes does not tell whether it took any height, so the fit is tested
                // again in any case.
                collected = true;
            }
            // The notes have just made the page shorter, so the piece that refers to them may no
            // longer fit. With the page end at 8000 and the piece ending at 7950, a note of 80 and
            // a separator of 20 move the end to 7900; the piece goes on and PageEnd takes its note
            // back.
            if (collected && pageStartY + availableHeight - pageTop < y) {
                PageEnd(pieceNo, false, false, pieceNo, pageTop, footnotesShrinkPage, footnoteList, availableHeight,
                    splitPending, pageStartY);
                break;
            }
        }
        ++pieceNo;
    }
    if (pieceNo < count)
        return;

    // The last page.
    const int current = Pages.Count() - 1;
    CompletePage(current, footnoteList);
    TRVPageInfo& page = Pages.Items(current);
    const int bottom = BottomOf(count - 1);
    page.UsedHeight = std::max(0, bottom - (page.FirstPartNo ? page.ContinuedTop : page.TopY));
    // SetTextEnd stores the plain height and AdjustTextEnd corrects it for the first page, so they
    // must run in this order.
    SetTextEnd(page.UsedHeight);
    AdjustTextEnd(current + 1);
    Formatting(current + 1, rvpsProceeding);
}

// --- the first block ---------------------------------------------------------------------------------------------

bool TCustomMultiPagePtblRVData::FirstLinesFit(int height, bool onlyAskForSecondLine, const TRVScreenAndDevice& sad,
    bool separatorCounted, bool footnotesShrinkPage)
{
    // Tells whether the lines that must stay together at the start of the document fit in height.
    // It goes line by line to the first place where a page may end; reaching it means that all
    // lines before it fitted. An empty document fits.
    const int count = DrawItems.Count();
    if (count == 0)
        return true;
    // In this mode the height plays no part: the answer is just whether there is a second line.
    if (onlyAskForSecondLine) {
        for (int i = 1; i < count; ++i)
            if (DrawItems.GetItem(i)->StartsLine())
                return true;
        return false;
    }
    TRVStyle& style = *GetRVStyle();
    auto paraOf = [&](int piece) -> const TParaInfo& { return style.ParaStyles()[GetItemPara(DrawItems.ItemNoOf(piece))]; };
    int i = 0;
    while (i < count) {
        const int lineStart = i;
        int lineEnd = i + 1;
        while (lineEnd < count && !DrawItems.GetItem(lineEnd)->StartsLine())
            ++lineEnd;
        if (lineStart > 0) {
            // Between paragraphs a page may end unless the earlier one is kept with the next, and
            // a page break before the later one overrides that.
            if (StartsParagraph(lineStart)) {
                if (!(paraOf(lineStart - 1).Options & rvpaoKeepWithNext)
                    || GetItem(DrawItems.ItemNoOf(lineStart))->GetPageBreakBefore())
                    return true;
            } else if (!(paraOf(lineStart).Options & (rvpaoKeepLinesTogether | rvpaoKeepWithNext))) {
                // Inside a paragraph a page may end between lines unless its options hold them
                // together.
                return true;
            }
        }
        std::int64_t bottom = INT64_MIN;
        for (int k = lineStart; k < lineEnd; ++k) {
            TRVDrawLineInfo* piece = DrawItems.GetItem(k);
            if (piece->InitSplit(sad)) {
                // A piece that can be divided needs room only for its first part, since the rest
                // can follow on later pages. The room is what remains below the top of the piece.
                const bool fits = piece->CanSplitFirst(height - piece->Top, sad, footnotesShrinkPage,
                    separatorCounted, k == 0);
                int unused = 0;
                std::unique_ptr<TRVFootnoteRefList> none;
                if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(piece)) {
                    if (!fits && footnotesShrinkPage)
                        multi->ShrinkForFootnotes(height, separatorCounted);
                    // The parts made for this test are dropped, with an empty list and a dummy
                    // height so that no page totals change.
                    multi->ResetParts(none, unused, false);
                }
                if (fits)
                    return true;
            }
            if (footnotesShrinkPage)
                if (auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(GetItem(piece->ItemNo)))
                    if (TRVFootnotePtblRVData* note = GetFootnoteRVData(footnote)) {
                        // A note referred to in the line must fit on the same page, so its height
                        // is taken off before the line is judged. The separator is taken off once,
                        // and not at all if the caller has counted it.
                        height -= note->DocumentHeight;
                        if (!separatorCounted) {
                            height -= GetNoteSeparatorHeight();
                            separatorCounted = true;
                        }
                    }
            bottom = std::max<std::int64_t>(bottom,
                static_cast<std::int64_t>(piece->Top) + piece->Height + piece->SpacingBelow);
        }
        // Reaching the limit exactly counts as not fitting: a bottom of 480 and a space after of
        // 20 fail at a height of 500.
        if (bottom + SpaceAfter(lineEnd - 1) >= height)
            return false;
        i = lineEnd;
    }
    return true;
}

// --- pages ---------------------------------------------------------------------------------------------------------

int TCustomMultiPagePtblRVData::GetPageTopCoord(int pageNo)
{
    // A number outside the pages gives 0, so it can be asked before pagination has begun.
    if (pageNo < 1 || pageNo > Pages.Count())
        return 0;
    return Pages.Items(pageNo - 1).TopY;
}

// For a page that begins with a part, this is the document y of the page top as seen by the pieces
// after the split one, while TopY places only the part itself.
int TCustomMultiPagePtblRVData::GetPageTopCoord2(int pageNo)
{
    if (pageNo < 1 || pageNo > Pages.Count())
        return 0;
    return Pages.Items(pageNo - 1).ContinuedTop;
}

bool TCustomMultiPagePtblRVData::PageExists(int pageNo)
{
    // Before pagination there are no pages to count, and the document is taken to have its first
    // page.
    if (Pages.Count() > 0)
        return pageNo >= 1 && pageNo <= Pages.Count();
    return pageNo < 2;
}

void TCustomMultiPagePtblRVData::GetDrawItemsRange(int pageNo, int& first, int& part, int& last)
{
    if (Pages.Count() == 0 || pageNo < 1 || pageNo > Pages.Count()) {
        TCustomPrintableRVData::GetDrawItemsRange(pageNo, first, part, last);
        return;
    }
    const TRVPageInfo& page = Pages.Items(pageNo - 1);
    first = page.FirstPiece;
    // Counted from 0 here, so a page that does not begin with a part (FirstPartNo 0) gives -1.
    part = page.FirstPartNo - 1;
    if (pageNo == Pages.Count()) {
        last = DrawItems.Count() - 1;
        return;
    }
    const TRVPageInfo& next = Pages.Items(pageNo);
    last = next.FirstPiece - 1;
    // A piece continued on the next page is shown on this one too. If the next page begins with
    // piece 12, the last piece here is 12 when it starts there with part 2, and 11 when it starts
    // with part 1 or whole.
    if (next.FirstPartNo > 1)
        ++last;
}

// Finds the part a page begins with, but only when it continues a piece from an earlier page.
// Otherwise the result is null and pieceNo is -1, so callers must test the result before using
// pieceNo.
TRVMultiDrawItemPart* TCustomMultiPagePtblRVData::PagePart(int pageNo, int& pieceNo)
{
    pieceNo = -1;
    if (pageNo < 1 || pageNo > Pages.Count())
        return nullptr;
    const TRVPageInfo& page = Pages.Items(pageNo - 1);
    if (page.FirstPartNo < 2 || page.FirstPiece >= DrawItems.Count())
        return nullptr;
    auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(page.FirstPiece));
    if (!multi || page.FirstPartNo > multi->PartsList.Count())
        return nullptr;
    pieceNo = page.FirstPiece;
    return multi->PartsList.Get(page.FirstPartNo - 1);
}

bool TCustomMultiPagePtblRVData::PageStartsInPart(int pageNo)
{
    int pieceNo = -1;
    TRVMultiDrawItemPart* part = PagePart(pageNo, pieceNo);
    return part && part->IsComplexSoftPageBreak(GetItem(DrawItems.ItemNoOf(pieceNo)));
}

void TCustomMultiPagePtblRVData::RecordPageStartInPart(int pageNo, TCustomRVFormattedData& shown)
{
    int pieceNo = -1;
    TRVMultiDrawItemPart* part = PagePart(pageNo, pieceNo);
    if (!part)
        return;
    const int itemNo = DrawItems.ItemNoOf(pieceNo);
    // The shown document may have fewer items than the printed one, so the index is tested before
    // the break is recorded in it.
    if (itemNo < shown.GetItemCount())
        part->AssignSoftPageBreaksToItem(shown.GetItem(itemNo));
}

// Leaves -1, 0 and -1 when there is no such page or nothing is formatted. The item and offset name
// the piece that begins the page; extraData is filled only when the page continues a piece and
// tells where inside it.
void TCustomMultiPagePtblRVData::GetPageStartPosition(int pageNo, int& itemNo, int& offset, int& extraData)
{
    itemNo = -1;
    offset = 0;
    extraData = -1;
    if (pageNo < 1 || pageNo > Pages.Count() || DrawItems.Count() == 0)
        return;
    const int first = std::min(Pages.Items(pageNo - 1).FirstPiece, DrawItems.Count() - 1);
    DrawItemToItem(first, GetOffsBeforeDrawItem(first), itemNo, offset);
    int pieceNo = -1;
    if (TRVMultiDrawItemPart* part = PagePart(pageNo, pieceNo))
        extraData = part->GetSoftPageBreakInfo();
}

// --- one page as RVF --------------------------------------------------------------------------------------------------

bool TCustomMultiPagePtblRVData::SavePageAsRVF(TStream& stream, int pageNo, qv::TColor color,
    TRVBackground* background, TRVLayoutInfo* layout)
{
    // Must be set before WriteRVF, because GetSelectionBounds reads it to find the range of pieces
    // to save.
    m_savePageNo = pageNo;
    return WriteRVF(stream, rvfssPage, color, background, layout);
}

// For the page scope the selection is replaced by what the page shows, from before its first piece
// to after its last. Any other scope goes to the inherited method.
void TCustomMultiPagePtblRVData::GetSelectionBounds(int scope, int& startItemNo, int& startOffs, int& endItemNo,
    int& endOffs, TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart)
{
    if (scope != rvfssPage) {
        TCustomPrintableRVData::GetSelectionBounds(scope, startItemNo, startOffs, endItemNo, endOffs, selectedItem,
            firstPart, lastPart);
        return;
    }
    selectedItem = nullptr;
    firstPart = nullptr;
    lastPart = nullptr;
    startItemNo = endItemNo = -1;
    startOffs = endOffs = 0;
    // The outputs already hold -1 here, so a missing page or an empty document counts as nothing
    // to save.
    if (DrawItems.Count() == 0 || !PageExists(m_savePageNo))
        return;
    int first = 0, part = -1, last = 0;
    GetDrawItemsRange(m_savePageNo, first, part, last);
    last = std::min(last, DrawItems.Count() - 1);
    if (first > last)
        return;
    DrawItemToItem(first, GetOffsBeforeDrawItem(first), startItemNo, startOffs);
    DrawItemToItem(last, GetOffsAfterDrawItem(last), endItemNo, endOffs);
    // Set when the page begins with a part of a dividable piece, so that only this part of it is
    // written and not the whole item.
    if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(first));
        multi && part >= 0 && part < multi->PartsList.Count())
        firstPart = multi->PartsList.Get(part);
    // The page number counts from 1 and the index from 0, so this looks at the next page. If that
    // page continues the last piece, this page shows the piece's first part only. When the page
    // holds just this one piece, firstPart already describes it.
    if (m_savePageNo < Pages.Count() && Pages.Items(m_savePageNo).FirstPartNo > 1)
        if (auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(DrawItems.GetItem(last));
            multi && multi->PartsList.Count() > 0 && last != first)
            lastPart = multi->PartsList.Get(0);
}
