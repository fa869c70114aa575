// The edit steps of the editing tests as the editor's key handling makes them: typing asks the
// editor for permission and runs the document's typing; Enter, Backspace and Delete are the
// editor's own entry points (each answers whether the document changed).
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
    if (f.Data().SelectionExists(false, false))
        f.editor.DeleteSelection();
    return f.editor.DoEnter(shift);
}

inline bool Backspace(EditorFixture& f, bool ctrl = false)
{
    if (f.Data().SelectionExists(false, false)) {
        f.editor.DeleteSelection();
        return true;
    }
    return f.editor.DoBackspace(ctrl);
}

inline bool Delete(EditorFixture& f, bool ctrl = false)
{
    if (f.Data().SelectionExists(false, false)) {
        f.editor.DeleteSelection();
        return true;
    }
    return f.editor.DoDelete(ctrl);
}

} // namespace edit_keys
