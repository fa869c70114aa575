/*
 * Checks which texts a ruler shows as the active message language changes. A new ruler starts with
 * texts of its own; activating a language and then calling ApplyRulerTexts fills in that
 * language's texts. The test walks through Czech and back to English (US) on one ruler, and the
 * fixture restarts the registry afterwards.
 */
#include "richtext/ui/RVALocRuler.h"

#include "richtext/ui/Ruler.h"
#include "RVALTestSupport.h"

#include <gtest/gtest.h>

TEST_F(MessageLanguagesTest, RulerTextsComeFromTheActiveLanguage)
{
    using T = TRulerTexts;
    TRuler ruler;
    EXPECT_EQ(ruler.RulerTexts().Text(T::HintIndentFirst), u"First Indent");
    ActivateMessageLanguage("Czech");
    ApplyRulerTexts(ruler);
    const std::pair<T::Index, std::u16string> expected[] = {
        {T::HintColumnMove, u"Změnit velikost sloupce tabulky"},
        {T::HintRowMove, u"Změnit velikost řádku tabulky"},
        {T::HintIndentFirst, u"Odsazení prvního řádku"},
        {T::HintIndentLeft, u"Odsazení zleva"},
        {T::HintIndentHanging, u"Předsazení prvního řádku"},
        {T::HintIndentRight, u"Odsazení zprava"},
        {T::HintLevelDec, u"O úroveň výš"},
        {T::HintLevelInc, u"O úroveň níž"},
        {T::HintMarginBottom, u"Spodní okraj"},
        {T::HintMarginLeft, u"Levý okraj"},
        {T::HintMarginRight, u"Pravý okraj"},
        {T::HintMarginTop, u"Horní okraj"},
        {T::HintTabLeft, u"Levá zarážka"},
        {T::MenuTabLeft, u"Levá zarážka"},
        {T::HintTabCenter, u"Zarážka na střed"},
        {T::MenuTabCenter, u"Zarážka na střed"},
        {T::HintTabRight, u"Pravá zarážka"},
        {T::MenuTabRight, u"Pravá zarážka"},
        {T::HintTabDecimal, u"-"},
        {T::HintTabWordBar, u"-"},
        {T::MenuTabDecimal, u"-"},
        {T::MenuTabWordBar, u"-"},
    };
    // The index goes into the trace because several entries expect the same text, so the text
    // alone would not tell which one failed.
    for (const auto& [index, text] : expected) {
        SCOPED_TRACE(int(index));
        EXPECT_EQ(ruler.RulerTexts().Text(index), text);
    }

    // "First Line Indent" differs from the "First Indent" of a new ruler, so this result can only
    // come from the English table, not from a return to the initial texts.
    ActivateMessageLanguage("English (US)");
    ApplyRulerTexts(ruler);
    EXPECT_EQ(ruler.RulerTexts().Text(T::HintIndentFirst), u"First Line Indent");
    EXPECT_EQ(ruler.RulerTexts().Text(T::MenuTabRight), u"Right Aligned Tab");
}
