program Demo;
var i, s: Integer;
    a: array[1..3] of Integer;
procedure Add(var x: Integer; y: Integer = 1);
begin
  x := x + y
end;
begin
  s := 0;
  for i := 1 to 3 do Add(s, i);
  if s <> 6 then s := -s else a[1] := s * 2;
  while not (s in [1, 2..5]) do s := s div 2;
end.
