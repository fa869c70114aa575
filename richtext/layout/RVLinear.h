// Linear character positions: a document seen as one string, as plain-text interfaces (the
// edit-control text messages, find and replace) see it. Every line start counts as a line
// break, a non-text item as one character, and an item with sub-documents (a table) as its
// sub-documents one after another, each after a line break, with a line break after the item.
//
// Positions are found through prefix sums of the items' linear lengths that each document keeps
// (TCustomRVData::LinearCache) until any document's items change (RVItemsGeneration), so a
// lookup costs O(log n) plus the sub-documents of the one item it enters.
#pragma once

#include <string>

class TCustomRVData;
class TCustomZozaRiza;

// The characters a line break counts, and its text.
constexpr int RVLinearLineBreakLength = 1;
constexpr char16_t RVLinearLineBreak = u'\r';
// What stands for a non-text item other than a tab (a tab item stands as "\t").
constexpr char16_t RVLinearReplacementChar = u' ';

// --- documents ---
// The linear length of an item: a line break when it starts a line, plus its characters (text:
// bytes, or UTF-16 units), its sub-documents and a line break after them, or 1.
int GetLinearItemLength(TCustomRVData& rvData, int itemNo);
// The sum of the item lengths; 0 for a document without items. The line break counted for the
// first item is not part of a root document's text.
int GetLinearDocLength(TCustomRVData& rvData);
// The linear position in rvData (its first line break included, so the root's callers subtract
// RVLinearLineBreakLength) of item position (itemNo, itemOffs) of target, which is rvData or a
// document nested in it; false when target is not found there.
bool FindLinearPos(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, int& linearPos);
// The item position of linear position `position` of rvData (its first line break not counted):
// the document holding it (a nested one, as its item walks it) and the item and offset there.
// An item with sub-documents has offset 0 before and 1 after it. False beyond the document.
bool LinearToItemPos(TCustomRVData& rvData, int position, TCustomRVData*& found, int& itemNo, int& itemOffs);
// The linear position of item position (itemNo, itemOffs) of target (root or a document nested in
// it) from the root document's start, its first line break not counted; 0 when target is not found.
int GetLinearRootPos(TCustomRVData& root, int itemNo, int itemOffs, TCustomRVData& target);
// The linear text of a range of rvData (positions as for LinearToItemPos; a negative length: up
// to the end): UTF-16, with UTF-16 items as they are and 8-bit items through their style's code
// page (one unit a byte for single-byte code pages). Empty for length 0.
std::u16string GetLinearTextRangeW(TCustomRVData& rvData, int start, int length);
// The same as 8-bit text: 8-bit items as they are, UTF-16 items in their style's code page
// ("?" for what it lacks).
std::string GetLinearTextRangeA(TCustomRVData& rvData, int start, int length);

// The same three lookups by walking the items one by one, without the cached sums; for checking.
bool FindLinearPosByWalk(TCustomRVData& rvData, int itemNo, int itemOffs, TCustomRVData& target, int& linearPos);
bool LinearToItemPosByWalk(TCustomRVData& rvData, int position, TCustomRVData*& found, int& itemNo, int& itemOffs);
std::u16string GetLinearTextRangeByWalk(TCustomRVData& rvData, int start, int length);

// --- controls ---
// (The editor's caret as a linear position, GetLinearCaretPos and SetLinearCaretPos, is the
// editor's: richtext/edit/RVEdit.h.)
// The selection (or caret) of the innermost active sub-document: its anchor as start and the
// moving end minus the anchor as length (negative for a backward selection); 0, 0 without one.
void GetLinearSelection(TCustomZozaRiza& viewer, int& start, int& length);
// Selects from start to start + length when both lie in one document; nothing otherwise.
void SetLinearSelection(TCustomZozaRiza& viewer, int start, int length);
// The text of a range as UTF-16 (the positions count UTF-16 units of UTF-16 items).
std::u16string GetLinearTextW(TCustomZozaRiza& viewer, int start, int length);
// The same as 8-bit text, for callers that want it.
std::string GetLinearText(TCustomZozaRiza& viewer, int start, int length);
// The linear position of the document's end; 0 for a document without items.
int GetLinearLength(TCustomZozaRiza& viewer);
