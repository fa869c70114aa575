// The display form of a list level's number format. A level stores the counter of level k
// (counted from 1) as the placeholder "%<k-1>:s"; the display form shows it as "<Lk>", and every
// other character as the marker prints it.
#pragma once

#include <string>
#include <string_view>

// The display form of `format` on the level of index `level` (0 for level 1): "%N:s" (the
// "s" in either case) becomes "<L N+1>" for the levels 1 to level + 1 and nothing for deeper
// levels, which have no counter there; "%%" becomes "%". Anything else, a lone "%" or another
// directive included, stays as it is. Never raises: the format may come from any document.
std::string ListFormatToDisplay(std::string_view format, int level);

// The stored form of a text typed on the level of index `level`: "<Lk>" becomes the placeholder
// of level k for k from 1 to level + 1; the display texts of deeper levels stay plain text, and
// every "%" is stored as "%%", so the result is always a valid format that prints the text.
std::string ListDisplayToFormat(std::string_view text, int level);
