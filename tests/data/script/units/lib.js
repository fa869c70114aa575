var lib = 2;
function twice(x) { return x * 2; }
