// Sums 0 to 9 into s, then tries a 2..4 case range and finally.
#define LIMIT 10
int i, s = 0, a[3];
void add(int &x, int y = 1) { x += y; }
{
  for (i = 0; i < LIMIT; i++) add(s, i);
  switch (s) { case 1, 2..4: s = 0; default: s = !s; }
  try { delete obj; } finally { s = 0x1F << 2; }
}
