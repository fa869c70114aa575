var b: Integer;
begin
  b := 2;
end.
