// The edit steps of the editing tests as the editor's key handling makes them: each asks the
// editor for permission, runs the document operation and ends with the change notification when
// the document changed.
#pragma once

#include "RVEditTestSupport.h"

#include <string>

namespace edit_keys {

inline void Type(EditorFixture& f, const std::string& utf8)
{
    TRVEditRVData& data = f.Data();
    for (char16_t c : edit_test_detail::Utf8ToUtf16(utf8)) {
        if (data.SelectionExists(false, false))
            f.editor.DeleteSelection();
        const int style = data.GetActualCurTextStyleNo();
        if (f.style->TextStyles()[style].Unicode) {
            std::string raw(2, '\0');
            raw[0] = static_cast<char>(c & 0xFF);
            raw[1] = static_cast<char>(c >> 8);
            data.StateFlags |= rvstTyping;
            const bool allowed = f.editor.BeforeChange(false);
            data.StateFlags &= ~rvstTyping;
            if (allowed)
                data.InsertTypedText(raw, c);
        } else {
            const std::string ansi = qv::Utf16ToCodePage(std::u16string(1, c), 1250);
            data.StateFlags |= rvstTyping;
            const bool allowed = f.editor.BeforeChange(false);
            data.StateFlags &= ~rvstTyping;
            if (allowed)
                data.KeyPress(ansi[0]);
        }
    }
}

inline bool Enter(EditorFixture& f, bool shift = false)
{
    TRVEditRVData& data = f.Data();
    if (data.SelectionExists(false, false))
        f.editor.DeleteSelection();
    if (!f.editor.BeforeChange(false))
        return false;
    if (!data.InsertNewLine(shift))
        return false;
    data.Change();
    return true;
}

inline bool Backspace(EditorFixture& f, bool ctrl = false)
{
    TRVEditRVData& data = f.Data();
    if (data.SelectionExists(false, false)) {
        f.editor.DeleteSelection();
        return true;
    }
    if (!f.editor.BeforeChange(false))
        return false;
    if (!data.DeleteBackward(ctrl, false, false))
        return false;
    data.Change();
    return true;
}

inline bool Delete(EditorFixture& f, bool ctrl = false)
{
    TRVEditRVData& data = f.Data();
    if (data.SelectionExists(false, false)) {
        f.editor.DeleteSelection();
        return true;
    }
    if (!f.editor.BeforeChange(false))
        return false;
    if (!data.DeleteForward(ctrl, false))
        return false;
    data.Change();
    return true;
}

} // namespace edit_keys
