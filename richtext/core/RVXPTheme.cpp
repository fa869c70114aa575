// Binding of the system's visual-styles library: not present on this platform.
#include "richtext/core/RVXPTheme.h"

TRVThemeEntryPoints RVThemeEntryPoints;

void InitThemeLibrary() { RVThemeEntryPoints = TRVThemeEntryPoints{}; }

bool RVThemeLibraryPresent() { return false; }

unsigned FindOptionsToSearchOptions(unsigned findOptions)
{
    unsigned result = 0;
    if (findOptions & frMatchCase)
        result |= rvseoMatchCase;
    if (findOptions & frDown)
        result |= rvseoDown;
    if (findOptions & frWholeWord)
        result |= rvseoWholeWord;
    return result;
}
