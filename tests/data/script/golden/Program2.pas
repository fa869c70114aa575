const Title = 'it''s'#13#10'ok';
var list: array of Variant;
function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;
begin
  with Form1, Form1.Button do Caption := Title;
  try
    repeat i := i - 1 until i <= 0;
  except
    for i := 10 downto 1 do ShowMessage(@Twice);
  end;
  case i of
    1, 3..5: i := $FF shl 2;
  else i := Twice(<Memo.Text>)
  end;
end.
