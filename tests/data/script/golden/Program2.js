import "ignored.js";
function f(a) { return; }
while (x > 0) { x -= 1; continue; }
switch (x) { case 1: y = 2; default: y = 3; }
try { o = new TObject(); delete o; } finally x = 0x10;
