uses 'second.pas';
var a: Integer;
begin
  a := b;
end.
