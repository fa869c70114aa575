// The images of the main window: the action image list and the page tab images.
#pragma once

#include <QIcon>

// Image `index` (0-13) of the main window's action image list, drawn at 16 x 16 pixels:
// 0 new, 1 open, 2 save, 3 save as, 4 calculator, 5 compile, 6 start, 7 continue, 8 stop,
// 9 paste, 10 cut, 11 copy, 12 parameters, 13 exit. Any other index gives a null icon.
QIcon ModelImage(int index);
constexpr int kModelImageCount = 14;

// Image of page tab `page` (0 model, 1 graphical output, 2 text editor); null for any other.
QIcon PageImage(int page);
