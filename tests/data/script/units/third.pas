uses 'first.pas';
begin
end.
