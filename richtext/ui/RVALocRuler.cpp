// The ruler's texts from the active message table.
#include "richtext/ui/RVALocRuler.h"

#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/Ruler.h"

void ApplyRulerTexts(TCustomRuler& ruler)
{
    using T = TRulerTexts;
    // Each text with its message; the tab texts serve both as hint and as menu caption.
    static const struct {
        T::Index Index;
        TRVAMessageID Message;
    } texts[] = {
        {T::HintColumnMove, 627},
        {T::HintRowMove, 628},
        {T::HintIndentFirst, 629},
        {T::HintIndentLeft, 630},
        {T::HintIndentHanging, 631},
        {T::HintIndentRight, 632},
        {T::HintLevelDec, 633},
        {T::HintLevelInc, 634},
        {T::HintMarginBottom, 635},
        {T::HintMarginLeft, 636},
        {T::HintMarginRight, 637},
        {T::HintMarginTop, 638},
        {T::HintTabLeft, 639},
        {T::MenuTabLeft, 639},
        {T::HintTabRight, 640},
        {T::MenuTabRight, 640},
        {T::HintTabCenter, 641},
        {T::MenuTabCenter, 641},
    };
    T& target = ruler.RulerTexts();
    for (const auto& text : texts)
        target.SetText(text.Index, MessageTextToUnicode(MessageText(text.Message)));
    for (T::Index unnamed : {T::HintTabDecimal, T::HintTabWordBar, T::MenuTabDecimal, T::MenuTabWordBar})
        target.SetText(unnamed, u"-");
}
