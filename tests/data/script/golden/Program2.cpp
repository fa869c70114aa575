// Loops once, as Half(150) is 75, then tries script forms such as except.
bool done;
float Half(float x) { return x / 2; }
{
  TButton b = new TButton(nil);
  do { done = Half(1.5e2) >= 75 && !done; } while (!done);
  while (false) break;
  delete b;
  try { x.y[1][2] = "a" + "b"; } except { return; }
}
