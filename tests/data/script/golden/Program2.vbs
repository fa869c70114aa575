imports "ignored.vbs"
function Sum(a, b) as integer
  return a + b
end function
do
  i = i + 1
loop until i >= 10
while i > 0
  i -= 1
wend
try
  with obj
    Caption = "x"
  end with
catch
  set o = new TObject()
end try
