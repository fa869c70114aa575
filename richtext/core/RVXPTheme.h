// Binding of the system's visual-styles library: not present on this platform, so every entry
// point stays none and every themed branch of the painting code takes its plain path.
#pragma once

// The entry points of the visual-styles library; each is null when missing.
struct TRVThemeEntryPoints {
    void* IsThemeActive = nullptr;
    void* IsAppThemed = nullptr;
    void* OpenThemeData = nullptr;
    void* CloseThemeData = nullptr;
    void* DrawThemeParentBackground = nullptr;
    void* DrawThemeText = nullptr;
    void* DrawThemeEdge = nullptr;
    void* DrawThemeBackground = nullptr;
    void* IsThemeBackgroundPartiallyTransparent = nullptr;
};

extern TRVThemeEntryPoints RVThemeEntryPoints;

// Resets the binding; the visual-styles library is never found here. Run once at start-up.
void InitThemeLibrary();
// True when the visual-styles library is loaded (never on this platform).
bool RVThemeLibraryPresent();

// From the find dialog's options to the editor's search options.
// Find dialog option bits, in the class library's order (frDown bit 0, frMatchCase bit 5,
// frWholeWord bit 11).
enum : unsigned { frDown = 1u << 0, frMatchCase = 1u << 5, frWholeWord = 1u << 11 };
enum : unsigned { rvseoMatchCase = 1, rvseoDown = 2, rvseoWholeWord = 4 };
unsigned FindOptionsToSearchOptions(unsigned findOptions);
