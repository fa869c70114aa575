var i, a[2] = 0;
function sum(&x, y) { return x + y; }
for (i = 0; i < 3; i++) { a[0] = sum(a[0], i) }
do i--; while (i != 0);
with (obj) caption = "a\tb";
x = <Report.Title>;
